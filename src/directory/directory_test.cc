#include "directory/directory.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace zorcheck {
namespace {

std::vector<std::string> Calls(Directory& d) {
  std::vector<std::string> calls;
  for (StationId id : d.SortedStations()) calls.emplace_back(d.At(id).Call.View());
  return calls;
}

TEST(Directory, StartsWithTheSentinelOnly) {
  Directory d;
  d.InitDirectory();
  EXPECT_EQ(d.At(kStationHead).Call.View(), "      ");
  EXPECT_EQ(d.StationCount(), 1u);
  EXPECT_TRUE(d.SortedStations().empty());
}

TEST(Directory, FindsEachCallsignOnceInOrder) {
  Directory d;
  d.InitDirectory();
  StationId aaa = d.FindOrAddStation("AAA1");
  EXPECT_EQ(d.FindOrAddStation("AAA1"), aaa);
  for (TextView call : {"C", "A", "B", "AB1", "AB-1", "AB", ""}) d.FindOrAddStation(call);
  EXPECT_EQ(Calls(d), (std::vector<std::string>{"", "A", "AAA1", "AB", "AB-1", "AB1", "B", "C"}));
  EXPECT_EQ(d.At(aaa).EntryLine, 0);
  EXPECT_EQ(d.At(aaa).Links, kNoRecord);
}

TEST(Directory, KeysAreCutToNine) {
  Directory d;
  d.InitDirectory();
  StationId a = d.FindOrAddStation("ABCDEFGHIJ");
  EXPECT_EQ(d.FindOrAddStation("ABCDEFGHIK"), a);
  EXPECT_EQ(d.FindOrAddStation("ABCDEFGHI"), a);
  EXPECT_EQ(d.At(a).Call.View(), "ABCDEFGHI");
}

TEST(Directory, AppendLinkKeepsTheOrderWritten) {
  Directory d;
  d.InitDirectory();
  StationId s = d.FindOrAddStation("AAA1");
  std::vector<LinkId> appended;
  for (int i = 0; i < 3; ++i) appended.push_back(d.AppendLink(s));
  d.Link(appended[0]).LinkType = '!';
  std::vector<LinkId> walked;
  for (LinkId l = d.At(s).Links; l != kNoRecord; l = d.Link(l).Next) walked.push_back(l);
  EXPECT_EQ(walked, appended);
  EXPECT_EQ(d.Link(appended[2]).Target, kNoRecord);
  EXPECT_EQ(d.Link(appended[2]).LinkType, ' ');
  EXPECT_EQ(d.Link(appended[0]).LinkType, '!');
}

// Runs of entries appended at once, across the blocks they are kept in, interleaved with
// another station's, keep each list in the order written.
TEST(Directory, AppendLinksKeepsEachListInOrder) {
  Directory d;
  d.InitDirectory();
  StationId a = d.FindOrAddStation("AAA1"), b = d.FindOrAddStation("BBB2");
  std::vector<LinkId> expected_a, expected_b;
  auto append = [&](StationId s, uint32_t n, std::vector<LinkId>& expected) {
    LinkId first = d.AppendLinks(s, n);
    for (uint32_t i = 0; i < n; ++i) expected.push_back(first + i);
  };
  append(a, 3, expected_a);
  append(b, 5000, expected_b);
  append(a, 0, expected_a);
  append(a, 2, expected_a);
  append(b, 1, expected_b);
  for (auto [s, expected] : {std::pair{a, expected_a}, std::pair{b, expected_b}}) {
    std::vector<LinkId> walked;
    for (LinkId l = d.At(s).Links; l != kNoRecord; l = d.Link(l).Next) walked.push_back(l);
    EXPECT_EQ(walked, expected);
  }
  EXPECT_EQ(d.Link(expected_b[4999]).Target, kNoRecord);
}

TEST(Directory, CommentsAreStoredAndReplaced) {
  Directory d;
  d.InitDirectory();
  Station& s = d.At(d.FindOrAddStation("AAA1"));
  EXPECT_EQ(d.CommentOf(s), "");
  d.SetComment(s, "hilltop site");
  EXPECT_EQ(d.CommentOf(s), "hilltop site");
  d.SetComment(s, "tower");
  EXPECT_EQ(d.CommentOf(s), "tower");
  d.SetComment(s, std::string(70, 'c'));
  EXPECT_EQ(d.CommentOf(s), std::string(70, 'c'));
  d.SetComment(s, "");
  EXPECT_EQ(d.CommentOf(s), "");
}

// Many random keys, any bytes: the hash table grows, nothing is found twice, and the walk is
// strictly ascending.
TEST(Directory, ManyKeysStayUniqueAndSorted) {
  Directory d;
  d.InitDirectory();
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
  EXPECT_EQ(calls, std::vector<std::string>(expected.begin(), expected.end()));
  d.Release();
  d.InitDirectory();
  EXPECT_TRUE(d.SortedStations().empty());
}

TEST(Directory, LinkTypeCharsAreTheSixMarks) {
  for (int c = 0; c < 256; ++c) {
    bool mark = LinkTypeChars.find(static_cast<char>(c)) != TextView::npos;
    EXPECT_EQ(IsLinkTypeChar(static_cast<char>(c)), mark) << c;
  }
}

}  // namespace
}  // namespace zorcheck
