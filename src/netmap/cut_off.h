// The stations that the loss of a relay or of a link cuts off from the rest of their island:
// those outside the largest of the parts the island then falls into (of parts as large, the
// one holding the first callsign among them stays), counted, the first few named in callsign
// order.
//
// Found from the spanning forest of the search that found the relays and links, in which each
// part is a subtree, a few subtrees of one station's children, or what lies outside a subtree.
// Each subtree's first stations are merged up the forest, and what lies outside a subtree is
// read in one sweep of its island's preorder numbers, so the work stays linear however many
// stations a loss cuts off. On several threads both are read instead from the first stations
// of blocks of preorder numbers, of spans of a few blocks and of runs of spans, since a
// subtree, and what lies before and after it in its island, are runs of them.
#ifndef ZORCHECK_NETMAP_CUT_OFF_H_
#define ZORCHECK_NETMAP_CUT_OFF_H_

#include <cstdint>
#include <vector>

#include "netmap/analysis.h"
#include "netmap/network.h"
#include "parallel/unset_vector.h"
#include "parallel/worker_pool.h"

namespace zorcheck {

// The value of SpanningForest::part for a subtree that stays joined to its parent's side.
inline constexpr uint32_t kJoinedAbove = UINT32_MAX;

// A spanning forest of a network's islands of more than one station, each tree rooted at its
// island's first station and numbered in preorder from 0, the trees one after the other, so
// that the subtree of the station numbered t is numbered t to t + size[t] - 1.
// Its arrays are written in parts on the pool, which touch their memory first.
struct SpanningForest {
  UnsetVector<uint32_t> order;    // of each station in the forest, its preorder number
  UnsetVector<uint32_t> station;  // of each preorder number, its station
  UnsetVector<uint32_t> size;     // of each preorder number, the stations of its subtree
  // Of each preorder number but a root's, where its subtree lies once its parent is lost:
  // kJoinedAbove, joined to the parent's side; otherwise in a part cut off below the parent,
  // the same value for the subtrees of the parent's children that form one part.
  UnsetVector<uint32_t> part;
};

// Fills in cut_off of each of the shape's relays and bridges, which the search of forest found
// in pairs; the relays and bridges are taken in parts side by side on the pool's workers and
// this thread.
void FindCutOffs(const SpanningForest& forest, const std::vector<LinkPair>& pairs,
                 NetworkShape& shape, WorkerPool& pool);

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_CUT_OFF_H_
