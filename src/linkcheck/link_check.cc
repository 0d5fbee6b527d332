#include "linkcheck/link_check.h"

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

}  // namespace

void CheckLinks(const Directory& directory, RunState& run) {
  for (StationId p : directory.SortedStations()) {
    const Station& station = directory.At(p);
    run.LineNo = station.EntryLine;
    if (station.EntryLine == 0) {
      ReportError(run, ErrorCode::NoEntry, station.Call);
      continue;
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
}

}  // namespace zorcheck
