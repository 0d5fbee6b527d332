#include "parse/record_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/memory_report.h"

namespace zorcheck {
namespace {

// Feeds lines as the driver does: trimmed, a leading "#" marking a comment line.
struct ParseRun : MemoryReport {
  explicit ParseRun(const std::vector<std::string>& lines) : parser(run, directory) {
    directory.InitDirectory(0);
    int64_t line_no = 0;
    for (const std::string& text : lines) {
      bool is_comment_line = false;
      TextView line = PrepareLine(TextView(text).substr(0, kMaxTextLength), is_comment_line);
      parser.ParseRecord(line, ++line_no, is_comment_line);
    }
    parser.Flush();
    out->Flush();
  }
  const Station& Get(TextView call) { return directory.At(directory.FindOrAddStation(call)); }
  TextView Comment(TextView call) { return directory.CommentOf(directory.FindOrAddStation(call)); }
  // The station's links as "TARGET<mark>" texts, "?" for an entry without a target.
  std::vector<std::string> Links(TextView call) {
    std::vector<std::string> links;
    for (const LinkEntry& e : directory.LinksOf(Get(call))) {
      std::string text =
          e.Target == StationId::kNone ? "?" : std::string(directory.At(e.Target).Call);
      links.push_back(text + e.LinkType);
    }
    return links;
  }

