/*
 * Feeds lines, records and cross-check faults straight into a LintLog and WriteLint, with no
 * parser or directory in between, and compares the diagnostics as exact text. Two helpers each
 * take one kind of input through to the written output: one splits lines over several logs and
 * joins them with Append, the other builds parser results by hand for Scanned. The last test
 * enters repeated records and missing links itself, to check which line a fault is moved to. The
 * file name is "F" throughout, so an expected line starts with "F:" and the line number.
 */
#include "lint/lint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/string_sink.h"

namespace zorcheck {
namespace {

// The warnings of lines as read, told to logs of n lines each that are then put together,
// as a run on several threads does.
std::string ByteWarnings(const std::vector<std::string>& lines, size_t n) {
  LintLog whole;
  for (size_t first = 0; first < lines.size(); first += n) {
    LintLog part;
    for (size_t i = first; i < std::min(lines.size(), first + n); ++i) {
      part.AddLine(static_cast<int64_t>(i + 1), lines[i], lines[i].size() > kMaxTextLength);
    }
    whole.Append(part);
  }
  StringSink sink;
  Output out(&sink);
  // With has_records true, the warning about a file without station records stays out of the
  // expected texts; the null link means that no cross-check ran.
  WriteLint(out, "F", whole, ReportedFaults(), true, nullptr);
  out.Flush();
  return sink.text;
}

TEST(LintLog, WarningsAboutTheBytes) {
  // One character more than the 255 the warning names, so the line counts as cut.
  const std::string long_line(256, 'x');
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string expected;
  } cases[] = {
      {"plain text", {"a\tb", "c"}, ""},
      {"byte-order mark",
       {"\xEF\xBB\xBFX", "\xEF\xBB\xBFY"},
       "F:1: warning: byte-order mark at the start: save the file without it\n"},
      {"a mark later on is no byte-order mark", {"X\xEF\xBB\xBF"}, ""},
      {"control characters, the first one only",
       {"a", std::string("b\0", 2), "\x7f", "\x1b"},
       "F:2: warning: control character 0x00: the file may not be text\n"},
      {"DEL", {"a\x7f"}, "F:1: warning: control character 0x7F: the file may not be text\n"},
      {"code page 437 alone", {"Z\x81rich", "\xFC"}, ""},
      {"UTF-8 alone", {"M\xC3\xBCnchen"}, ""},
      {"code page 437 alone, its byte 0x80 too", {"\x80", "Z\x81rich"}, ""},
      {"not UTF-8 after UTF-8, the first line only",
       {"M\xC3\xBCnchen", "a", "Z\xFCrich", "\xFC"},
       "F:3: warning: bytes that are not UTF-8 in a UTF-8 file: the whole file is read as code "
       "page 437\n"},
      {"not UTF-8 before UTF-8",
       {"\xFC", "M\xC3\xBCnchen"},
       "F:1: warning: bytes that are not UTF-8 in a UTF-8 file: the whole file is read as code "
       "page 437\n"},
      {"a run of bytes above 127 is UTF-8 only as a whole", {"\x80\xC3\xBC", "\xFC"}, ""},
      {"UTF-8 at the very start of a line",
       {"\xC3\xBC", "\xFC"},
       "F:2: warning: bytes that are not UTF-8 in a UTF-8 file: the whole file is read as code "
       "page 437\n"},
      {"UTF-8 and a stray byte in one line",
       {"M\xC3\xBCnchen \xFC"},
       "F:1: warning: bytes that are not UTF-8 in a UTF-8 file: the whole file is read as code "
       "page 437\n"},
      {"long line",
       {"a", long_line},
       "F:2: warning: line longer than 255 characters: the rest is not read\n"},
  };
  for (const Case& c : cases) {
    for (size_t n : {1, 2, 100}) EXPECT_EQ(ByteWarnings(c.lines, n), c.expected) << c.name << n;
  }
}

// Records as the parser leaves them after a line without a fault.
struct Record {
  int64_t line;
  std::string call;
  std::string locator;
  std::vector<std::string> links;
  std::string dropped;
};

std::string RecordWarnings(const std::vector<Record>& records) {
  LintLog log;
  for (const Record& r : records) {
    PendingRecord record{};
    record.EntryLine = r.line;
    record.Call = Callsign(r.call);
    record.Fields.Locator.Assign(r.locator);
    record.stored_up_to = Stored::kComment;
    std::vector<PendingLink> links(r.links.size());
    for (size_t i = 0; i < r.links.size(); ++i) {
      links[i].Target = Callsign(r.links[i]);
      // Scanned passes over links without a target, so without this no duplicate or self-link
      // would be found.
      links[i].has_target = true;
    }
    record.link_count = static_cast<uint16_t>(links.size());
    // A record without links has link_count 0, so the pointer is not read then.
    log.Scanned(record, links.data(), r.dropped);
  }
  StringSink sink;
  Output out(&sink);
  WriteLint(out, "F", log, ReportedFaults(), true, nullptr);
  out.Flush();
  return sink.text;
}

TEST(LintLog, WarningsAboutARecord) {
  struct Case {
    const char* name;
    std::vector<Record> records;
    std::string expected;
  } cases[] = {
      {"placed",
       {{1, "A", "JN46", {}, ""}, {2, "B", "jn46dx", {}, ""}, {3, "C", "JN", {}, ""}},
       ""},
      {"no locator written", {{1, "A", "", {}, ""}}, ""},
      {"not placed",
       {{1, "A", "JN46D", {}, ""}, {2, "B", "JZ46DX", {}, ""}, {3, "C", "JN 46", {}, ""}},
       "F:1: warning: locator 'JN46D' is not a Maidenhead locator: the station is not placed\n"
       "F:2: warning: locator 'JZ46DX' is not a Maidenhead locator: the station is not placed\n"
       "F:3: warning: locator 'JN 46' is not a Maidenhead locator: the station is not placed\n"},
      {"dropped",
       {{4, "A", "JN46", {}, "note"}},
       "F:4: warning: 'note' after ')' is dropped: the comment begins after the next ','\n"},
      {"listed twice, each station once",
       {{1, "A", "JN46", {"B", "C", "B", "B", "C", "D"}, ""}},
       "F:1: warning: B is listed more than once in the link list\n"
       "F:1: warning: C is listed more than once in the link list\n"},
      {"links to itself, once",
       {{1, "A", "JN46", {"A", "B", "A"}, ""}},
       "F:1: warning: A is listed more than once in the link list\n"
       "F:1: warning: A links to itself\n"},
      // Stations are known by their first 9 characters.
      {"the same station by a longer callsign",
       {{1, "ABCDEFGHI", "JN46", {"ABCDEFGHIJ"}, ""}},
       "F:1: warning: ABCDEFGHI links to itself\n"},
  };
  // A duplicate is warned about at its second occurrence only: in B, C, B, B, C, D that is the
  // third entry for B and the fifth for C. The self-link warning comes after the loop over the
  // links, hence last.
  for (const Case& c : cases) EXPECT_EQ(RecordWarnings(c.records), c.expected) << c.name;
}

// A station without a record is reported on the line of the first record that links to it:
// a link made by an earlier record of a station that has several is on that record's line.
// (The further records' own warnings stand around it.)
TEST(WriteLint, NoEntryStandsAtTheFirstRecordThatLinksToIt) {
  LintLog log;
  const Callsign a("AAA1"), b("BBB2"), c("CCC3");
  const StationId id_a{1}, id_b{2}, id_c{3};
  PendingRecord record{};
  record.Call = a;
  // AAA1's records: line 2 with links 0 and 1, line 5 with none, line 9 with link 2.
  record.EntryLine = 5;
  log.Repeated(record, id_a, 2, 2);
  record.EntryLine = 9;
  log.Repeated(record, id_a, 5, 2);
  const std::vector<LinkFault> faults = {{c, ErrorCode::NoEntry, id_c, StationId::kNone}};
  ReportedFaults reported;
  reported.Add(0, ErrorCode::NoEntry, c.View());
  struct Case {
    // In each link the numbers are its index in the station's list and the line of the station's
    // record. That line, 9 for AAA1, is used only for a station without repeats, such as BBB2 with
    // 7.
    std::vector<MissingLink> missing;
    std::string expected;
  } cases[] = {
      {{{id_c, id_a, 2, 9, a}}, "F:9: error: CCC3: no entry (linked from AAA1)\n"},
      {{{id_c, id_a, 1, 9, a}}, "F:2: error: CCC3: no entry (linked from AAA1)\n"},
      {{{id_c, id_b, 0, 7, b}, {id_c, id_a, 2, 9, a}},
       "F:7: error: CCC3: no entry (linked from BBB2, AAA1)\n"},
      {{{id_c, id_b, 0, 7, b}, {id_c, id_a, 0, 9, a}},
       "F:2: error: CCC3: no entry (linked from AAA1, BBB2)\n"},
      // A record that links to it again and again names its station once.
      {std::vector<MissingLink>(40, {id_c, id_a, 0, 9, a}),
       "F:2: error: CCC3: no entry (linked from AAA1)\n"},
  };
  for (const Case& k : cases) {
    LintLinkFaults link{&faults, k.missing};
    StringSink sink;
    Output out(&sink);
    WriteLint(out, "F", log, reported, true, &link);
    out.Flush();
    const size_t error = sink.text.find("error:");
    ASSERT_NE(error, std::string::npos);
    const size_t begin = sink.text.rfind('\n', error) + 1;  // 0 at the start
    EXPECT_EQ(sink.text.substr(begin, sink.text.find('\n', error) + 1 - begin), k.expected);
  }
}

}  // namespace
}  // namespace zorcheck
