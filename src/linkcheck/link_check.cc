#include "linkcheck/link_check.h"

#include <algorithm>
#include <atomic>
#include <span>
#include <unordered_map>

#include "common/prefetch.h"

namespace zorcheck {
namespace {

// The stations a walk reads, found by id: the whole directory, or the shards.
struct WholeDirectory {
  const Directory& directory;
  const Station& At(StationId id) const { return directory.At(id); }
  std::span<const LinkEntry> LinksOf(StationId, const Station& s) const {
    return directory.LinksOf(s);
  }
};

struct Shards {
  const DirectoryShards& shards;
  const Station& At(StationId id) const { return shards.At(id); }
  std::span<const LinkEntry> LinksOf(StationId id, const Station& s) const {
    return shards.LinksOf(id, s);
  }
};

// An entry's note, read and written whole: walks of other parts of the directory may note
// answers in the lists of the stations a walk checks while it reads them. A note is written
// once, by the walk that checks the link it answers, and says what a search would find: a walk
// that reads it a moment too early searches, and finds the same.
char NoteOf(const LinkEntry& entry) {
  return std::atomic_ref<char>(entry.AnswerNote).load(std::memory_order_relaxed);
}
void Note(const LinkEntry& entry, char mark) {
  std::atomic_ref<char>(entry.AnswerNote).store(mark, std::memory_order_relaxed);
}

// Finds the first entry of a station's link list that targets a given station. Lists are
// short and searched from their start, but a hub that many records name can have a long one,
// searched once by each partner: a list longer than kLongList is indexed on its first
// search, so that the walk stays linear in the number of links.
template <typename Stations>
class AnswerFinder {
 public:
  explicit AnswerFinder(const Stations& stations) : stations_(stations) {}

  static constexpr uint32_t kLongList = 64;

  // The first entry of t's link list whose target is p, or none.
  const LinkEntry* FirstLinkTo(StationId t_id, const Station& t, StationId p) {
    if (t.LinkCount > kLongList) return Indexed(t_id, t, p);
    for (const LinkEntry& entry : stations_.LinksOf(t_id, t)) {
      if (entry.Target == p) return &entry;
    }
    return nullptr;
  }

 private:
  [[gnu::noinline]] const LinkEntry* Indexed(StationId t_id, const Station& t, StationId p) {
    auto [it, added] = index_.try_emplace(t_id);
    std::unordered_map<StationId, const LinkEntry*>& first = it->second;
    if (added) {
      for (const LinkEntry& entry : stations_.LinksOf(t_id, t)) {
        first.try_emplace(entry.Target, &entry);  // keeps the first entry per target
      }
    }
    auto hit = first.find(p);
    return hit == first.end() ? nullptr : hit->second;
  }

