#include "linkcheck/link_check.h"

#include <unordered_map>

#include "common/prefetch.h"
#include "report/report.h"

namespace zorcheck {
namespace {

// Finds the first entry of a station's link list that targets a given station. Lists are
// short and searched from their start, but a hub that many records name can have a long one,
// searched once by each partner: a list found longer than kLongList is indexed on that first
// long search, so that the walk stays linear in the number of links.
class AnswerFinder {
 public:
  explicit AnswerFinder(const Directory& directory) : directory_(directory) {}

  // The first entry of t's link list whose target is p, or none.
  LinkId FirstLinkTo(StationId t_id, const Station& t, StationId p) {
    int searched = 0;
    for (LinkId q = t.Links; q != kNoRecord; q = directory_.Link(q).Next) {
      if (directory_.Link(q).Target == p) return q;
      if (++searched == kLongList) return Indexed(t_id, t, p);
    }
    return kNoRecord;
  }

 private:
  static constexpr int kLongList = 64;

  LinkId Indexed(StationId t_id, const Station& t, StationId p) {
    auto [it, added] = index_.try_emplace(t_id);
    std::unordered_map<StationId, LinkId>& first = it->second;
    if (added) {
      for (LinkId q = t.Links; q != kNoRecord; q = directory_.Link(q).Next) {
        first.try_emplace(directory_.Link(q).Target, q);  // keeps the first entry per target
      }
    }
    auto hit = first.find(p);
    return hit == first.end() ? kNoRecord : hit->second;
  }

  const Directory& directory_;
  std::unordered_map<StationId, std::unordered_map<StationId, LinkId>> index_;
};

// A link is checked from both ends. When p's first link L to t finds its answer Q (t's first
// link to p), L is in turn Q's answer; Q notes L's mark, and when the walk reaches t, Q needs
// no search: neither p nor its list is read again.
void CheckStation(Directory& directory, AnswerFinder& finder, StationId p, RunState& run) {
  const Station& station = directory.At(p);
  run.LineNo = station.EntryLine;
  if (station.EntryLine == 0) {
    ReportError(run, ErrorCode::NoEntry, station.Call);
    return;
  }
  for (LinkId l = station.Links; l != kNoRecord; l = directory.Link(l).Next) {
    const LinkEntry& link = directory.Link(l);
    if (link.Target == kNoRecord) continue;
    if (link.AnswerKnown) {
      if (link.LinkType != link.AnswerType) {
        ReportError(run, ErrorCode::WrongLinkType, station.Call, directory.At(link.Target).Call);
      }
      continue;
    }
    const Station& t = directory.At(link.Target);
    if (t.EntryLine == 0) continue;  // t gets its own "no entry" line
    LinkId answer = finder.FirstLinkTo(link.Target, t, p);
    if (answer == kNoRecord) {
      ReportError(run, ErrorCode::NotInLinklist, station.Call, t.Call);
      continue;
    }
    LinkEntry& q = directory.Link(answer);
    if (link.LinkType != q.LinkType) {
      ReportError(run, ErrorCode::WrongLinkType, station.Call, t.Call);
    }
    // (When L is not p's first link to t, Q's answer is that earlier link, not L.)
    if (answer != l && finder.FirstLinkTo(p, station, link.Target) == l) {
      q.AnswerKnown = true;
      q.AnswerType = link.LinkType;
    }
  }
}

// The walk reaches stations and link entries scattered over the whole directory. Memory is
// asked for ahead, in stages one step of the chain apart: the station, its first link entry,
// its targets, their first link entries; by the time a station is checked, all of it is near.
constexpr size_t kStageDistance = 4;
constexpr int kMaxPrefetchedLinks = 8;

// Visits the targets of s's first links whose answer is not known yet.
template <typename Visit>
void ForUnansweredLinks(const Directory& directory, const Station& s, Visit visit) {
  int n = 0;
  for (LinkId l = s.Links; l != kNoRecord && n < kMaxPrefetchedLinks; ++n) {
    const LinkEntry& link = directory.Link(l);
    if (link.Target != kNoRecord && !link.AnswerKnown) visit(directory.At(link.Target));
    l = link.Next;
  }
}

}  // namespace

void CheckLinks(Directory& directory, RunState& run) {
  const std::vector<StationId>& order = directory.SortedStations();
  const size_t n = order.size();
  AnswerFinder finder(directory);
  const size_t d = kStageDistance;
  for (size_t i = 0; i < n; ++i) {
    if (i + 4 * d < n) Prefetch(&directory.At(order[i + 4 * d]));
    if (i + 3 * d < n) {
      const Station& s = directory.At(order[i + 3 * d]);
      if (s.Links != kNoRecord) Prefetch(&directory.Link(s.Links));
    }
    if (i + 2 * d < n) {
      ForUnansweredLinks(directory, directory.At(order[i + 2 * d]),
                         [](const Station& t) { Prefetch(&t); });
    }
    if (i + d < n) {
      ForUnansweredLinks(directory, directory.At(order[i + d]), [&](const Station& t) {
        if (t.Links != kNoRecord) Prefetch(&directory.Link(t.Links));
      });
    }
    CheckStation(directory, finder, order[i], run);
  }
}

}  // namespace zorcheck
