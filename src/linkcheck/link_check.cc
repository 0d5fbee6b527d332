#include "linkcheck/link_check.h"

#include "common/prefetch.h"
#include "report/report.h"

namespace zorcheck {
namespace {

// The first entry of t's link list whose target is p, or none.
LinkId FirstLinkTo(const Directory& directory, const Station& t, StationId p) {
  for (LinkId q = t.Links; q != kNoRecord; q = directory.Link(q).Next) {
    if (directory.Link(q).Target == p) return q;
  }
  return kNoRecord;
}

// Whether an entry before l in the list starting at first targets t.
bool EarlierLinkTo(const Directory& directory, LinkId first, LinkId l, StationId t) {
  for (LinkId q = first; q != l; q = directory.Link(q).Next) {
    if (directory.Link(q).Target == t) return true;
  }
  return false;
}

// A link is checked from both ends. When p's first link L to t finds its answer Q (t's first
// link to p), L is in turn Q's answer; Q notes L's mark, and when the walk reaches t, Q needs
// no search: neither p nor its list is read again.
void CheckStation(Directory& directory, StationId p, RunState& run) {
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
    LinkId answer = FirstLinkTo(directory, t, p);
    if (answer == kNoRecord) {
      ReportError(run, ErrorCode::NotInLinklist, station.Call, t.Call);
      continue;
    }
    LinkEntry& q = directory.Link(answer);
    if (link.LinkType != q.LinkType) {
      ReportError(run, ErrorCode::WrongLinkType, station.Call, t.Call);
    }
    if (answer != l && !EarlierLinkTo(directory, station.Links, l, link.Target)) {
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
    CheckStation(directory, order[i], run);
  }
}

}  // namespace zorcheck