  const Stations& stations_;
  std::unordered_map<StationId, std::unordered_map<StationId, const LinkEntry*>> index_;
};

// Whether the i-th of p's links is its first to that target.
template <typename Stations>
bool IsFirstLinkTo(AnswerFinder<Stations>& finder, StationId p, const Station& station,
                   std::span<const LinkEntry> links, uint32_t i) {
  if (station.LinkCount > AnswerFinder<Stations>::kLongList) {
    return finder.FirstLinkTo(p, station, links[i].Target) == &links[i];
  }
  for (uint32_t j = 0; j < i; ++j) {
    if (links[j].Target == links[i].Target) return false;
  }
  return true;
}

// A link is checked from both ends. When p's first link L to t finds its answer Q (t's first
// link to p), L is in turn Q's answer; Q notes L's mark, and when the walk reaches t, Q needs
// no search: neither p nor its list is read again.
template <typename Stations>
void CheckStation(const Stations& stations, AnswerFinder<Stations>& finder, StationId p,
                  std::vector<LinkFault>& faults, std::vector<MissingLink>* missing) {
  const Station& station = stations.At(p);
  auto fault = [&](ErrorCode code, StationId target, char mark = ' ', char answer_mark = ' ') {
    faults.push_back(LinkFault{station.Call, code, p, target, mark, answer_mark});
  };
  if (station.EntryLine == 0) {
    fault(ErrorCode::NoEntry, StationId::kNone);
    return;
  }
  const std::span<const LinkEntry> links = stations.LinksOf(p, station);
  for (uint32_t i = 0; i < station.LinkCount; ++i) {
    const LinkEntry& link = links[i];
    if (link.Target == StationId::kNone) continue;
    if (const char note = NoteOf(link); note != 0) {
      if (link.LinkType != note) fault(ErrorCode::WrongLinkType, link.Target, link.LinkType, note);
      continue;
    }
    const Station& t = stations.At(link.Target);
    if (t.EntryLine == 0) {  // t gets its own "no entry" line
      if (missing != nullptr)
        missing->push_back(MissingLink{link.Target, p, i, station.EntryLine, station.Call});
      continue;
    }
    const LinkEntry* answer = finder.FirstLinkTo(link.Target, t, p);
    if (answer == nullptr) {
      fault(ErrorCode::NotInLinklist, link.Target);
      continue;
    }
    if (link.LinkType != answer->LinkType)
      fault(ErrorCode::WrongLinkType, link.Target, link.LinkType, answer->LinkType);
    // (When L is not p's first link to t, Q's answer is that earlier link, not L.)
    if (answer != &link && IsFirstLinkTo(finder, p, station, links, i)) {
      Note(*answer, link.LinkType);
    }
  }
}

// The walk reaches link lists and linked stations scattered over the whole directory. Memory
// is asked for ahead, in stages one step of the chain apart: the station's link list, its
// targets, their link lists; by the time a station is checked, all of it is near. (The
// stations themselves are read in order.)
constexpr uint32_t kStageDistance = 4;
constexpr uint32_t kMaxPrefetchedLinks = 8;

// Visits the targets of s's first links whose answer is not known yet.
template <typename Stations, typename Visit>
void ForUnansweredLinks(const Stations& stations, StationId id, const Station& s, Visit visit) {
  const std::span<const LinkEntry> links = stations.LinksOf(id, s);
  const uint32_t n = std::min<uint32_t>(s.LinkCount, kMaxPrefetchedLinks);
  for (uint32_t i = 0; i < n; ++i) {
    if (links[i].Target != StationId::kNone && NoteOf(links[i]) == 0) {
      visit(links[i].Target, stations.At(links[i].Target));
    }
  }
}

// Checks the stations id(first) to id(n - 1), in this order; the faults come in the walk's
// order.
template <typename Stations, typename IdOf>
std::vector<LinkFault> Walk(const Stations& stations, uint32_t first, uint32_t n, IdOf id,
                            std::vector<MissingLink>* missing) {
  std::vector<LinkFault> faults;
  AnswerFinder<Stations> finder(stations);
  const uint32_t d = kStageDistance;
  for (uint32_t i = first; i < n; ++i) {
    if (i + 3 * d < n) {
      const StationId ahead = id(i + 3 * d);
      const Station& s = stations.At(ahead);
      if (s.LinkCount != 0) Prefetch(stations.LinksOf(ahead, s).data());
    }
    if (i + 2 * d < n) {
      const StationId ahead = id(i + 2 * d);
      ForUnansweredLinks(stations, ahead, stations.At(ahead),
                         [](StationId, const Station& t) { Prefetch(&t); });
    }
    if (i + d < n) {
      const StationId ahead = id(i + d);
      ForUnansweredLinks(stations, ahead, stations.At(ahead),
                         [&](StationId t_id, const Station& t) {
                           if (t.LinkCount != 0) Prefetch(stations.LinksOf(t_id, t).data());
                         });
    }
    CheckStation(stations, finder, id(i), faults, missing);
  }
  return faults;
}

// Callsigns are unique, so equal ones are the faults of one station, kept in link order.
void SortByCallsign(std::vector<LinkFault>& faults) {
  std::stable_sort(faults.begin(), faults.end(), [](const LinkFault& a, const LinkFault& b) {
    return a.call.View() < b.call.View();
  });
}

template <typename Stations>
void Report(const std::vector<LinkFault>& faults, const Stations& stations, RunState& run) {
  for (const LinkFault& fault : faults) {
    const int64_t line_no = stations.At(fault.station).EntryLine;
    if (fault.code == ErrorCode::NoEntry) {
      ReportError(run, line_no, fault.code, fault.call);
    } else {
      ReportError(run, line_no, fault.code, fault.call, stations.At(fault.target).Call);
    }
  }
}

}  // namespace

std::vector<LinkFault> FindLinkFaults(const Directory& directory,
                                      std::vector<MissingLink>* missing) {
  // The sentinel, id 0, is not checked.
  std::vector<LinkFault> faults = Walk(
      WholeDirectory{directory}, 1, directory.StationCount(),
      [](uint32_t i) { return StationId{i}; }, missing);
  SortByCallsign(faults);
  return faults;
}

std::vector<LinkFault> FindLinkFaults(const DirectoryShards& shards, int shard, int part, int parts,
                                      std::vector<MissingLink>* missing) {
  // Shares of the shard's ids after its sentinel, 0.
  const uint64_t n = shards.Shard(shard).StationCount() - 1;
  const auto first = static_cast<uint32_t>(1 + n * part / parts);
  const auto end = static_cast<uint32_t>(1 + n * (part + 1) / parts);
  std::vector<LinkFault> faults = Walk(
      Shards{shards}, first, end,
      [&](uint32_t local) { return shards.GlobalId(shard, StationId{local}); }, missing);
  SortByCallsign(faults);
  return faults;
}

std::vector<LinkFault> MergeLinkFaults(const std::vector<std::vector<LinkFault>>& parts) {
  std::vector<LinkFault> faults;
  for (const auto& part : parts) faults.insert(faults.end(), part.begin(), part.end());
  // Each part is in order and holds all the faults of its stations.
  SortByCallsign(faults);
  return faults;
}

void ReportLinkFaults(const std::vector<LinkFault>& faults, const Directory& directory,
                      RunState& run) {
  Report(faults, WholeDirectory{directory}, run);
}

void ReportLinkFaults(const std::vector<LinkFault>& faults, const DirectoryShards& shards,
                      RunState& run) {
  Report(faults, shards, run);
}

}  // namespace zorcheck
