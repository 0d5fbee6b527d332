// The shape of a network: its islands (groups of stations connected by links, whichever way
// a link goes) and its single points of failure: the stations whose loss splits an island
// (articulation points) and the links whose loss does (bridges), each with the sizes of the
// parts the island falls into and the stations their loss cuts off (cut_off.h).
//
// On one thread, one depth-first search with low links over all stations, kept on an explicit
// stack, so that a chain of ten million stations needs no deeper call stack than one of three.
// On several, the same from a spanning forest, its Euler tours and two rounds of joining sets,
// each step cut into parts side by side (analysis.cc says how); it needs no search that goes
// as deep as the network, which one thread would walk alone.
//
// The stations are the network's numbers (StationNumber), 0 to station_count - 1. Inside, the
// search, the forest and cut_off.h know only the vertices of a graph: they keep them, the
// pairs' indices and the preorder numbers as plain integers that index arrays, as they are.
#ifndef ZORCHECK_NETMAP_ANALYSIS_H_
#define ZORCHECK_NETMAP_ANALYSIS_H_

#include <cstdint>
#include <vector>

#include "netmap/network.h"
#include "parallel/worker_pool.h"

namespace zorcheck {

// How many stations of a set the report names.
inline constexpr uint32_t kMostNamed = 5;

// A set of stations: how many, and the first of them in callsign order (their numbers,
// ascending): all of them, or the first kMostNamed.
struct FirstStations {
  uint32_t count = 0;
  uint32_t named = 0;
  StationNumber first[kMostNamed] = {};
};

struct CutStation {
  StationNumber station;
  // The sizes of the parts its island falls into without it, largest first: part_sizes
  // first_part to first_part + part_count - 1.
  uint32_t first_part;
  uint32_t part_count;
  FirstStations cut_off;  // the stations outside the part that stays
};

struct Bridge {
  uint32_t pair;    // index into the pairs analysed
  uint32_t size_a;  // stations left on the side of the pair's a
  uint32_t size_b;
  FirstStations cut_off;  // the smaller side's; of sides as large, that without the first callsign
};

struct NetworkShape {
  // Island number of each station; islands are numbered in the order of their first stations.
  std::vector<uint32_t> island;
  std::vector<uint32_t> island_size;  // stations of each island
  std::vector<CutStation> cuts;       // each relay once, in no set order
  std::vector<uint32_t> part_sizes;
  std::vector<Bridge> bridges;  // each bridge once, in no set order
};

// The pool's workers and this thread find the shape; a pool without workers runs the search.
// Either way the shape holds the same islands, relays, parts and bridges; only the order of
// cuts and bridges may differ.
NetworkShape AnalyseNetwork(uint32_t station_count, const std::vector<LinkPair>& pairs,
                            WorkerPool& pool);

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_ANALYSIS_H_
