// The network a data file describes, as the map, the GeoJSON and the network report see it:
// the directory's stations with their fields and link lists, read where they lie, and the
// link faults the cross-check found. Stations are numbered from 0 in callsign order
// (unsigned codes, a prefix first), so that what is written of them depends on what the file
// says, not on the order of its lines or the threads that read it.
//
// A station's number (StationNumber) is not its directory id (StationId), and no method here
// takes an id. The id is a type of its own, so neither can be passed for the other; the
// number stays a plain integer, as it is an index 0 to StationCount() - 1 into whatever the
// outputs keep of each station, and the graph algorithms (analysis.h, cut_off.h) read it as
// what it is to them, a vertex.
#ifndef ZORCHECK_NETMAP_NETWORK_H_
#define ZORCHECK_NETMAP_NETWORK_H_

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/prefetch.h"
#include "common/short_text.h"
#include "directory/directory.h"
#include "directory/directory_shards.h"
#include "linkcheck/link_check.h"
#include "netmap/locator.h"
#include "parallel/unset_vector.h"
#include "parallel/worker_pool.h"

namespace zorcheck {

enum class FaultKind : uint8_t {
  kOneWay,     // station links to target, which has a record but does not link back
  kWrongType,  // target links back with another mark
  kNoRecord,   // station is linked to but has no record; target is station
};

// Where the outputs draw a station: at the centre of its locator's cell when it has a record
// and a locator that decodes (it is placed); none otherwise.
std::optional<Position> PlaceOf(const Station& s);

using StationNumber = uint32_t;
// "None" for a station of the network.
inline constexpr StationNumber kNoStation = UINT32_MAX;

struct NetFault {
  FaultKind kind;
  StationNumber station;
  StationNumber target;
};

// The numbers of the stations of a directory: every station but the shards' sentinels, in
// callsign order.
// Their memory is first touched by the parts that write them.
struct StationOrder {
  UnsetVector<StationId> ids;          // of each station, its id
  UnsetVector<StationNumber> numbers;  // of each Index(id), its station (kNoStation: sentinel)
};
// Sorted in parts side by side on the pool's workers and this thread.
StationOrder OrderStations(const DirectoryShards& directory, WorkerPool& pool);

class Network {
 public:
  // The network of the directory, which it borrows for its life: its stations numbered as
  // order (OrderStations') says, and, when the cross-check ran (faults given), its faults.
  Network(const DirectoryShards& directory, StationOrder order,
          const std::vector<LinkFault>* faults);

  uint32_t StationCount() const { return static_cast<uint32_t>(order_.ids.size()); }
  const Station& At(StationNumber station) const { return directory_.At(order_.ids[station]); }
  // What At(station) reads first, its id: a loop that reads stations in no order of their
  // numbers asks for the id ahead, then, once it has come, for the station.
  void PrefetchId(StationNumber station) const { Prefetch(&order_.ids[station]); }
  // What CommentOf(station) reads first, after the id: Directory::PrefetchComment.
  void PrefetchComment(StationNumber station) const {
    const StationId id = order_.ids[station];
    directory_.Shard(directory_.ShardOfId(id)).PrefetchComment(directory_.LocalId(id));
  }
  // The station's comment, empty once the directory has let the comments go
  // (Directory::ReleaseComments); only the GeoJSON's stations and the map page read it.
  TextView CommentOf(StationNumber station) const {
    const StationId id = order_.ids[station];
    return directory_.Shard(directory_.ShardOfId(id)).CommentOf(directory_.LocalId(id));
  }
  // The station a link entry names; kNoStation for an entry without a target.
  StationNumber TargetOf(const LinkEntry& entry) const {
    return entry.Target == StationId::kNone ? kNoStation : order_.numbers[Index(entry.Target)];
  }
  // Asks for what TargetOf(entry) reads, ahead of it.
  void PrefetchTargetOf(const LinkEntry& entry) const {
    if (entry.Target != StationId::kNone) Prefetch(&order_.numbers[Index(entry.Target)]);
  }
  // Calls body(station, s) for the stations stored at first to end - 1: a range of
  // [0, StationCount()) in the order the directory keeps them, which the numbers do not
  // follow; walked so, the stations are read in the order they lie in memory.
  template <typename Body>
  void ForEachStored(uint32_t first, uint32_t end, Body&& body) const {
    ForEachStoredId(first, end,
                    [&](StationId id, const Station& s) { body(order_.numbers[Index(id)], s); });
  }
  // Calls body(station, entry) for each entry of the link lists of the stations stored at
  // first to end - 1 (as ForEachStored), each list in the order written; entries without a
  // target are part of them.
  template <typename Body>
  void ForEachLink(uint32_t first, uint32_t end, Body&& body) const {
    ForEachStoredId(first, end, [&](StationId id, const Station& s) {
      const StationNumber station = order_.numbers[Index(id)];
      for (const LinkEntry& entry : directory_.LinksOf(id, s)) body(station, entry);
    });
  }

  const std::vector<NetFault>& Faults() const { return faults_; }  // in the error file's order
  bool CrossChecked() const { return cross_checked_; }  // false: the file has format errors

 private:
  // body(id, s) for the stations stored at first to end - 1.
  template <typename Body>
  void ForEachStoredId(uint32_t first, uint32_t end, Body&& body) const {
    // Link lists lie anywhere once they have moved: those ahead are asked for meanwhile.
    for (int k = 0; k < directory_.Count(); ++k) {
      const Directory& shard = directory_.Shard(k);
      // Shard k's stations (local ids from 1) are stored from stored_starts_[k] on.
      const uint32_t from = stored_starts_[k], to = stored_starts_[k + 1];
      const uint32_t begin = std::clamp(first, from, to) - from + 1;
      const uint32_t stop = std::clamp(end, from, to) - from + 1;
      for (uint32_t local = begin; local < stop; ++local) {
        if (local + kPrefetchAhead < stop) {
          const Station& ahead = shard.At(StationId{local + uint32_t{kPrefetchAhead}});
          if (ahead.LinkCount > 0) Prefetch(&shard.Link(ahead.Links));
        }
        body(directory_.GlobalId(k, StationId{local}), shard.At(StationId{local}));
      }
    }
  }

  const DirectoryShards& directory_;
  StationOrder order_;
  std::vector<uint32_t> stored_starts_;  // of each shard's stations; the count last
  std::vector<NetFault> faults_;
  bool cross_checked_;
};

enum class PairState : uint8_t {
  kOk,         // answered with the same mark
  kOneWay,     // one of them does not link back
  kWrongType,  // answered with another mark
  kNoRecord,   // one of them has no record
  kUnchecked,  // the cross-check did not run
};

// Two stations that link to each other in either direction or both, a numbered before b; a
// station's link to itself makes no pair. The mark of a side is that of its first link to the
// other. 12 bytes: the two flags share a byte.
struct LinkPair {
  StationNumber a;
  StationNumber b;
  char mark_a;  // of a's link to b
  char mark_b;
  bool has_a : 1;  // a links to b
  bool has_b : 1;
  PairState state;
};
static_assert(sizeof(LinkPair) == 12);

// Every pair of the network once, ordered by a, then b. Their states come from the faults.
// Found in parts of the network side by side on the pool's workers and this thread.
std::vector<LinkPair> LinkPairs(const Network& network, WorkerPool& pool);

// A pair's length in whole km (RoundedKm of the distance between its stations' places); none
// where either is not placed.
std::optional<uint64_t> PairLengthKm(const Network& network, const LinkPair& pair);

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_NETWORK_H_
