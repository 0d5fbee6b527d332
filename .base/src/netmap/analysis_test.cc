/*
 * Checks the way from a network's link lists to its report: LinkPairs joins the links between two
 * stations into one pair, AnalyseNetwork finds islands, cut stations and bridges from the pairs,
 * and NetworkReport writes them out. Small networks are written as text and compared with answers
 * worked out by hand, a long chain tries the depth of the search, and random networks compare the
 * parallel forms with the plain ones. A Bridge holds an index into the pairs analysed, so a shape
 * has to be read together with the very pairs it was made from.
 */
#include "netmap/analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "netmap/net_report.h"
#include "netmap/test_network.h"

namespace zorcheck {
namespace {

// A network from "A>B A>C B>A ...": each word a link entry, with the mark that may follow it
// ("A>B!"); the stations with a record are those named in records, the others are only
// linked to. Stations are numbered in callsign order.
void MakeNetwork(TestNetwork& network, const std::string& records, const std::string& links) {
  // Filled with names first and numbered afterwards: a map is walked in key order, which is what
  // gives the stations their numbers in callsign order.
  std::map<std::string, uint32_t> index;
  std::istringstream r(records), l(links);
  std::string word;
  struct Entry {
    std::string from, to;
    char mark;
  };
  std::vector<Entry> entries;
  std::set<std::string> with_record;
  while (r >> word) with_record.insert(word), index[word];
  while (l >> word) {
    const size_t arrow = word.find('>');
    // Used as a number below: the mark is one character less for the callsign. In "A>B!" the far
    // end has 4 - 1 - 1 - 1 = 1 character, in "A>B" 3 - 1 - 1 - 0 = 1. A callsign that itself ends
    // in a mark character cannot be written this way.
    const bool marked = IsLinkTypeChar(word.back());
    entries.push_back({word.substr(0, arrow),
                       word.substr(arrow + 1, word.size() - arrow - 1 - marked),
                       marked ? word.back() : ' '});
    // Looking a name up enters it, so a station that occurs only in a link gets a number too.
    index[entries.back().from];
    index[entries.back().to];
  }
  uint32_t next = 0;
  for (auto& [call, i] : index) {
    i = network.Add(TextView(call), with_record.count(call) ? next + 1 : 0);
    ++next;
  }
  // Links go in as they were written, since the first link of each side decides the mark of a
  // pair.
  for (const Entry& e : entries) network.Link(index[e.from], index[e.to], e.mark);
}

// A network's shape as text, to be compared at a glance: island sizes from the largest, cuts as
// "B:2,1" with the sizes of the parts, bridges as "A-B:1,3" with the stations left on the side of
// A and of B.
struct Shape {
  std::string islands, cuts, bridges;
};

// The words in order, one blank between them.
std::string Join(std::vector<std::string> words) {
  // Sorting makes the result independent of the order in which the search comes upon cuts and
  // bridges.
  std::sort(words.begin(), words.end());
  std::string list;
  for (const std::string& w : words) {
    if (!list.empty()) list += ' ';
    list += w;
  }
  return list;
}

Shape Describe(const Network& network) {
  const std::vector<LinkPair> pairs = LinkPairs(network);
  const NetworkShape shape = AnalyseNetwork(network.StationCount(), pairs);
  const auto call = [&](uint32_t s) { return std::string(network.At(s).Call.View()); };
  std::vector<uint32_t> sizes = shape.IslandSize;
  // Sorting through reverse iterators puts the largest island first.
  std::sort(sizes.rbegin(), sizes.rend());
  std::string islands;
  for (uint32_t s : sizes) {
    if (!islands.empty()) islands += ' ';
    islands += std::to_string(s);
  }
  std::vector<std::string> cuts, bridges;
  for (const CutStation& c : shape.Cuts) {
    std::string cut = call(c.Station);
    for (uint32_t k = 0; k < c.PartCount; ++k) {
      cut += k == 0 ? ':' : ',';
      // Taken as they stand, without sorting, so that the rule that the parts come largest first
      // is tested as well.
      cut += std::to_string(shape.PartSizes[c.FirstPart + k]);
    }
    cuts.push_back(cut);
  }
  for (const Bridge& b : shape.Bridges) {
    // A is the station with the lower number, hence here the first in callsign order: the star's
    // hub H comes second in "A-H:1,4".
    std::string bridge = call(pairs[b.Pair].A);
    bridge += '-';
    bridge += call(pairs[b.Pair].B);
    bridge += ':';
    bridge += std::to_string(b.SizeA);
    bridge += ',';
    bridge += std::to_string(b.SizeB);
    bridges.push_back(bridge);
  }
  return {islands, Join(cuts), Join(bridges)};
}

// In the path A B C D the search starts at A. Below B it finds the tree of C and D, 2 stations,
// and 4 - 1 - 2 = 1 remains on the side it came from, hence "B:2,1". A itself has one part of 3
// and no rest, so it is no cut. Where two cycles share C, a link leads back to C itself: C is a
// cut, but no link is a bridge.
TEST(AnalyseNetwork, SmallGraphsWithKnownAnswers) {
  struct Case {
    const char* name;
    const char* records;
    const char* links;
    Shape expected;
  };
  const Case cases[] = {
      {"one station", "A", "", {"1", "", ""}},
      {"path",
       "A B C D",
       "A>B B>A B>C C>B C>D D>C",
       {"4", "B:2,1 C:2,1", "A-B:1,3 B-C:2,2 C-D:3,1"}},
      {"path of one-way links", "A B C", "A>B C>B", {"3", "B:1,1", "A-B:1,2 B-C:2,1"}},
      {"cycle", "A B C D", "A>B B>C C>D D>A", {"4", "", ""}},
      {"two cycles sharing a station", "A B C D E", "A>B B>C C>A C>D D>E E>C", {"5", "C:2,2", ""}},
      {"star",
       "H A B C D",
       "H>A H>B H>C H>D A>H",
       {"5", "H:1,1,1,1", "A-H:1,4 B-H:1,4 C-H:1,4 D-H:1,4"}},
      {"self-link", "A B", "A>A A>B A>A", {"2", "", "A-B:1,1"}},
      {"self-link alone", "A", "A>A", {"1", "", ""}},
      {"link to a station without record", "A B", "A>B B>A B>X", {"3", "B:1,1", "A-B:1,2 B-X:2,1"}},
      {"a link written twice", "A B", "A>B A>B B>A", {"2", "", "A-B:1,1"}},
      {"two islands and a lone station", "A B C D E", "A>B B>C C>A D>E", {"3 2", "", "D-E:1,1"}},
      {"cycle with a tail",
       "A B C D E",
       "A>B B>C C>A C>D D>E",
       {"5", "C:2,2 D:3,1", "C-D:3,2 D-E:4,1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestNetwork network;
    MakeNetwork(network, c.records, c.links);
    const Shape d = Describe(network.Get());
    EXPECT_EQ(d.islands, c.expected.islands);
    EXPECT_EQ(d.cuts, c.expected.cuts);
    EXPECT_EQ(d.bridges, c.expected.bridges);
  }
}

// The callsign of station k where stations are added in callsign order.
std::string Numbered(uint32_t k) {
  // Zeros in front make the order of the texts that of the numbers: 27 becomes "000027". The
  // number may have six digits at most, as the length is subtracted without a sign.
  std::string call = std::to_string(k);
  return std::string(6 - call.size(), '0') + call;
}

// A chain as long as a large file's is walked without recursion.
TEST(AnalyseNetwork, LongChain) {
  constexpr uint32_t n = 300000;
  TestNetwork network;
  for (uint32_t k = 0; k < n; ++k) network.Add(TextView(Numbered(k)), k + 1);
  // Written in one direction only: a pair joins its stations whichever way the link goes.
  for (uint32_t k = 0; k + 1 < n; ++k) network.Link(k, k + 1, ' ');
  const std::vector<LinkPair> pairs = LinkPairs(network.Get());
  const NetworkShape shape = AnalyseNetwork(n, pairs);
  // Stops the test here if there is no island, before its size is read.
  ASSERT_EQ(shape.IslandSize.size(), 1u);
  EXPECT_EQ(shape.IslandSize[0], n);
  // The two ends of the chain split nothing, so 2 stations fewer than all are cuts, while each of
  // the n - 1 links is a bridge.
  EXPECT_EQ(shape.Cuts.size(), n - 2);
  EXPECT_EQ(shape.Bridges.size(), n - 1);
  // The assertions end the test at the first wrong bridge instead of reporting up to 299999 of
  // them.
  for (const Bridge& b : shape.Bridges) {
    // The pair k, k + 1 leaves k + 1 stations on the side of k.
    ASSERT_EQ(b.SizeA, pairs[b.Pair].A + 1);
    ASSERT_EQ(b.SizeB, n - b.SizeA);
  }
}

TEST(LinkPairs, MarksAndStatesFromTheFaults) {
  TestNetwork network;
  MakeNetwork(network, "A B C D", "A>B! B>A! C>A D>A# A>D@ A>D#");
  // The faults, not the links, give a pair its state. They name stations by number, A to D being 0
  // to 3, with the station that has the link first.
  network.AddFault(FaultKind::kWrongType, 0, 3);
  network.AddFault(FaultKind::kOneWay, 2, 0);
  network.AddFault(FaultKind::kWrongType, 3, 0);
  const std::vector<LinkPair> pairs = LinkPairs(network.Get());
  // The loop below indexes three pairs, so a wrong count must end the test.
  ASSERT_EQ(pairs.size(), 3u);
  struct Expected {
    uint32_t a, b;
    char mark_a, mark_b;
    bool has_a, has_b;
    PairState state;
  };
  // Pairs come in the order of A, then B. Between A and C only C has a link, so HasA is false and
  // its mark blank. For A and D the first link of A gives '@'; the later "A>D#" changes nothing.
  const Expected expected[] = {{0, 1, '!', '!', true, true, PairState::kOk},
                               {0, 2, ' ', ' ', false, true, PairState::kOneWay},
                               {0, 3, '@', '#', true, true, PairState::kWrongType}};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(pairs[k].A, expected[k].a);
    EXPECT_EQ(pairs[k].B, expected[k].b);
    EXPECT_EQ(pairs[k].MarkA, expected[k].mark_a);
    EXPECT_EQ(pairs[k].MarkB, expected[k].mark_b);
    EXPECT_EQ(pairs[k].HasA, expected[k].has_a);
    EXPECT_EQ(pairs[k].HasB, expected[k].has_b);
    EXPECT_EQ(pairs[k].State, expected[k].state);
  }
  // Without a cross-check the faults must not show: pairs that had a state above are all unchecked
  // now.
  for (const LinkPair& p : LinkPairs(network.Get(false))) {
    EXPECT_EQ(p.State, PairState::kUnchecked);
  }
}

// A station's links are grouped by the other end; each side's first link gives its mark, in
// small groups and large ones alike.
TEST(LinkPairs, FirstMarkOfEachSide) {
  TestNetwork network;
  for (uint32_t k = 0; k < 30; ++k) network.Add(TextView(Numbered(k)), k + 1);
  for (uint32_t k = 1; k <= 20; ++k) network.Link(0, k, '!');
  // The second round runs backwards with another mark. Station 0 then has 40 links in its list,
  // and a grouping that lost the written order could pick '#' instead of '!'.
  for (uint32_t k = 20; k >= 1; --k) network.Link(0, k, '#');
  for (uint32_t k = 1; k <= 20; ++k) network.Link(k, 0, '@');
  // A small group: 25 has '#' and then '%' to 26, so '#' is its mark, and 26 answers with '$'.
  network.Link(25, 26, '#');
  network.Link(26, 25, '$');
  network.Link(25, 26, '%');
  network.Link(26, 27, '&');
  network.Link(27, 27, '!');  // a station's link to itself makes no pair
  const std::vector<LinkPair> pairs = LinkPairs(network.Get());
  // 20 pairs of station 0, then 25 with 26 and 26 with 27.
  ASSERT_EQ(pairs.size(), 22u);
  for (uint32_t k = 0; k < 20; ++k) {
    EXPECT_EQ(pairs[k].A, 0u);
    EXPECT_EQ(pairs[k].B, k + 1);
    EXPECT_EQ(pairs[k].MarkA, '!');
    EXPECT_EQ(pairs[k].MarkB, '@');
  }
  EXPECT_EQ(pairs[20].MarkA, '#');
  EXPECT_EQ(pairs[20].MarkB, '$');
  EXPECT_EQ(pairs[21].A, 26u);
  EXPECT_EQ(pairs[21].B, 27u);
  EXPECT_FALSE(pairs[21].HasB);
}

// Random networks with self-links, links written twice with other marks and hubs of large
// groups give the same pairs, the same shape and the same report in parts on any number of
// threads as in one part.
TEST(LinkPairsInParallel, SamePairsShapeAndReportAsThePlainForms) {
  struct Case {
    const char* name;
    // The first hubs stations are the source of every fifth link. With 30000 links and 40 hubs
    // that is about 150 links a hub besides the random ones.
    uint32_t stations, links, hubs;
  };
  const Case cases[] = {{"empty", 0, 0, 0},
                        {"one station", 1, 3, 0},
                        {"sparse", 5000, 7000, 0},
                        {"dense with hubs", 3000, 30000, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeded with the station count, so each run builds the same networks and a failure can be
    // repeated.
    std::mt19937 random(c.stations);
    TestNetwork network;
    for (uint32_t k = 0; k < c.stations; ++k) {
      // Every eleventh station goes without a record. The names are not padded, so callsign order
      // differs from the order of the numbers: "10" comes before "9".
      const uint32_t s = network.Add(TextView(std::to_string(k)), k % 11 == 0 ? 0 : k + 1);
      // Full, short and missing locators in turn, to give the report stations of different kinds
      // to list.
      network.At(s).Fields.Locator = TextView(k % 3 == 0 ? "JN58TD" : k % 3 == 1 ? "JN5" : "");
    }
    // Needs at least one station because of the remainder; the empty case has no links, so it is
    // not called there.
    const auto any = [&] { return static_cast<uint32_t>(random() % c.stations); };
    const auto mark = [&] { return " !#$%&@"[random() % 7]; };
    for (uint32_t k = 0; k < c.links; ++k) {
      const uint32_t from =
          k % 5 == 0 && c.hubs > 0 ? static_cast<uint32_t>(random() % c.hubs) : any();
      // Now and then the link is written again, or the other way.
      const uint32_t to = k % 13 == 0 ? from : any();
      // One link in 13 leads back to its own station and so must make no pair.
      network.Link(from, to, mark());
      if (k % 7 == 0) network.Link(from, to, mark());
      if (k % 3 == 0) network.Link(to, from, mark());
      // Faults are strewn over the links without regard to what the links say; what matters is
      // that both forms read them alike.
      if (k % 17 == 0)
        network.AddFault(k % 2 ? FaultKind::kOneWay : FaultKind::kWrongType, from, to);
    }
    for (bool cross_checked : {true, false}) {
      const Network view = network.Get(cross_checked);
      const std::vector<LinkPair> plain = LinkPairs(view);
      // A pool of 0 workers leaves all the work to this thread.
      for (int threads : {0, 1, 3, 8}) {
        SCOPED_TRACE(threads);
        WorkerPool pool(threads);
        const std::vector<LinkPair> parallel = LinkPairsInParallel(view, pool);
        // Checked before the loop, which reads both lists by the index of one.
        ASSERT_EQ(parallel.size(), plain.size());
        for (size_t k = 0; k < plain.size(); ++k) {
          const LinkPair &a = plain[k], &b = parallel[k];
          ASSERT_TRUE(a.A == b.A && a.B == b.B && a.MarkA == b.MarkA && a.MarkB == b.MarkB &&
                      a.HasA == b.HasA && a.HasB == b.HasB && a.State == b.State)
              << "pair " << k << " of " << a.A << " and " << a.B;
        }
        // The search finds the same shape in the same order from neighbour lists found in
        // parts.
        const NetworkShape expected = AnalyseNetwork(view.StationCount(), plain);
        // Both searches get the plain pairs, so a difference here comes from the neighbour lists.
        // These are put in pair order after parts have filled them side by side; without that the
        // search could take another way, and cuts and bridges would come in another order.
        const NetworkShape shape = AnalyseNetworkInParallel(view.StationCount(), plain, pool);
        EXPECT_EQ(shape.Island, expected.Island);
        EXPECT_EQ(shape.IslandSize, expected.IslandSize);
        EXPECT_EQ(shape.PartSizes, expected.PartSizes);
        ASSERT_EQ(shape.Cuts.size(), expected.Cuts.size());
        for (size_t k = 0; k < shape.Cuts.size(); ++k) {
          const CutStation &a = shape.Cuts[k], &b = expected.Cuts[k];
          ASSERT_TRUE(a.Station == b.Station && a.FirstPart == b.FirstPart &&
                      a.PartCount == b.PartCount)
              << "cut " << k;
        }
        ASSERT_EQ(shape.Bridges.size(), expected.Bridges.size());
        for (size_t k = 0; k < shape.Bridges.size(); ++k) {
          const Bridge &a = shape.Bridges[k], &b = expected.Bridges[k];
          ASSERT_TRUE(a.Pair == b.Pair && a.SizeA == b.SizeA && a.SizeB == b.SizeB)
              << "bridge " << k;
        }
        // Each report is made from its own shape, so this compares the whole way and not just the
        // writing.
        EXPECT_EQ(NetworkReportInParallel(view, plain, shape, TextEncoding::kUtf8, pool),
                  NetworkReport(view, plain, expected, TextEncoding::kUtf8));
      }
    }
  }
}

TEST(NetworkReport, Text) {
  TestNetwork test;
  // X occurs only in a link: it is station 5, without a record, and yet counts among the 6
  // stations of the island.
  MakeNetwork(test, "A B C D E", "A>B B>A B>C C>B C>D D>C E>C C>X");
  test.At(0).Fields.Locator = TextView("JN58TD");
  // Lower case and four characters are enough to be placed: B is not in the list of stations not
  // placed.
  test.At(1).Fields.Locator = TextView("jn58");
  // Byte 81 is the letter u with two dots in code page 437, which the report writes as the two
  // UTF-8 bytes C3 BC.
  test.At(2).Fields.Locator = TextView("JN5\x81");
  test.At(3).Fields.Locator = TextView("JN58TD37");
  // Two one-way faults, but the report expected below counts one: X, the far end of the first, is
  // the station without a record.
  test.AddFault(FaultKind::kOneWay, 2, 5);
  test.AddFault(FaultKind::kOneWay, 4, 2);
  test.AddFault(FaultKind::kNoRecord, 5, 5);
  const Network network = test.Get();
  const std::vector<LinkPair> pairs = LinkPairs(network);
  const NetworkShape shape = AnalyseNetwork(6, pairs);
  EXPECT_EQ(NetworkReport(network, pairs, shape, TextEncoding::kCodePage437),
            "Network report\r\n"
            "Stations: 5 with a record, 1 without\r\n"
            "Links: 8 in the link lists, 5 linked pairs, 3 answered\r\n"
            "One-way links: 1\r\n"
            "Mismatched pairs: 0\r\n"
            "Islands: 1\r\n"
            "  6 stations: A ...\r\n"
            "Relays whose loss splits an island: 2\r\n"
            "  B: parts of 4, 1 stations\r\n"
            "  C: parts of 2, 1, 1, 1 stations\r\n"
            "Links whose loss splits an island: 5\r\n"
            "  A - B: parts of 1, 5 stations\r\n"
            "  B - C: parts of 2, 4 stations\r\n"
            "  C - D: parts of 5, 1 stations\r\n"
            "  C - E: parts of 5, 1 stations\r\n"
            "  C - X: parts of 5, 1 stations\r\n"
            "Stations not placed: 2\r\n"
            "  C (line 3): locator JN5\xC3\xBC\r\n"
            "  E (line 5): no locator\r\n"
            "Stations without a record: 1\r\n"
            "  X\r\n");
}

// A chain of 40 stations numbered against callsign order, an island of two and a lone
// station, none placed: the islands come largest first, the long lists in callsign order,
// each bridge named from its end first in that order.
TEST(NetworkReport, LongListsInCallsignOrder) {
  constexpr int n = 40;
  TestNetwork test;
  // Names run from S10 for k = 0 to S49 for k = 39.
  const auto call = [](int k) { return std::string("S").append(std::to_string(10 + k)); };
  for (int k = n - 1; k >= 0; --k) test.Add(TextView(call(k)), n - k);  // station n - 1 - k
  // Links call(k) to call(k + 1). S10 is station 39 and S11 station 38, so the pair's A is S11
  // with 39 stations on its side. The report starts from S10 and has to swap the sizes to "1, 39".
  for (int k = 0; k + 1 < n; ++k) test.Link(n - 1 - k, n - 2 - k, ' ');
  // S06 goes in before S05, so this pair too is numbered against callsign order.
  const uint32_t s06 = test.Add("S06", n + 1), s05 = test.Add("S05", n + 2);
  test.Link(s06, s05, ' ');
  test.Add("S00", n + 3);
  const Network network = test.Get();
  const std::vector<LinkPair> pairs = LinkPairs(network);
  const NetworkShape shape = AnalyseNetwork(n + 3, pairs);
  std::string expected =
      "Network report\r\n"
      "Stations: 43 with a record, 0 without\r\n"
      "Links: 40 in the link lists, 40 linked pairs, 0 answered\r\n"
      "One-way links: 0\r\n"
      "Mismatched pairs: 0\r\n"
      "Islands: 3\r\n"
      "  40 stations: S10 ...\r\n"
      "  2 stations: S05 ...\r\n"
      "  1 station: S00\r\n"
      "Relays whose loss splits an island: 38\r\n";
  // Without station k there remain k stations before it and n - 1 - k after it, the larger part
  // first: S11 leaves 38 and 1. The ends, k = 0 and k = n - 1, are no cuts.
  for (int k = 1; k + 1 < n; ++k) {
    expected += "  " + call(k) + ": parts of " + std::to_string(std::max(k, n - 1 - k)) + ", " +
                std::to_string(std::min(k, n - 1 - k)) + " stations\r\n";
  }
  expected +=
      "Links whose loss splits an island: 40\r\n"
      "  S05 - S06: parts of 1, 1 stations\r\n";
  // Here the sizes follow the two names and are not sorted: the side of call(k) has k + 1
  // stations, so the first line has 1, 39 and the last 39, 1.
  for (int k = 0; k + 1 < n; ++k) {
    expected += "  " + call(k) + " - " + call(k + 1) + ": parts of " + std::to_string(k + 1) +
                ", " + std::to_string(n - 1 - k) + " stations\r\n";
  }
  expected +=
      "Stations not placed: 43\r\n"
      "  S00 (line 43): no locator\r\n"
      "  S05 (line 42): no locator\r\n"
      "  S06 (line 41): no locator\r\n";
  for (int k = 0; k < n; ++k) {
    expected += "  " + call(k) + " (line " + std::to_string(n - k) + "): no locator\r\n";
  }
  expected += "Stations without a record: 0\r\n";
  EXPECT_EQ(NetworkReport(network, pairs, shape, TextEncoding::kCodePage437), expected);
}

}  // namespace
}  // namespace zorcheck
