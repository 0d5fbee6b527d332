// The shape of a network: its islands (groups of stations connected by links, whichever way
// a link goes) and its single points of failure: the stations whose loss splits an island
// (articulation points) and the links whose loss does (bridges), each with the sizes of the
// parts the island falls into.
//
// One depth-first search with low links over all stations, kept on an explicit stack, so
// that a chain of ten million stations needs no deeper call stack than one of three.
#ifndef ZORCHECK_NETMAP_ANALYSIS_H_
#define ZORCHECK_NETMAP_ANALYSIS_H_

#include <cstdint>
#include <vector>

#include "netmap/network.h"
#include "parallel/worker_pool.h"

namespace zorcheck {

struct CutStation {
  uint32_t Station;
  // The sizes of the parts its island falls into without it, largest first: PartSizes
  // FirstPart to FirstPart + PartCount - 1.
  uint32_t FirstPart;
  uint32_t PartCount;
};

struct Bridge {
  uint32_t Pair;   // index into the pairs analysed
  uint32_t SizeA;  // stations left on the side of the pair's A
  uint32_t SizeB;
};

struct NetworkShape {
  std::vector<uint32_t> Island;      // island number of each station
  std::vector<uint32_t> IslandSize;  // stations of each island
  std::vector<CutStation> Cuts;      // in the order the search found them
  std::vector<uint32_t> PartSizes;
  std::vector<Bridge> Bridges;  // in the order the search found them
};

NetworkShape AnalyseNetwork(uint32_t station_count, const std::vector<LinkPair>& pairs);
// The same shape, the neighbour lists the search walks found in parts side by side on the
// pool's workers and this thread; the search itself runs on this thread.
NetworkShape AnalyseNetworkInParallel(uint32_t station_count, const std::vector<LinkPair>& pairs,
                                      WorkerPool& pool);

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_ANALYSIS_H_