  Directory directory;
  RecordParser parser;
};

// One row per line: the line and the error-file text it gives (empty: no report).
TEST(ParseRecord, ReportsTheFirstFaultOfALine) {
  const std::string comment70(70, 'c');
  struct Case {
    std::string line;
    std::string errors;
  } cases[] = {
      {"AAA1,JO40AB,1,144.800,25,(BBB2!,CCC3),hilltop site", ""},
      {"", "   1: ',' missing\r\n"},
      {"   ", "   1: ',' missing\r\n"},
      {",JO40AB,1,,,(BBB2),x", "   1: ',' missing\r\n"},
      {"#just a remark", ""},
      {"#", ""},
      {"   #AAA1 no comma", ""},
      {"#AAA1,JO40AB,1,,,(BBB2),x", "   1: ',' missing\r\n"},
      {"# ,JO40AB,1,,,(BBB2),x", "   1: ',' missing\r\n"},
      {"# ,JO40AB,1, ,,(BBB2),x", ""},
      {"AAA1,JO40AB,1, ,,(BBB2),x", ""},
      {"AA/1,JO40AB,1,,,(),x", "   1: Invalid callsign AA/1\r\n"},
      {"aa 1,JO40AB,1,,,(),x", "   1: Invalid callsign AA 1\r\n"},
      {"AAA1,JO40AB", "   1: ',' missing\r\n"},
      {"AAA1,,1, ,,(),x", "   1: ',' missing\r\n"},
      {"AAA1,JO40ABC,1, ,,(),x", "   1: Locator too long\r\n"},
      {"AAA1,JO40AB,0.5, ,,(),x", "   1: Wrong type value 0.5\r\n"},
      {"AAA1,JO40AB,4.0, ,,(),x", ""},
      {"AAA1,JO40AB,4.5, ,,(),x", "   1: Wrong type value 4.5\r\n"},
      {"AAA1,JO40AB,4.0000000000001, ,,(),x", "   1: Wrong type value 4.0000000000001\r\n"},
      {"AAA1,JO40AB,x, ,,(),x", "   1: Type value error\r\n"},
      {"AAA1,JO40AB,,1, ,,(),x", "   1: ',' missing\r\n"},
      {"AAA1,JO40AB,1", "   1: ',' missing\r\n"},
      {"AAA1,JO40AB, , ,,(),x", "   1: Type value error\r\n"},
      {"AAA1,JO40AB,1,,,(),x", "   1: ',' missing\r\n"},
      {"AAA1,JO40AB,1,144,8,25,(),x", "   1: '(' missing\r\n"},
      {"AAA1,JO40AB,1,144.8 MHz,25,(),x", "   1: Frequency value error\r\n"},
      {"AAA1,JO40AB,1,2147483.647,,(),x", ""},
      {"AAA1,JO40AB,1,2147483.649,,(),x", "   1: Frequency value error\r\n"},
      {"AAA1,JO40AB,1,-2147483.647,,(),x", ""},
      {"AAA1,JO40AB,1,-2147483.649,,(),x", "   1: Frequency value error\r\n"},
      {"AAA1,JO40AB,1,1E30,,(),x", "   1: Frequency value error\r\n"},
      {"AAA1,JO40AB,1,144.8,2147483647,(),x", ""},
      {"AAA1,JO40AB,1,144.8,2147483648,(),x", "   1: Radius value error\r\n"},
      {"AAA1,JO40AB,1,144.8,-2147483648,(),x", ""},
      {"AAA1,JO40AB,1,144.8,-2147483649,(),x", "   1: Radius value error\r\n"},
      {"AAA1,JO40AB,1,144.8,(BBB2),x", "   1: Radius value error\r\n"},
      {"AAA1,JO40AB,1,144.8,25,BBB2),x", "   1: '(' missing\r\n"},
      {"AAA1,JO40AB,1,144.8,25", "   1: '(' missing\r\n"},
      {"AAA1,JO40AB,1,144.8,25,(BBB2,x", "   1: ')' missing\r\n"},
      {"AAA1,JO40AB,1,144.8,25,(BBB2) x", "   1: ',' missing\r\n"},
      {"AAA1,JO40AB,1,144.8,25,(BBB2)", "   1: ',' missing\r\n"},
      {"AAA1,JO40AB,1,144.8,25,(BBB2#@),x", "   1: Invalid Linklist callsign BBB2#\r\n"},
      {"AAA1,JO40AB,1,144.8,25,(BBB2 !),x", "   1: Invalid Linklist callsign BBB2 \r\n"},
      {"AAA1,JO40AB,1,144.8,25,(BB/2),x", "   1: Invalid Linklist callsign BB/2\r\n"},
      {"AAA1,JO40AB,1,144.8,25,()," + comment70, ""},
      {"AAA1,JO40AB,1,144.8,25,()," + comment70 + "c", "   1: Comment too long\r\n"},
  };
  for (const Case& c : cases) {
    ParseRun r({c.line});
    EXPECT_EQ(r.sink.text, c.errors) << c.line;
    EXPECT_EQ(r.run.ErrorCount, c.errors.empty() ? 0 : 1) << c.line;
  }
}

TEST(ParseRecord, StoresFieldsAndLinks) {
  ParseRun r({"aaa1,jo40ab,2.9,144.800,25,(BBB2!,ccc3),  hilltop, site  "});
  EXPECT_EQ(r.sink.text, "");
  const Station& s = r.Get("AAA1");
  EXPECT_EQ(s.EntryLine, 1);
  EXPECT_EQ(s.Fields.Locator.View(), "jo40ab");
  EXPECT_EQ(s.Fields.StationType, 2);
  EXPECT_EQ(s.Fields.Frequency, 144800);
  EXPECT_EQ(s.Fields.Radius, 25);
  EXPECT_EQ(r.Comment("AAA1"), "hilltop, site");
  EXPECT_EQ(r.Links("AAA1"), (std::vector<std::string>{"BBB2!", "CCC3 "}));
  EXPECT_EQ(r.Get("BBB2").EntryLine, 0);
  EXPECT_EQ(r.Get("CCC3").EntryLine, 0);
}

TEST(ParseRecord, NumberFieldsStoreTruncatedValues) {
  struct Case {
    std::string fields;
    int32_t frequency;
    int16_t radius;
  } cases[] = {
      {" , ", 0, 0},
      {"-144.8,-25.9", -144800, -25},
      {"0.0019,65537", 1, 1},
      {"438.1,32768", 438100, -32768},
      {"1E3,-65536", 1000000, 0},
  };
  for (const Case& c : cases) {
    ParseRun r({"AAA1,JO40AB,1," + c.fields + ",(),x"});
    EXPECT_EQ(r.sink.text, "") << c.fields;
    EXPECT_EQ(r.Get("AAA1").Fields.Frequency, c.frequency) << c.fields;
    EXPECT_EQ(r.Get("AAA1").Fields.Radius, c.radius) << c.fields;
  }
}

// What the network outputs show of the same fields: the frequency in thousandths rounded from
// the digits as written, the radius's whole number, none for a blank field.
TEST(ParseRecord, NumberFieldsAsWritten) {
  struct Case {
    std::string fields;
    std::optional<int64_t> frequency;
    std::optional<int32_t> radius;
  } cases[] = {
      {" , ", std::nullopt, std::nullopt},
      {" ,", std::nullopt, std::nullopt},
      {"0,0", 0, 0},
      {"519.925,25.9", 519925, 25},
      {"-519.925,-25.9", -519925, -25},
      {"0.0005,65537", 1, 65537},
      {"-0.0005,-32769", -1, -32769},
      {"0.0004,2147483647", 0, 2147483647},
      {"2147483.647,-2147483648", 2147483647, INT32_MIN},
      {"2147483.6475,", 2147483648, std::nullopt},
      {"-2147483.6485,", -2147483649, std::nullopt},
  };
  for (const Case& c : cases) {
    ParseRun r({"AAA1,JO40AB,1," + c.fields + ",(),x"});
    EXPECT_EQ(r.sink.text, "") << c.fields;
    EXPECT_EQ(WrittenFrequency(r.Get("AAA1").Fields), c.frequency) << c.fields;
    EXPECT_EQ(WrittenRadius(r.Get("AAA1").Fields), c.radius) << c.fields;
  }
  // A later record of the callsign replaces them with its own, a fault keeps those before it.
  ParseRun r({"AAA1,L,1,144.8,25,(),x", "BBB2,L,1,,,(),y", "AAA1,L,1, ,x,(),x"});
  EXPECT_EQ(WrittenFrequency(r.Get("AAA1").Fields), std::nullopt);
  EXPECT_EQ(WrittenRadius(r.Get("AAA1").Fields), 25);
  EXPECT_EQ(WrittenFrequency(r.Get("BBB2").Fields), std::nullopt);
}

TEST(ParseRecord, LinkListElements) {
  struct Case {
    std::string list;
    std::vector<std::string> links;
  } cases[] = {
      {"()", {}},
      {"(   )", {}},
      {"(BBB2,,CCC3)", {"BBB2 "}},
      {"( ,CCC3)", {}},
      {"(BBB2, ,CCC3)", {"BBB2 ", " ", "CCC3 "}},
      {"(BBB2, )", {"BBB2 "}},
      {"(BBB2, ,)", {"BBB2 ", " "}},
      {"(bbb2&)", {"BBB2&"}},
      {"(!)", {"!"}},
      {"( BBB2$ , CCC3%,DDD4@)", {"BBB2$", "CCC3%", "DDD4@"}},
      {"(BBB2#@)", {"?@"}},
      {"(BBB2,CC/3,DDD4)", {"BBB2 ", "? "}},
  };
  for (const Case& c : cases) {
    ParseRun r({"AAA1,JO40AB,1, ,," + c.list + ",x"});
    EXPECT_EQ(r.Links("AAA1"), c.links) << c.list;
  }
  ParseRun r({"AAA1,JO40AB,1, ,,( ,CCC3),x"});
  EXPECT_EQ(r.directory.StationCount(), 2u) << "CCC3 must not enter the directory";
}

TEST(ParseRecord, DoubleEntriesAndRepeats) {
  // A repeat right after is reported and parsed on; its links follow the first record's.
  ParseRun twice({"AAA1,JO40AB,1,144.8,25,(BBB2),x", "#AAA1,JO40AC,2,144.8,25,(CCC3),y"});
  EXPECT_EQ(twice.sink.text, "   2: AAA1: double entry\r\n");
  EXPECT_EQ(twice.Get("AAA1").EntryLine, 2);
  EXPECT_EQ(twice.Get("AAA1").Fields.Locator.View(), "JO40AC");
  EXPECT_EQ(twice.Links("AAA1"), (std::vector<std::string>{"BBB2 ", "CCC3 "}));

  // A repeat further apart is silent and overwrites.
  ParseRun apart(
      {"AAA1,JO40AB,1, ,,(BBB2),x", "BBB2,JO40AB,1, ,,(),x", "AAA1,JO40AD,3, ,,(CCC3),z"});
  EXPECT_EQ(apart.sink.text, "");
  EXPECT_EQ(apart.Get("AAA1").EntryLine, 3);
  EXPECT_EQ(apart.Get("AAA1").Fields.StationType, 3);
  EXPECT_EQ(apart.Links("AAA1"), (std::vector<std::string>{"BBB2 ", "CCC3 "}));

  // The report prints the whole callsign; the station is known by its first 9 characters.
  ParseRun long_call({"ABCDEFGHIJK,JO40AB,1, ,,(),x", "ABCDEFGHIXX,JO40AB,1, ,,(),x"});
  EXPECT_EQ(long_call.sink.text, "   2: ABCDEFGHIXX: double entry\r\n");
  EXPECT_EQ(long_call.directory.StationCount(), 2u);

  // A line failing after its callsign still sets the previous callsign and the entry line.
  ParseRun failed({"AAA1,JO40ABCD,1, ,,(),x", "AAA1,JO40AB,1, ,,(),x"});
  EXPECT_EQ(failed.sink.text, "   1: Locator too long\r\n   2: AAA1: double entry\r\n");

  // Lines failing at the callsign, and comment lines without a comma, leave it alone.
  ParseRun skipped({"AAA1,JO40AB,1, ,,(),x", "#remark", "A/1,x", "AAA1,JO40AB,1, ,,(),x"});
  EXPECT_EQ(skipped.sink.text, "   3: Invalid callsign A/1\r\n   4: AAA1: double entry\r\n");

  // The first accepted record is never a double entry, even with the empty callsign.
  ParseRun empty({"# ,JO40AB,1, ,,(),x", "# ,JO40AB,1, ,,(),x"});
  EXPECT_EQ(empty.sink.text, "   2: : double entry\r\n");
}

// A callsign that comes back later extends its list: the list moves, fills the room it moved
// to, and the lists made in between keep their own links.
TEST(ParseRecord, RecordsComingBackExtendTheirLists) {
  ParseRun r({
      "AAA1,L,1, ,,(X1,X2,X3),a",
      "BBB2,L,1, ,,(Y1),b",
      "AAA1,L,1, ,,(X4,X5),a",  // moves the list, with room for 10
      "CCC3,L,1, ,,(Z1,Z2),c",
      "AAA1,L,1, ,,(X6,X7,X8,X9,X10),a",  // fills the room
      "DDD4,L,1, ,,(W1),d",
  });
  EXPECT_EQ(r.sink.text, "");
  EXPECT_EQ(r.Links("AAA1"), (std::vector<std::string>{"X1 ", "X2 ", "X3 ", "X4 ", "X5 ", "X6 ",
                                                       "X7 ", "X8 ", "X9 ", "X10 "}));
  EXPECT_EQ(r.Links("BBB2"), (std::vector<std::string>{"Y1 "}));
  EXPECT_EQ(r.Links("CCC3"), (std::vector<std::string>{"Z1 ", "Z2 "}));
  EXPECT_EQ(r.Links("DDD4"), (std::vector<std::string>{"W1 "}));

  // An invalid link in a list that moves leaves an entry without a target.
  ParseRun invalid({"AAA1,L,1, ,,(X1),a", "BBB2,L,1, ,,(Y1),b", "AAA1,L,1, ,,(A/1),a"});
  EXPECT_EQ(invalid.Links("AAA1"), (std::vector<std::string>{"X1 ", "? "}));
  EXPECT_EQ(invalid.Links("BBB2"), (std::vector<std::string>{"Y1 "}));
}

// A station named only in link lists, or by a record that stopped at its locator, has blank
// fields.
TEST(ParseRecord, StationsWithoutValuesAreBlank) {
  ParseRun r({"AAA1,JO40AB,1, ,,(BBB2),x", "CCC3,JO40ABC,1,144.8,25,(),x"});
  for (TextView call : {"BBB2", "CCC3"}) {
    const Station& s = r.Get(call);
    EXPECT_EQ(s.Fields.Locator.View(), "") << call;
    EXPECT_EQ(s.Fields.StationType, 0) << call;
    EXPECT_EQ(s.Fields.Frequency, 0) << call;
    EXPECT_EQ(s.Fields.Radius, 0) << call;
    EXPECT_EQ(r.Comment(call), "") << call;
    EXPECT_EQ(s.LinkCount, 0u) << call;
  }
}

// A record that stops at a fault stores the fields before it; the station keeps what an
// earlier record of its callsign stored in the others.
TEST(ParseRecord, ARecordStoresTheFieldsBeforeItsFault) {
  struct Case {
    std::string line;
    std::string locator;
    int type;
    int32_t frequency;
    int16_t radius;
    std::string comment;
  } cases[] = {
      {"AAA1,NEW,1,144.8,25,(),new", "NEW", 1, 144800, 25, "new"},
      {"AAA1,JO40ABC,1,144.8,25,(),new", "OLD", 4, 1000, 2, "old"},
      {"AAA1,NEW,x,144.8,25,(),new", "NEW", 4, 1000, 2, "old"},
      {"AAA1,NEW,1,x,25,(),new", "NEW", 1, 1000, 2, "old"},
      {"AAA1,NEW,1,144.8,x,(),new", "NEW", 1, 144800, 2, "old"},
      {"AAA1,NEW,1,144.8,25,x,new", "NEW", 1, 144800, 25, "old"},
      {"AAA1,NEW,1,144.8,25,(BBB2,new", "NEW", 1, 144800, 25, "old"},
      {"AAA1,NEW,1,144.8,25,(A/1),new", "NEW", 1, 144800, 25, "old"},
      {"AAA1,NEW,1,144.8,25,() new", "NEW", 1, 144800, 25, "old"},
      {"AAA1,NEW,1,144.8,25,()," + std::string(71, 'c'), "NEW", 1, 144800, 25, "old"},
  };
  for (const Case& c : cases) {
    ParseRun r({"AAA1,OLD,4,1,2,(),old", "BBB2,L,1, ,,(),b", c.line});
    const Station& s = r.Get("AAA1");
    EXPECT_EQ(s.EntryLine, 3) << c.line;
    EXPECT_EQ(s.Fields.Locator.View(), c.locator) << c.line;
    EXPECT_EQ(s.Fields.StationType, c.type) << c.line;
    EXPECT_EQ(s.Fields.Frequency, c.frequency) << c.line;
    EXPECT_EQ(s.Fields.Radius, c.radius) << c.line;
    EXPECT_EQ(r.Comment("AAA1"), c.comment) << c.line;
  }
}

TEST(ParseRecord, AFailedRecordKeepsWhatItStored) {
  ParseRun r({"AAA1,JO40AB,3,145.5,10,(BBB2,CC/3,DDD4),x"});
  EXPECT_EQ(r.sink.text, "   1: Invalid Linklist callsign CC/3\r\n");
  const Station& s = r.Get("AAA1");
  EXPECT_EQ(s.EntryLine, 1);
  EXPECT_EQ(s.Fields.Radius, 10);
  EXPECT_EQ(r.Comment("AAA1"), "");
  EXPECT_EQ(r.Links("AAA1"), (std::vector<std::string>{"BBB2 ", "? "}));
  EXPECT_EQ(r.directory.StationCount(), 3u) << "DDD4 is never reached";
}

// Lines of as many links as a line has room for: far more links than a batch of lines holds,
// so batches end early; every station still gets its whole list.
TEST(ParseRecord, ManyLinksPerLine) {
  const TextView chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-";
  std::vector<std::string> lines;
  std::vector<std::vector<std::string>> expected;
  auto call = [](int i) { return std::string(1, 'S').append(std::to_string(i)); };
  for (int i = 0; i < 64; ++i) {
    const std::string head = call(i) + ", ,1, ,,(", tail = "),";
    std::string list;
    std::vector<std::string> links;
    for (int k = 0; head.size() + list.size() + 2 + tail.size() <= kMaxTextLength; ++k) {
      const char target = chars[(i + k) % chars.size()];
      if (k > 0) list += ',';
      list += target;
      links.push_back(std::string(1, target) + ' ');
    }
    lines.push_back(head + list + tail);
    expected.push_back(links);
  }
  ASSERT_GE(lines.back().size(), size_t{kMaxTextLength - 1}) << "room for no more links";
  ParseRun r(lines);
  EXPECT_EQ(r.sink.text, "");
  for (int i = 0; i < 64; ++i) EXPECT_EQ(r.Links(call(i)), expected[i]) << i;
}

TEST(ParseRecord, AnyBytesAreReportedOrStored) {
  std::string line = "AAA1,J\t?\xff,1, ,,(B\nB),";
  line[7] = '\0';
  ParseRun r({line});
  EXPECT_EQ(r.sink.text, "   1: Invalid Linklist callsign B\nB\r\n");
  ParseRun tabs({"AAA1\t,JO40AB,1,,,(),x"});
  EXPECT_EQ(tabs.sink.text, "   1: Invalid callsign AAA1\t\r\n");
}

}  // namespace
}  // namespace zorcheck
