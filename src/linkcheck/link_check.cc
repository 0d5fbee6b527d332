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

void CheckStation(const Directory& directory, StationId p, RunState& run) {
  const Station& station = directory.At(p);
  run.LineNo = station.EntryLine;
  if (station.EntryLine == 0) {
    ReportError(run, ErrorCode::NoEntry, station.Call);
    return;
  }
  for (LinkId l = station.Links; l != kNoRecord; l = directory.Link(l).Next) {
    const LinkEntry& link = directory.Link(l);
    if (link.Target == kNoRecord) continue;
    const Station& t = directory.At(link.Target);
    if (t.EntryLine == 0) continue;  // t gets its own "no entry" line
    LinkId answer = FirstLinkTo(directory, t, p);
    if (answer == kNoRecord) {
      ReportError(run, ErrorCode::NotInLinklist, station.Call, t.Call);
    } else if (link.LinkType != directory.Link(answer).LinkType) {
      ReportError(run, ErrorCode::WrongLinkType, station.Call, t.Call);
    }
  }
}

// The walk reaches stations and link entries scattered over the whole directory. Memory is
// asked for ahead, in stages one step of the chain apart: the station, its first link entry,
// its targets, their first link entries; by the time a station is checked, all of it is near.
constexpr size_t kStageDistance = 4;
constexpr int kMaxPrefetchedLinks = 8;

template <typename Visit>
void ForLinks(const Directory& directory, const Station& s, Visit visit) {
  int n = 0;
  for (LinkId l = s.Links; l != kNoRecord && n < kMaxPrefetchedLinks; ++n) {
    const LinkEntry& link = directory.Link(l);
    if (link.Target != kNoRecord) visit(directory.At(link.Target));
    l = link.Next;
  }
}

}  // namespace

void CheckLinks(Directory& directory, RunState& run) {
  const std::vector<StationId> order = directory.SortedStations();
  const size_t n = order.size();
  const size_t d = kStageDistance;
  for (size_t i = 0; i < n; ++i) {
    if (i + 4 * d < n) Prefetch(&directory.At(order[i + 4 * d]));
    if (i + 3 * d < n) {
      const Station& s = directory.At(order[i + 3 * d]);
      if (s.Links != kNoRecord) Prefetch(&directory.Link(s.Links));
    }
    if (i + 2 * d < n) {
      ForLinks(directory, directory.At(order[i + 2 * d]), [](const Station& t) { Prefetch(&t); });
    }
    if (i + d < n) {
      ForLinks(directory, directory.At(order[i + d]), [&](const Station& t) {
        if (t.Links != kNoRecord) Prefetch(&directory.Link(t.Links));
      });
    }
    CheckStation(directory, order[i], run);
  }
}

}  // namespace zorcheck
