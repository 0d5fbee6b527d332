#include "directory/directory.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <random>
#include <set>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace zorcheck {
namespace {

// Station ids and link ids are not taken for each other, nor for plain numbers.
static_assert(!std::is_convertible_v<StationId, LinkId>);
static_assert(!std::is_convertible_v<LinkId, StationId>);
static_assert(!std::is_convertible_v<uint32_t, StationId>);
static_assert(!std::is_convertible_v<StationId, uint32_t>);
static_assert(!std::is_invocable_v<decltype(&Directory::CommentOf), const Directory&, LinkId>);

// The callsigns of the stations after the sentinel, in callsign order.
std::vector<std::string> Calls(const Directory& d) {
  std::vector<std::string> calls;
  for (uint32_t id = 1; id < d.StationCount(); ++id) {
    calls.emplace_back(d.At(StationId{id}).Call.View());
  }
  std::sort(calls.begin(), calls.end());
  return calls;
}

TEST(Directory, StartsWithTheSentinelOnly) {
  Directory d;
  d.InitDirectory(0);
  EXPECT_EQ(d.StationCount(), 1u);
  EXPECT_TRUE(Calls(d).empty());
}

TEST(Directory, FindsEachCallsignOnceInOrder) {
  Directory d;
  d.InitDirectory(0);
  StationId aaa = d.FindOrAddStation("AAA1");
  EXPECT_EQ(d.FindOrAddStation("AAA1"), aaa);
  for (TextView call : {"C", "A", "B", "AB1", "AB-1", "AB", ""}) d.FindOrAddStation(call);
  EXPECT_EQ(Calls(d), (std::vector<std::string>{"", "A", "AAA1", "AB", "AB-1", "AB1", "B", "C"}));
  EXPECT_EQ(d.At(aaa).EntryLine, 0);
  EXPECT_EQ(d.At(aaa).Links, LinkId::kNone);
}

// Callsigns alike in their first 7 characters are told apart by the 8th and 9th.
TEST(Directory, EveryCharacterOfTheKeyCounts) {
  const TextView chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  Directory d;
  d.InitDirectory(0);
  std::set<StationId> ids;
  for (char x : chars) {
    for (char y : chars) {
      const std::string call = std::string("DB0ABCD") + x + y;
      StationId id = d.FindOrAddStation(call);
      EXPECT_EQ(d.At(id).Call.View(), call);
      ids.insert(id);
    }
  }
  EXPECT_EQ(ids.size(), chars.size() * chars.size());
  EXPECT_EQ(d.StationCount(), 1 + chars.size() * chars.size());
}

TEST(Directory, KeysAreCutToNine) {
  Directory d;
  d.InitDirectory(0);
  StationId a = d.FindOrAddStation("ABCDEFGHIJ");
  EXPECT_EQ(d.FindOrAddStation("ABCDEFGHIK"), a);
  EXPECT_EQ(d.FindOrAddStation("ABCDEFGHI"), a);
  EXPECT_EQ(d.At(a).Call.View(), "ABCDEFGHI");
}

// The targets of a station's list, in list order.
std::vector<StationId> Targets(const Directory& d, StationId s) {
  std::vector<StationId> targets;
  for (const LinkEntry& entry : d.LinksOf(d.At(s))) targets.push_back(entry.Target);
  return targets;
}

TEST(Directory, AppendLinkKeepsTheOrderWritten) {
  Directory d;
  d.InitDirectory(0);
  StationId s = d.FindOrAddStation("AAA1");
  for (uint32_t i = 0; i < 3; ++i) {
    LinkEntry& entry = d.Link(d.AppendLinks(s, 1));
    EXPECT_EQ(entry.Target, StationId::kNone);
    EXPECT_EQ(entry.LinkType, ' ');
    entry.Target = StationId{10 + i};
  }
  EXPECT_EQ(Targets(d, s), (std::vector<StationId>{StationId{10}, StationId{11}, StationId{12}}));
}

// Runs of entries appended at once, across the blocks they are kept in and interleaved with
// another station's, keep each list in the order written, also when a list has to move.
TEST(Directory, AppendLinksKeepsEachListInOrder) {
  Directory d;
  d.InitDirectory(0);
  StationId a = d.FindOrAddStation("AAA1"), b = d.FindOrAddStation("BBB2");
  std::vector<StationId> expected_a, expected_b;
  uint32_t next_target = 100;
  auto append = [&](StationId s, uint32_t n, std::vector<StationId>& expected) {
    if (n == 0) {
      EXPECT_EQ(d.AppendLinks(s, n), LinkId::kNone);
      return;
    }
    LinkEntry* entries = &d.Link(d.AppendLinks(s, n));
    for (uint32_t i = 0; i < n; ++i) {
      entries[i].Target = StationId{next_target};
      entries[i].LinkType = '!';
      expected.push_back(StationId{next_target++});
    }
  };
  append(a, 3, expected_a);
  append(b, 5000, expected_b);
  append(a, 0, expected_a);
  append(a, 2, expected_a);  // moves a's list past b's
  append(a, 4, expected_a);  // into its room
  append(b, 1, expected_b);
  append(a, 1, expected_a);
  for (int i = 0; i < 40; ++i) {  // alternating records: lists move seldom, by doubling
    append(a, 3, expected_a);
    append(b, 2, expected_b);
  }
  EXPECT_EQ(Targets(d, a), expected_a);
  EXPECT_EQ(Targets(d, b), expected_b);
  for (const LinkEntry& entry : d.LinksOf(d.At(a))) EXPECT_EQ(entry.LinkType, '!');
}

// Lists that grow where they lie, at the end of a full block, move to grow, grow inside the
// room they moved to and outgrow it, with other lists and other records between: each keeps
// its entries in the order written, one after the other in memory.
TEST(Directory, GrowingListsKeepTheirEntries) {
  struct Append {
    int station;
    uint32_t count;
  };
  struct Case {
    const char* name;
    std::vector<Append> appends;
  } cases[] = {
      {"grows where it lies", {{0, 3}, {0, 2}, {1, 1}, {0, 1}}},
      {"grows at the end of a full block", {{0, 4000}, {1, 96}, {1, 5}, {0, 1}, {1, 1}}},
      {"fills the block by growing", {{0, 4095}, {0, 1}, {0, 1}}},
      {"moves, then grows in its room", {{0, 3}, {1, 1}, {0, 2}, {1, 1}, {0, 4}, {0, 1}}},
      {"outgrows the room it moved to", {{0, 3}, {1, 1}, {0, 2}, {1, 1}, {0, 4}, {0, 2}, {1, 3}}},
      {"longer than a block", {{0, 5000}, {1, 9000}, {0, 4}, {2, 1}, {1, 1}}},
  };
  for (const Case& c : cases) {
    Directory d;
    d.InitDirectory(0);
    const StationId ids[] = {d.FindOrAddStation("AAA1"), d.FindOrAddStation("BBB2"),
                             d.FindOrAddStation("CCC3")};
    std::vector<StationId> expected[3];
    std::vector<CommentId> comments;
    uint32_t next_target = 100;
    for (const Append& a : c.appends) {
      LinkEntry* entries = &d.Link(d.AppendLinks(ids[a.station], a.count));
      for (uint32_t i = 0; i < a.count; ++i) {
        entries[i].Target = StationId{next_target};
        entries[i].LinkType = "!#$"[a.station];
        expected[a.station].push_back(StationId{next_target++});
      }
      comments.push_back(d.StoreComment("another record"));  // the arena between the lists
    }
    for (CommentId comment : comments) {
      d.SetComment(ids[0], comment);
      ASSERT_EQ(d.CommentOf(ids[0]), "another record") << c.name;
    }
    for (int k = 0; k < 3; ++k) {
      const Station& s = d.At(ids[k]);
      ASSERT_EQ(s.LinkCount, expected[k].size()) << c.name;
      const std::span<const LinkEntry> entries = d.LinksOf(s);
      for (uint32_t i = 0; i < s.LinkCount; ++i) {
        ASSERT_EQ(entries[i].Target, expected[k][i])
            << c.name << ": station " << k << " link " << i;
        ASSERT_EQ(entries[i].LinkType, "!#$"[k]) << c.name << ": station " << k << " link " << i;
      }
    }
  }
}

// Every note of every list goes, the first station's included, in a directory whose first
// block of stations is full.
TEST(Directory, ClearAnswerNotesForgetsEveryNote) {
  Directory d;
  d.InitDirectory(0);
  for (int i = 1; i < 4096; ++i) {  // with the sentinel, 4096
    LinkEntry* entries = &d.Link(d.AppendLinks(d.FindOrAddStation("DB" + std::to_string(i)), 2));
    entries[0].AnswerNote = '!';
    entries[1].AnswerNote = ' ';
  }
  d.ClearAnswerNotes();
  for (uint32_t id = 1; id < d.StationCount(); ++id) {
    for (const LinkEntry& entry : d.LinksOf(d.At(StationId{id}))) {
      EXPECT_EQ(entry.AnswerNote, 0) << id;
    }
  }
}

// Comments as stored, replaced and cut, on stations of the first block and past it; a
// directory that keeps no comments gives every station the empty one.
TEST(Directory, CommentsAreStoredAndReplaced) {
  const std::string utf8 = "h\xC3\xBCtte \xE2\x86\x92 mast";
  const struct Case {
    std::string comment;
    std::string stored;
  } cases[] = {
      {"hilltop site", "hilltop site"},
      {"tower", "tower"},
      {"", ""},
      {std::string(70, 'c'), std::string(70, 'c')},
      {"start " + std::string(65, 'c'), "start " + std::string(64, 'c')},  // 71 characters
      {std::string(255, 'x'), std::string(70, 'x')},
      {utf8, utf8},
      {std::string(69, 'a') + "\xC3\xBC", std::string(69, 'a') + "\xC3"},  // cut in a character
  };
  for (bool keep : {true, false}) {
    Directory d;
    d.InitDirectory(0, keep);
    std::vector<StationId> ids;
    for (int i = 0; i < 5000; ++i) ids.push_back(d.FindOrAddStation("DB" + std::to_string(i)));
    for (StationId id : {ids.front(), ids.back()}) {
      EXPECT_EQ(d.CommentOf(id), "");
      for (const Case& c : cases) {
        d.SetComment(id, d.StoreComment(c.comment));
        EXPECT_EQ(d.CommentOf(id), keep ? c.stored : "") << c.comment << " at " << Index(id);
        EXPECT_EQ(d.CommentOf(ids[1]), "") << "another station's";
      }
    }
  }
}

// Many random keys, any bytes: the hash table grows from its smallest size or is sized
// ahead for them, nothing is found twice, and the walk is strictly ascending.
TEST(Directory, ManyKeysStayUniqueAndSorted) {
  for (uint64_t expected_stations : {0, 50000}) {
    Directory d;
    d.InitDirectory(expected_stations);
    std::mt19937 random(7);
    std::set<std::string> expected;
    for (int i = 0; i < 50000; ++i) {
      std::string key(random() % 10, ' ');
      for (char& c : key)
        c = static_cast<char>(random() % 4 == 0 ? random() % 256 : 'A' + random() % 3);
      StationId id = d.FindOrAddStation(key);
      EXPECT_EQ(d.At(id).Call.View(), key.substr(0, 9));
      expected.insert(key.substr(0, 9));
    }
    std::vector<std::string> calls = Calls(d);
    EXPECT_EQ(calls, std::vector<std::string>(expected.begin(), expected.end()))
        << expected_stations;
    d.Release();
    d.InitDirectory(expected_stations);
    EXPECT_TRUE(Calls(d).empty());
  }
}

// Directories filled past their first table, released, filled again and destroyed, over and
// over: the heap holds no more afterwards than before (each round would leave tens of KB).
TEST(Directory, GivesBackItsMemory) {
  auto in_use = [] { return mallinfo2().uordblks; };
  auto fill = [](Directory& d) {
    d.InitDirectory(0);
    for (int i = 0; i < 2000; ++i) d.FindOrAddStation("DB" + std::to_string(i));
  };
  const size_t before = in_use();
  for (int round = 0; round < 100; ++round) {
    Directory d;
    fill(d);
    d.Release();
    fill(d);
  }
  EXPECT_LT(in_use(), before + (512 << 10));
}

// Without its lookup table the directory keeps its records, links and comments; a new
// InitDirectory looks callsigns up again.
TEST(Directory, ReleaseLookupKeepsTheRecords) {
  Directory d;
  d.InitDirectory(0);
  const StationId a = d.FindOrAddStation("DB0AAA"), b = d.FindOrAddStation("DB0BBB");
  const LinkId links = d.AppendLinks(a, 1);
  d.Link(links).Target = b;
  d.SetComment(a, d.StoreComment("a comment"));
  d.ReleaseLookup();
  EXPECT_EQ(Calls(d), (std::vector<std::string>{"DB0AAA", "DB0BBB"}));
  ASSERT_EQ(d.LinksOf(d.At(a)).size(), 1u);
  EXPECT_EQ(d.LinksOf(d.At(a))[0].Target, b);
  EXPECT_EQ(d.CommentOf(a), "a comment");
  d.InitDirectory(0);
  EXPECT_EQ(d.FindOrAddStation("DB0AAA"), d.FindOrAddStation("DB0AAA"));
  EXPECT_EQ(Calls(d), std::vector<std::string>{"DB0AAA"});
}

// The comments, read until they are let go, are each station's own; once they are gone the
// records, links and fields stay as they were, every comment reads empty, none is stored any
// more, and their memory is back (blocks of this size come from the heap, where its count
// sees them: not under a sanitizer's allocator).
TEST(Directory, ReleaseCommentsKeepsTheRecords) {
  auto in_use = [] { return mallinfo2().uordblks; };
  const size_t empty = in_use();
  Directory d;
  d.InitDirectory(0);
  std::vector<StationId> ids;
  for (int i = 0; i < 5000; ++i) {  // past the first chunk
    const std::string call = "DB" + std::to_string(i);
    const StationId id = d.FindOrAddStation(call);
    ids.push_back(id);
    d.At(id).EntryLine = i + 1;
    d.At(id).Fields.Locator = ShortText<kMaxLocatorLength>("JO62QM");
    d.Link(d.AppendLinks(id, 1)).Target = ids.front();
    d.SetComment(id, d.StoreComment("the comment of " + call + std::string(40, '.')));
  }
  const auto expect_records = [&](TextView when) {
    for (int i = 0; i < 5000; ++i) {
      const Station& s = d.At(ids[i]);
      EXPECT_EQ(s.Call.View(), "DB" + std::to_string(i)) << when;
      EXPECT_EQ(s.EntryLine, i + 1) << when;
      EXPECT_EQ(s.Fields.Locator.View(), "JO62QM") << when;
      ASSERT_EQ(d.LinksOf(s).size(), 1u) << when;
      EXPECT_EQ(d.LinksOf(s)[0].Target, ids.front()) << when;
    }
  };
  expect_records("before");
  for (int i = 0; i < 5000; ++i) {
    EXPECT_EQ(d.CommentOf(ids[i]), "the comment of DB" + std::to_string(i) + std::string(40, '.'));
  }
  const size_t kept = in_use();
  d.ReleaseComments();
  if (kept > empty) {
    EXPECT_LT(in_use() + 5000 * 50, kept) << "the texts are let go";
  }
  EXPECT_FALSE(d.KeepsComments());
  expect_records("after");
  for (StationId id : {ids.front(), ids.back()}) EXPECT_EQ(d.CommentOf(id), "");
  EXPECT_EQ(d.StoreComment("a new comment"), CommentId::kNone);
  d.InitDirectory(0);
  const StationId again = d.FindOrAddStation("DB0AAA");
  d.SetComment(again, d.StoreComment("kept again"));
  EXPECT_EQ(d.CommentOf(again), "kept again");
}

TEST(Directory, LinkTypeCharsAreTheSixMarks) {
  for (int c = 0; c < 256; ++c) {
    bool mark = kLinkTypeChars.find(static_cast<char>(c)) != TextView::npos;
    EXPECT_EQ(IsLinkTypeChar(static_cast<char>(c)), mark) << c;
  }
}

}  // namespace
}  // namespace zorcheck
