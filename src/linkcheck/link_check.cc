#include "linkcheck/link_check.h"

#include <algorithm>
#include <span>
#include <unordered_map>

#include "common/prefetch.h"

namespace zorcheck {
namespace {

// Finds the first entry of a station's link list that targets a given station. Lists are
// short and searched from their start, but a hub that many records name can have a long one,
// searched once by each partner: a list longer than kLongList is indexed on its first
// search, so that the walk stays linear in the number of links.
class AnswerFinder {
 public:
  explicit AnswerFinder(const Directory& directory) : directory_(directory) {}

  static constexpr uint32_t kLongList = 64;

  // The first entry of t's link list whose target is p, or none.
  const LinkEntry* FirstLinkTo(StationId t_id, const Station& t, StationId p) {
    if (t.LinkCount > kLongList) return Indexed(t_id, t, p);
    for (const LinkEntry& entry : directory_.LinksOf(t)) {
      if (entry.Target == p) return &entry;
    }
    return nullptr;
  }

 private:
  [[gnu::noinline]] const LinkEntry* Indexed(StationId t_id, const Station& t, StationId p) {
    auto [it, added] = index_.try_emplace(t_id);
    std::unordered_map<StationId, const LinkEntry*>& first = it->second;
    if (added) {
      for (const LinkEntry& entry : directory_.LinksOf(t)) {
        first.try_emplace(entry.Target, &entry);  // keeps the first entry per target
      }
    }
    auto hit = first.find(p);
    return hit == first.end() ? nullptr : hit->second;
  }

  const Directory& directory_;
  std::unordered_map<StationId, std::unordered_map<StationId, const LinkEntry*>> index_;
};

// Whether the i-th of p's links is its first to that target.
bool IsFirstLinkTo(AnswerFinder& finder, StationId p, const Station& station,
                   std::span<const LinkEntry> links, uint32_t i) {
  if (station.LinkCount > AnswerFinder::kLongList) {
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
void CheckStation(const Directory& directory, AnswerFinder& finder, StationId p,
                  std::vector<LinkFault>& faults) {
  const Station& station = directory.At(p);
  auto fault = [&](ErrorCode code, StationId target) {
    faults.push_back(LinkFault{station.Call, code, p, target});
  };
  if (station.EntryLine == 0) {
    fault(ErrorCode::NoEntry, kNoRecord);
    return;
  }
  const std::span<const LinkEntry> links = directory.LinksOf(station);
  for (uint32_t i = 0; i < station.LinkCount; ++i) {
    const LinkEntry& link = links[i];
    if (link.Target == kNoRecord) continue;
    if (link.AnswerNote != 0) {
      if (link.LinkType != link.AnswerNote) fault(ErrorCode::WrongLinkType, link.Target);
      continue;
    }
    const Station& t = directory.At(link.Target);
    if (t.EntryLine == 0) continue;  // t gets its own "no entry" line
    const LinkEntry* answer = finder.FirstLinkTo(link.Target, t, p);
    if (answer == nullptr) {
      fault(ErrorCode::NotInLinklist, link.Target);
      continue;
    }
    if (link.LinkType != answer->LinkType) fault(ErrorCode::WrongLinkType, link.Target);
    // (When L is not p's first link to t, Q's answer is that earlier link, not L.)
    if (answer != &link && IsFirstLinkTo(finder, p, station, links, i)) {
      answer->AnswerNote = link.LinkType;
    }
  }
}

// The walk reaches link lists and linked stations scattered over the whole directory. Memory
// is asked for ahead, in stages one step of the chain apart: the station's link list, its
// targets, their link lists; by the time a station is checked, all of it is near. (The
// stations themselves are read in order.)
constexpr StationId kStageDistance = 4;
constexpr uint32_t kMaxPrefetchedLinks = 8;

// Visits the targets of s's first links whose answer is not known yet.
template <typename Visit>
void ForUnansweredLinks(const Directory& directory, const Station& s, Visit visit) {
  const std::span<const LinkEntry> links = directory.LinksOf(s);
  const uint32_t n = std::min<uint32_t>(s.LinkCount, kMaxPrefetchedLinks);
  for (uint32_t i = 0; i < n; ++i) {
    if (links[i].Target != kNoRecord && links[i].AnswerNote == 0) {
      visit(directory.At(links[i].Target));
    }
  }
}

}  // namespace

std::vector<LinkFault> FindLinkFaults(const Directory& directory) {
  std::vector<LinkFault> faults;
  AnswerFinder finder(directory);
  const StationId n = directory.StationCount();
  const StationId d = kStageDistance;
  for (StationId p = 1; p < n; ++p) {  // the sentinel is not checked
    if (p + 3 * d < n) {
      const Station& s = directory.At(p + 3 * d);
      if (s.LinkCount != 0) Prefetch(directory.LinksOf(s).data());
    }
    if (p + 2 * d < n) {
      ForUnansweredLinks(directory, directory.At(p + 2 * d),
                         [](const Station& t) { Prefetch(&t); });
    }
    if (p + d < n) {
      ForUnansweredLinks(directory, directory.At(p + d), [&](const Station& t) {
        if (t.LinkCount != 0) Prefetch(directory.LinksOf(t).data());
      });
    }
    CheckStation(directory, finder, p, faults);
  }
  // Callsigns are unique, so equal ones are the faults of one station, kept in link order.
  std::stable_sort(faults.begin(), faults.end(), [](const LinkFault& a, const LinkFault& b) {
    return a.call.View() < b.call.View();
  });
  return faults;
}

void ReportLinkFaults(const std::vector<LinkFault>& faults, const Directory& directory,
                      RunState& run) {
  for (const LinkFault& fault : faults) {
    const int64_t line_no = directory.At(fault.station).EntryLine;
    if (fault.code == ErrorCode::NoEntry) {
      ReportError(run, line_no, fault.code, fault.call);
    } else {
      ReportError(run, line_no, fault.code, fault.call, directory.At(fault.target).Call);
    }
  }
}

}  // namespace zorcheck
