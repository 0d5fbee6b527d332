// The stations that the loss of a relay or of a link cuts off from the rest of their island:
// those outside the largest of the parts the island then falls into (of parts as large, the
// one holding the first callsign among them stays), counted, the first few named in callsign
// order.
//
// Found in a depth-first search of their own, in which each part is a subtree of the search
// tree or what lies outside one. Each subtree hands its first few stations up the tree, and
// what lies outside a subtree is read in one sweep of its island, so the search stays linear
// however many stations a loss cuts off.
#ifndef ZORCHECK_NETMAP_CUT_OFF_H_
#define ZORCHECK_NETMAP_CUT_OFF_H_

#include <cstdint>
#include <vector>

#include "netmap/network.h"

namespace zorcheck {

// How many stations of a set the report names.
inline constexpr uint32_t kMostNamed = 5;

// A set of stations: how many, and the first of them in callsign order (their numbers,
// ascending): all of them, or the first kMostNamed.
struct FirstStations {
  uint32_t Count = 0;
  uint32_t Named = 0;
  uint32_t First[kMostNamed] = {};
};

struct CutOff {
  uint32_t Key;  // the relay (a station) or the link (an index into the pairs)
  FirstStations Stations;
};

// Those of the relays and links of the pairs' NetworkShape, one for each.
struct CutOffs {
  std::vector<CutOff> ByRelays;  // ordered by station
  std::vector<CutOff> ByLinks;   // ordered by pair
};

CutOffs FindCutOffs(uint32_t station_count, const std::vector<LinkPair>& pairs);

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_CUT_OFF_H_
