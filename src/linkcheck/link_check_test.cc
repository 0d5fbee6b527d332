#include "linkcheck/link_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "directory/directory.h"
#include "directory/directory_shards.h"
#include "parse/record_parser.h"
#include "testing/memory_report.h"

namespace zorcheck {
namespace {

// Parses clean records (no comment lines) and returns the cross-check's error lines.
std::string CheckRecords(const std::vector<std::string>& records) {
  MemoryReport report;
  Directory directory;
  directory.InitDirectory(0);
  RecordParser parser(report.run, directory);
  int64_t line_no = 0;
  for (const std::string& record : records) parser.ParseRecord(record, ++line_no, false);
  parser.Flush();
  EXPECT_EQ(report.run.ErrorCount, 0) << "the first pass must be clean";
  ReportLinkFaults(FindLinkFaults(directory), directory, report.run);
  return report.Text();
}

TEST(CheckLinks, ReportsUnansweredAndMismatchedLinks) {
  struct Case {
    const char* name;
    std::vector<std::string> records;
    std::string errors;
  } cases[] = {
      {"answered", {"AAA1,L,1, ,,(BBB2),a", "BBB2,L,1, ,,(AAA1),b"}, ""},
      {"one-sided",
       {"AAA1,L,1, ,,(BBB2),a", "BBB2,L,1, ,,(),b"},
       "   1: AAA1: not in BBB2's linklist\r\n"},
      {"other marks",
       {"AAA1,L,1, ,,(BBB2!),a", "BBB2,L,1, ,,(AAA1#),b"},
       "   1: AAA1: wrong linktyp to BBB2\r\n   2: BBB2: wrong linktyp to AAA1\r\n"},
      {"mark on one side",
       {"AAA1,L,1, ,,(BBB2!),a", "BBB2,L,1, ,,(AAA1),b"},
       "   1: AAA1: wrong linktyp to BBB2\r\n   2: BBB2: wrong linktyp to AAA1\r\n"},
      {"no record", {"AAA1,L,1, ,,(CCC3),a"}, "   0: CCC3: no entry\r\n"},
      {"first answer only",
       {"BBB2,L,1, ,,(AAA1!,AAA1),b", "AAA1,L,1, ,,(BBB2),a"},
       "   2: AAA1: wrong linktyp to BBB2\r\n   1: BBB2: wrong linktyp to AAA1\r\n"},
      {"empty callsign",
       {"AAA1,L,1, ,,(BBB2, ,),a", "BBB2,L,1, ,,(AAA1),b"},
       "   0: : no entry\r\n"},
      {"self-link", {"AAA1,L,1, ,,(AAA1),a"}, ""},
      {"self-link twice", {"AAA1,L,1, ,,(AAA1!,AAA1@),a"}, "   1: AAA1: wrong linktyp to AAA1\r\n"},
      {"nothing", {}, ""},
      {"order by callsign",
       {"ZZZ9,L,1, ,,(YYY8),z", "AAA1,L,1, ,,(BBB2),a", "BBB2,L,1, ,,(),b"},
       "   2: AAA1: not in BBB2's linklist\r\n   0: YYY8: no entry\r\n"},
      {"repeated callsign",
       {"AAA1,L,1, ,,(BBB2),a", "BBB2,L,1, ,,(AAA1),b", "AAA1,L,1, ,,(CCC3),a"},
       "   0: CCC3: no entry\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckRecords(c.records), c.errors) << c.name;
}

std::string Partner(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "P%d", 1000 + i);
  return name;
}

// A hub named by many records has a long list, which the check indexes; the reports must be
// those of searching every list from its start.
TEST(CheckLinks, LongListsGiveTheSameReports) {
  std::vector<std::string> records;
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    std::string partner = Partner(i);
    // The hub lists every partner; partners answer with the same mark, another mark, or not.
    const char* mark = i % 3 == 1 ? "!" : "";
    records.push_back("ZHUB,L,1, ,,(" + partner + mark + "),h");
    std::string back = i % 3 == 2 ? "" : "ZHUB";
    records.push_back(partner + ",L,1, ,,(" + back + "),p");
  }
  records.push_back("ZHUB,L,1, ,,(P1000!),again");  // a second link to P1000, another mark
  records.push_back("QQQ1,L,1, ,,(ZHUB),q");        // not in the hub's long list
  for (int i = 0; i < 300; ++i) {
    std::string partner = Partner(i);
    int line = 2 * i + 2;
    std::string number = std::string(line < 10     ? "   "
                                     : line < 100  ? "  "
                                     : line < 1000 ? " "
                                                   : "") +
                         std::to_string(line);
    if (i % 3 == 1) expected += number + ": " + partner + ": wrong linktyp to ZHUB\r\n";
  }
  expected += " 602: QQQ1: not in ZHUB's linklist\r\n";
  // The hub's record line is its last; its links come in the order written.
  std::string hub;
  for (int i = 0; i < 300; ++i) {
    std::string partner = Partner(i);
    if (i % 3 == 1) hub += " 601: ZHUB: wrong linktyp to " + partner + "\r\n";
    if (i % 3 == 2) hub += " 601: ZHUB: not in " + partner + "'s linklist\r\n";
  }
  hub += " 601: ZHUB: wrong linktyp to P1000\r\n";
  // The hub sorts last: every partner searches its long list before the hub is reached.
  EXPECT_EQ(CheckRecords(records), expected + hub);
}

// The walk notes in each first answer the mark of the link it answers, and a walk over the
// notes gives the same reports; ClearAnswerNotes forgets them.
TEST(CheckLinks, NotesAnswersAndForgetsThem) {
  MemoryReport report;
  Directory directory;
  directory.InitDirectory(0);
  RecordParser parser(report.run, directory);
  int64_t line_no = 0;
  for (const char* record :
       {"AAA1,L,1, ,,(BBB2!,CCC3),a", "BBB2,L,1, ,,(AAA1#,AAA1),b", "CCC3,L,1, ,,(AAA1),c"}) {
    parser.ParseRecord(record, ++line_no, false);
  }
  parser.Flush();
  auto notes = [&](TextView call) {
    std::string marks;
    for (const LinkEntry& e : directory.LinksOf(directory.At(directory.FindOrAddStation(call)))) {
      marks += e.AnswerNote == 0 ? '-' : e.AnswerNote;
    }
    return marks;
  };
  const std::string expected =
      "   1: AAA1: wrong linktyp to BBB2\r\n   2: BBB2: wrong linktyp to AAA1\r\n"
      "   2: BBB2: wrong linktyp to AAA1\r\n";
  ReportLinkFaults(FindLinkFaults(directory), directory, report.run);
  EXPECT_EQ(report.Text(), expected);
  EXPECT_EQ(notes("AAA1"), "--");
  EXPECT_EQ(notes("BBB2"), "!-");
  EXPECT_EQ(notes("CCC3"), " ");
  ReportLinkFaults(FindLinkFaults(directory), directory, report.run);
  EXPECT_EQ(report.Text(), expected + expected);
  directory.ClearAnswerNotes();
  EXPECT_EQ(notes("BBB2") + notes("CCC3"), "---");
}

// A ring of stations that fills the first block of stations exactly: the walk, and the
// memory it asks for ahead, end at the last station.
TEST(CheckLinks, AWalkEndsAtTheLastStation) {
  std::vector<std::string> records;
  const int n = 4095;  // with the sentinel, 4096
  for (int i = 0; i < n; ++i) {
    records.push_back(Partner(i) + ",L,1, ,,(" + Partner((i + 1) % n) + "," +
                      Partner((i + n - 1) % n) + "),r");
  }
  EXPECT_EQ(CheckRecords(records), "");
}

// The stations of a directory, their record lines and their link lists, entered in the same
// order into shards, as filling them from the data file would.
void CopyIntoShards(const Directory& directory, DirectoryShards& shards) {
  std::vector<StationId> global(directory.StationCount());
  for (uint32_t id = 1; id < directory.StationCount(); ++id) {
    const Station& s = directory.At(StationId{id});
    const uint64_t hash = Directory::HashOf(s.Call);
    const int k = shards.ShardOf(hash);
    const StationId local = shards.Shard(k).FindOrAddStation(s.Call, hash);
    shards.Shard(k).At(local).EntryLine = s.EntryLine;
    global[id] = shards.GlobalId(k, local);
  }
  for (uint32_t id = 1; id < directory.StationCount(); ++id) {
    const std::span<const LinkEntry> links = directory.LinksOf(directory.At(StationId{id}));
    if (links.empty()) continue;
    Directory& shard = shards.Shard(shards.ShardOfId(global[id]));
    LinkEntry* entries = &shard.Link(shard.AppendLinks(shards.LocalId(global[id]), links.size()));
    for (size_t i = 0; i < links.size(); ++i) {
      entries[i].Target = global[Index(links[i].Target)];
      entries[i].LinkType = links[i].LinkType;
    }
  }
}

// A network with faults at nearly every station, walked in parts of each shard, one part
// after another (each noting answers for the next): put together, the parts report what the
// walk over the whole directory reports, whatever the shards and parts.
TEST(CheckLinks, PartsOfShardsGiveTheReportsOfTheWholeDirectory) {
  std::mt19937 random(3);
  std::vector<std::string> records;
  for (int i = 0; i < 60; ++i) {
    std::string links;
    for (int k = random() % 4; k > 0; --k) {
      if (!links.empty()) links += ",";
      links += Partner(random() % 70);  // some have no record
      links += " !#"[random() % 3];
    }
    records.push_back(Partner(i) + ",L,1, ,,(" + links + "),r");
  }
  MemoryReport whole;
  Directory directory;
  directory.InitDirectory(0);
  RecordParser parser(whole.run, directory);
  for (size_t i = 0; i < records.size(); ++i) parser.ParseRecord(records[i], i + 1, false);
  parser.Flush();
  ASSERT_EQ(whole.run.ErrorCount, 0);
  ReportLinkFaults(FindLinkFaults(directory), directory, whole.run);
  const std::string expected = whole.Text();
  ASSERT_GT(std::count(expected.begin(), expected.end(), '\n'), 40);
  for (int bits : {0, 1, 2}) {
    for (int parts : {1, 2, 3, 7}) {
      DirectoryShards shards(bits, 0);
      CopyIntoShards(directory, shards);
      std::vector<std::vector<LinkFault>> found;
      for (int k = 0; k < shards.Count(); ++k) {
        for (int part = 0; part < parts; ++part) {
          found.push_back(FindLinkFaults(shards, k, part, parts));
        }
      }
      MemoryReport report;
      ReportLinkFaults(MergeLinkFaults(found), shards, report.run);
      EXPECT_EQ(report.Text(), expected) << bits << " bits, " << parts << " parts";
    }
  }
}

// Entries without a target (as an invalid link callsign leaves them) are passed over, also
// by the memory asked for ahead of the walk.
TEST(CheckLinks, PassesOverEntriesWithoutTarget) {
  MemoryReport report;
  Directory directory;
  directory.InitDirectory(0);
  for (int i = 0; i < 20; ++i) {
    StationId s = directory.FindOrAddStation(Partner(i));
    directory.At(s).EntryLine = i + 1;
    directory.AppendLinks(s, 1);
  }
  ReportLinkFaults(FindLinkFaults(directory), directory, report.run);
  EXPECT_EQ(report.Text(), "");
}

}  // namespace
}  // namespace zorcheck
