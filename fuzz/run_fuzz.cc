// A whole run, both passes, over an in-memory data file: the error file is well formed and
// agrees with the screen's counts. With --lint the screen and the error file stay the same,
// and every error line has its diagnostic. The run on several threads, in reads of a few
// bytes so that chunk edges fall everywhere, writes the same screen, error file and
// diagnostics as on one, also when a read fails halfway. The same bytes then go through the parser
// and the cross-check by hand, to check the directory: every callsign in it once, and every link
// entry with a target after a first pass without faults; and the cross-check gives the same list as
// searching every link list from its start, in callsign order.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "directory/directory.h"
#include "driver/line_reader.h"
#include "driver/run_check.h"
#include "fuzz_support.h"
#include "linkcheck/link_check.h"
#include "parse/record_parser.h"
#include "platform/fake_platform.h"
#include "report/report.h"
#include "testing/memory_report.h"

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

  // With --lint: the same screen and error file, and a diagnostic line for every error line
  // (a warning may add more), each naming the data file.
  const std::vector<TextView> lint_option = {"--lint"};
  auto linted = std::make_unique<FakePlatform>();
  linted->read_size = 5;
  linted->files["ZORBELT.DAT"] = bytes;
  if (RunCommandLine(lint_option, *linted) != 0) Fail("status with --lint", bytes);
  if (linted->ScreenText() != screen) Fail("screen differs with --lint", bytes);
  if (linted->files["ZORBELT.ERR"] != file) Fail("errors differ with --lint", bytes);
  const std::string diagnostics = linted->DiagnosticText();
  long diagnostic_errors = 0;
  for (size_t at = 0; at < diagnostics.size();) {
    const size_t end = diagnostics.find('\n', at);
    if (end == std::string::npos) Fail("diagnostic without LF", diagnostics);
    const std::string d = diagnostics.substr(at, end - at);
    if (!StartsWith(d, "ZORBELT.DAT:")) Fail("diagnostic without the file", d);
    diagnostic_errors += d.find(": error: ") != std::string::npos;
    at = end + 1;
  }
  if (diagnostic_errors < lines) Fail("an error line without its diagnostic", diagnostics);

  for (size_t read_size : {1, 3, 8}) {
    if (bytes.size() < 4 * read_size) continue;  // checked on one thread
    for (bool lint : {false, true}) {
      auto parallel = std::make_unique<FakePlatform>();
      parallel->read_size = read_size;
      parallel->cores = 3;
      parallel->files["ZORBELT.DAT"] = bytes;
      if (RunCommandLine(lint ? lint_option : std::vector<TextView>(), *parallel) != 0)
        Fail("status on several threads", bytes);
      if (parallel->ScreenText() != screen) Fail("screen differs on several threads", bytes);
      if (parallel->files["ZORBELT.ERR"] != file) Fail("errors differ on several threads", bytes);
      if (parallel->DiagnosticText() != (lint ? diagnostics : ""))
        Fail("diagnostics differ on several threads", bytes);
    }
  }
  // A read failing halfway: what the stop leaves.
  auto stopped = [&](int cores, size_t read_size, bool lint) {
    auto p = std::make_unique<FakePlatform>();
    p->read_size = read_size;
    p->cores = cores;
    p->fail_reads_at = bytes.size() / 2;
    p->files["ZORBELT.DAT"] = bytes;
    try {
      RunCommandLine(lint ? lint_option : std::vector<TextView>(), *p);
    } catch (const FakePlatform::Stopped& stop) {
      return p->ScreenText() + "|" + p->ErrorText() + "|" + p->DiagnosticText() + "|" +
             std::to_string(stop.number);
    }
    return std::string("no stop");
  };
  if (bytes.size() >= 8 && (stopped(3, 2, false) != stopped(1, 5, false) ||
                            stopped(3, 2, true) != stopped(1, 5, false))) {
    Fail("read failure differs", bytes);
  }

  // The directory, built as the run builds it.
  MemoryReport report;
  Directory directory;
  directory.InitDirectory(0);
  RecordParser parser(report.run, directory);
  LineReader reader(*platform, platform->ReadSize());
  platform->OpenInput("ZORBELT.DAT");
  for (int64_t line_no = 1; !reader.AtEnd(); ++line_no) {
    bool is_comment_line = false;
    TextView line = PrepareLine(reader.ReadLine(), is_comment_line);
    parser.ParseRecord(line, line_no, is_comment_line);
  }
  parser.Flush();
  bool clean = report.run.ErrorCount == 0;
  if (clean == general) Fail("first pass disagrees with the run", file);
  std::vector<StationId> order;
  for (uint32_t id = 1; id < directory.StationCount(); ++id) {
    for (const LinkEntry& link : directory.LinksOf(directory.At(StationId{id}))) {
      if (clean && link.Target == StationId::kNone) Fail("link without target", bytes);
    }
    order.push_back(StationId{id});
  }
  std::sort(order.begin(), order.end(), [&](StationId a, StationId b) {
    return directory.At(a).Call.View() < directory.At(b).Call.View();
  });
  for (size_t i = 1; i < order.size(); ++i) {
    if (!(directory.At(order[i - 1]).Call.View() < directory.At(order[i]).Call.View())) {
      Fail("a callsign twice in the directory", bytes);
    }
  }
  if (!clean) return 0;

  // The cross-check done the plain way: every list searched from its start.
  MemoryReport plain;
  for (StationId p : order) {
    const Station& s = directory.At(p);
    if (s.EntryLine == 0) {
      ReportError(plain.run, 0, ErrorCode::NoEntry, s.Call);
      continue;
    }
    for (const LinkEntry& link : directory.LinksOf(s)) {
      const Station& t = directory.At(link.Target);
      if (t.EntryLine == 0) continue;
      const std::span<const LinkEntry> answers = directory.LinksOf(t);
      auto q = answers.begin();
      while (q != answers.end() && q->Target != p) ++q;
      if (q == answers.end()) {
        ReportError(plain.run, s.EntryLine, ErrorCode::NotInLinklist, s.Call, t.Call);
      } else if (link.LinkType != q->LinkType) {
        ReportError(plain.run, s.EntryLine, ErrorCode::WrongLinkType, s.Call, t.Call);
      }
    }
  }
  ReportLinkFaults(FindLinkFaults(directory), directory, report.run);
  if (report.Text() != plain.Text()) Fail("cross-check differs from the plain search", bytes);
  if (file.substr(file.find("\r\n\r\n") + 4) != plain.Text()) {
    Fail("run's linklist differs from the plain search", bytes);
  }
  return 0;
}
