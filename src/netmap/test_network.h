// TestNetwork: a directory filled by hand and the faults of a cross-check, for tests of what
// reads a Network; MakeNetwork fills one from a line of links.
#ifndef ZORCHECK_NETMAP_TEST_NETWORK_H_
#define ZORCHECK_NETMAP_TEST_NETWORK_H_

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "directory/directory.h"
#include "directory/directory_shards.h"
#include "linkcheck/link_check.h"
#include "netmap/network.h"
#include "parallel/worker_pool.h"

namespace zorcheck {

// A pool without workers: what it is given runs on the calling thread.
inline WorkerPool& NoWorkers() {
  static WorkerPool pool(0);
  return pool;
}

class TestNetwork {
 public:
  // A new station (numbered in the order added, from 0; the network numbers stations in
  // callsign order), with a record at entry_line or, for 0, only linked to.
  uint32_t Add(TextView call, int64_t entry_line) {
    const StationId id = directory_.FindOrAddStation(call);
    directory_.At(id).EntryLine = entry_line;
    return Index(id) - 1;
  }
  Station& At(uint32_t station) { return directory_.At(IdOf(station)); }
  void SetComment(uint32_t station, TextView comment) {
    directory_.SetComment(IdOf(station), directory_.StoreComment(comment));
  }
  // Appends to the link list of from.
  void Link(uint32_t from, uint32_t to, char mark) {
    LinkEntry& entry = directory_.Link(directory_.AppendLinks(IdOf(from), 1));
    entry.Target = IdOf(to);
    entry.LinkType = mark;
  }
  // A fault of the cross-check, as it reports them: for FaultKind::kNoRecord, target is
  // station.
  void AddFault(FaultKind kind, uint32_t station, uint32_t target) {
    const ErrorCode code = kind == FaultKind::kNoRecord ? ErrorCode::NoEntry
                           : kind == FaultKind::kOneWay ? ErrorCode::NotInLinklist
                                                        : ErrorCode::WrongLinkType;
    faults_.push_back({At(station).Call, code, IdOf(station),
                       kind == FaultKind::kNoRecord ? StationId::kNone : IdOf(target)});
  }
  // The network as a run that cross-checked it sees it, or as one that found format errors.
  Network Get(bool cross_checked = true) const {
    return Network(shards_, OrderStations(shards_, NoWorkers()),
                   cross_checked ? &faults_ : nullptr);
  }

 private:
  // The id of the station added as the station-th (ids after the sentinel, 0).
  static StationId IdOf(uint32_t station) { return StationId{station + 1}; }

  DirectoryShards shards_{0, 16};
  Directory& directory_ = shards_.Shard(0);
  std::vector<LinkFault> faults_;
};

// A network from "A>B A>C B>A ...": each word a link entry, with the mark that may follow it
// ("A>B!"); the stations with a record are those named in records, the others are only
// linked to. Stations are numbered in callsign order.
inline void MakeNetwork(TestNetwork& network, const std::string& records,
                        const std::string& links) {
  std::map<std::string, uint32_t> index;
  std::istringstream r(records), l(links);
  std::string word;
  struct Entry {
    std::string from, to;
    char mark;
  };
  std::vector<Entry> entries;
  std::set<std::string> with_record;
  while (r >> word) with_record.insert(word), index[word];
  while (l >> word) {
    const size_t arrow = word.find('>');
    const bool marked = IsLinkTypeChar(word.back());
    entries.push_back({word.substr(0, arrow),
                       word.substr(arrow + 1, word.size() - arrow - 1 - marked),
                       marked ? word.back() : ' '});
    index[entries.back().from];
    index[entries.back().to];
  }
  uint32_t next = 0;
  for (auto& [call, i] : index) {
    i = network.Add(TextView(call), with_record.count(call) ? next + 1 : 0);
    ++next;
  }
  for (const Entry& e : entries) network.Link(index[e.from], index[e.to], e.mark);
}

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_TEST_NETWORK_H_
