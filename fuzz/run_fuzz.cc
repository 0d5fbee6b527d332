// A whole run, both passes, over an in-memory data file: the error file is well formed and
// agrees with the screen's counts. The same bytes then go through the parser and the
// cross-check by hand, to check the directory: strictly ascending in callsign order, and
// every link entry has a target after a first pass without faults; and the cross-check gives
// the same list as searching every link list from its start.
#include <cstdint>
#include <memory>
#include <string>

#include "common/string_sink.h"
#include "directory/directory.h"
#include "driver/fake_platform.h"
#include "driver/run_check.h"
#include "fuzz_support.h"
#include "linkcheck/link_check.h"
#include "parse/record_parser.h"
#include "report/report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorcheck;
  std::string bytes(reinterpret_cast<const char*>(data), size);

  auto platform = std::make_unique<FakePlatform>();
  platform->read_size = 5;
  platform->files["ZORBELT.DAT"] = bytes;
  if (RunCommandLine({}, *platform) != 0) Fail("status", bytes);
  std::string screen = platform->ScreenText();
  std::string file = platform->files["ZORBELT.ERR"];
  long lines = CheckErrorFile(file, "ZORBELT.DAT");
  bool general = StartsWith(file, "General");
  std::string summary = lines == 0 ? "No errors found\r\n"
                                   : std::to_string(lines) +
                                         (general ? " errors found" : " linklist errors found") +
                                         "\r\n  (See ZORBELT.ERR for Details)\r\n";
  if (!EndsWith(screen, summary)) Fail("screen summary", screen);
  if (general && lines == 0) Fail("empty general list", file);

  // The directory, built as the run builds it.
  StringSink sink;
  auto out = std::make_unique<Output>(&sink);
  RunState run;
  run.ErrorFile = out.get();
  Directory directory;
  directory.InitDirectory();
  RecordParser parser(run, directory);
  LineReader reader(*platform);
  platform->OpenInput("ZORBELT.DAT");
  while (!reader.AtEnd()) {
    ++run.LineNo;
    TextView line = reader.ReadLine();
    parser.ParseRecord(PrepareLine(line, run.IsCommentLine));
  }
  parser.Flush();
  bool clean = run.ErrorCount == 0;
  if (clean == general) Fail("first pass disagrees with the run", file);
  for (StationId id = 1; id < directory.StationCount(); ++id) {
    const Station& s = directory.At(id);
    for (LinkId l = s.Links; l != s.Links + s.LinkCount; ++l) {
      if (clean && directory.Link(l).Target == kNoRecord) Fail("link without target", bytes);
    }
  }
  std::vector<StationId> order = directory.SortedStations();
  if (order.size() + 1 != directory.StationCount()) Fail("walk misses stations", bytes);
  for (size_t i = 1; i < order.size(); ++i) {
    if (!(directory.At(order[i - 1]).Call.View() < directory.At(order[i]).Call.View())) {
      Fail("walk not strictly ascending", bytes);
    }
  }
  if (!clean) return 0;

  // The cross-check done the plain way: every list searched from its start.
  StringSink plain_sink;
  auto plain_out = std::make_unique<Output>(&plain_sink);
  RunState plain;
  plain.ErrorFile = plain_out.get();
  for (StationId p : order) {
    const Station& s = directory.At(p);
    plain.LineNo = s.EntryLine;
    if (s.EntryLine == 0) {
      ReportError(plain, ErrorCode::NoEntry, s.Call);
      continue;
    }
    for (LinkId l = s.Links; l != s.Links + s.LinkCount; ++l) {
      const Station& t = directory.At(directory.Link(l).Target);
      if (t.EntryLine == 0) continue;
      const LinkId end = t.Links + t.LinkCount;
      LinkId q = t.Links;
      while (q != end && directory.Link(q).Target != p) ++q;
      if (q == end) {
        ReportError(plain, ErrorCode::NotInLinklist, s.Call, t.Call);
      } else if (directory.Link(l).LinkType != directory.Link(q).LinkType) {
        ReportError(plain, ErrorCode::WrongLinkType, s.Call, t.Call);
      }
    }
  }
  plain_out->Flush();
  CheckLinks(directory, run);
  out->Flush();
  if (sink.text != plain_sink.text) Fail("cross-check differs from the plain search", bytes);
  if (file.substr(file.find("\r\n\r\n") + 4) != plain_sink.text) {
    Fail("run's linklist differs from the plain search", bytes);
  }
  return 0;
}
