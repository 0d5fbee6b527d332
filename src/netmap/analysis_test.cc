#include "netmap/analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "netmap/net_report.h"
#include "netmap/test_network.h"

namespace zorcheck {
namespace {

struct Shape {
  std::string islands, cuts, bridges;
};

// The words in order, one blank between them.
std::string Join(std::vector<std::string> words) {
  // The words are a copy, so sorting leaves the caller's list alone. It makes the expected strings
  // independent of the order in which the search finds its results.
  std::sort(words.begin(), words.end());
  std::string list;
  for (const std::string& w : words) {
    if (!list.empty()) list += ' ';
    list += w;
  }
  return list;
}

Shape Describe(const Network& network, WorkerPool& pool) {
  const std::vector<LinkPair> pairs = LinkPairs(network, NoWorkers());
  const NetworkShape shape = AnalyseNetwork(network.StationCount(), pairs, pool);
  const auto call = [&](uint32_t s) { return std::string(network.At(s).Call.View()); };
  std::vector<uint32_t> sizes = shape.island_size;
  std::sort(sizes.rbegin(), sizes.rend());
  std::string islands;
  for (uint32_t s : sizes) {
    if (!islands.empty()) islands += ' ';
    islands += std::to_string(s);
  }
  std::vector<std::string> cuts, bridges;
  for (const CutStation& c : shape.cuts) {
    std::string cut = call(c.station);
    for (uint32_t k = 0; k < c.part_count; ++k) {
      cut += k == 0 ? ':' : ',';
      cut += std::to_string(shape.part_sizes[c.first_part + k]);
    }
    cuts.push_back(cut);
  }
  for (const Bridge& b : shape.bridges) {
    std::string bridge = call(pairs[b.pair].a);
    bridge += '-';
    bridge += call(pairs[b.pair].b);
    bridge += ':';
    bridge += std::to_string(b.size_a);
    bridge += ',';
    bridge += std::to_string(b.size_b);
    bridges.push_back(bridge);
  }
  return {islands, Join(cuts), Join(bridges)};
}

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
    for (int threads : {0, 2}) {
      SCOPED_TRACE(threads);
      WorkerPool pool(threads);
      const Shape d = Describe(network.Get(), pool);
      EXPECT_EQ(d.islands, c.expected.islands);
      EXPECT_EQ(d.cuts, c.expected.cuts);
      EXPECT_EQ(d.bridges, c.expected.bridges);
    }
  }
}

// The callsign of station k where stations are added in callsign order.
std::string Numbered(uint32_t k) {
  // Leading zeros make the order of the callsigns that of the numbers: 42 gives "000042". k must
  // stay below 1000000, since a seventh digit would wrap the unsigned count of zeros.
  std::string call = std::to_string(k);
  return std::string(6 - call.size(), '0') + call;
}

// A chain as long as a large file's is walked without recursion, on one thread and several.
TEST(AnalyseNetwork, LongChain) {
  constexpr uint32_t n = 300000;
  TestNetwork network;
  for (uint32_t k = 0; k < n; ++k) network.Add(TextView(Numbered(k)), k + 1);
  for (uint32_t k = 0; k + 1 < n; ++k) network.Link(k, k + 1, ' ');
  const std::vector<LinkPair> pairs = LinkPairs(network.Get(), NoWorkers());
  for (int threads : {0, 3}) {
    SCOPED_TRACE(threads);
    WorkerPool pool(threads);
    const NetworkShape shape = AnalyseNetwork(n, pairs, pool);
    ASSERT_EQ(shape.island_size.size(), 1u);
    EXPECT_EQ(shape.island_size[0], n);
    EXPECT_EQ(shape.cuts.size(), n - 2);
    EXPECT_EQ(shape.bridges.size(), n - 1);
    for (const Bridge& b : shape.bridges) {
      // The pair k, k + 1 leaves k + 1 stations on the side of k.
      ASSERT_EQ(b.size_a, pairs[b.pair].a + 1);
      ASSERT_EQ(b.size_b, n - b.size_a);
    }
  }
}

// A set of stations as its count, then the stations named.
std::vector<uint32_t> Listed(const FirstStations& set) {
  std::vector<uint32_t> list = {set.count};
  list.insert(list.end(), set.first, set.first + set.named);
  return list;
}

// A shape with its relays and bridges put in order, their part sizes and what they cut off
// beside them.
struct OrderedShape {
  std::vector<uint32_t> island, island_size;
  std::vector<std::tuple<uint32_t, std::vector<uint32_t>, std::vector<uint32_t>>> cuts;
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t, std::vector<uint32_t>>> bridges;
  bool operator==(const OrderedShape&) const = default;
};
OrderedShape Ordered(const NetworkShape& shape) {
  OrderedShape o{shape.island, shape.island_size, {}, {}};
  for (const CutStation& c : shape.cuts) {
    o.cuts.push_back({c.station,
                      {shape.part_sizes.begin() + c.first_part,
                       shape.part_sizes.begin() + c.first_part + c.part_count},
                      Listed(c.cut_off)});
  }
  for (const Bridge& b : shape.bridges) {
    o.bridges.push_back({b.pair, b.size_a, b.size_b, Listed(b.cut_off)});
  }
  std::sort(o.cuts.begin(), o.cuts.end());
  std::sort(o.bridges.begin(), o.bridges.end());
  return o;
}

// The pairs of links between stations 0 to n - 1 given as ends in any order: each once, the
// smaller end first, in order; links of a station to itself dropped.
std::vector<LinkPair> PairsOf(std::vector<std::pair<uint32_t, uint32_t>> links) {
  for (auto& [a, b] : links) {
    if (a > b) std::swap(a, b);
  }
  std::sort(links.begin(), links.end());
  links.erase(std::unique(links.begin(), links.end()), links.end());
  std::vector<LinkPair> pairs;
  for (auto [a, b] : links) {
    if (a != b) pairs.push_back({a, b, ' ', ' ', true, true, PairState::kOk});
  }
  return pairs;
}

// Checks that every thread count finds the shape the search finds.
void ExpectSameShapeOnEveryThreadCount(uint32_t n, const std::vector<LinkPair>& pairs,
                                       std::initializer_list<int> thread_counts = {1, 3, 8}) {
  WorkerPool none(0);
  const OrderedShape expected = Ordered(AnalyseNetwork(n, pairs, none));
  for (int threads : thread_counts) {
    SCOPED_TRACE(threads);
    WorkerPool pool(threads);
    const OrderedShape found = Ordered(AnalyseNetwork(n, pairs, pool));
    EXPECT_EQ(found.island, expected.island);
    EXPECT_EQ(found.island_size, expected.island_size);
    EXPECT_TRUE(found.cuts == expected.cuts)
        << found.cuts.size() << " relays, not " << expected.cuts.size();
    EXPECT_TRUE(found.bridges == expected.bridges)
        << found.bridges.size() << " bridges, not " << expected.bridges.size();
  }
}

// Networks of each shape the search may meet: long chains, large stars and wheels, cycles,
// grids, many small islands, stations without links and links to themselves, numbered in
// order and against it.
TEST(AnalyseNetwork, SameShapeOnEveryThreadCount) {
  using Links = std::vector<std::pair<uint32_t, uint32_t>>;
  struct Case {
    const char* name;
    uint32_t n;
    Links links;
  };
  const auto make = [](uint32_t n, auto link) {
    Links links;
    for (uint32_t k = 0; k < n; ++k) link(k, links);
    return links;
  };
  constexpr uint32_t kLarge = 100000;
  std::mt19937 random(7);
  const auto any = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  // Station k of a network numbered against the order it was made in.
  const auto against = [](uint32_t n, Links links) {
    for (auto& [a, b] : links) a = n - 1 - a, b = n - 1 - b;
    return links;
  };
  const Links chain = make(kLarge, [](uint32_t k, Links& l) {
    if (k > 0) l.push_back({k - 1, k});
  });
  const Case cases[] = {
      {"empty", 0, {}},
      {"stations without links", 50, {}},
      {"links to themselves only", 3, {{0, 0}, {2, 2}}},
      {"chain", kLarge, chain},
      {"chain numbered backwards", kLarge, against(kLarge, chain)},
      {"chain in random order", kLarge,
       [&] {
         std::vector<uint32_t> at(kLarge);
         std::iota(at.begin(), at.end(), 0);
         std::shuffle(at.begin(), at.end(), random);
         Links l;
         for (uint32_t k = 1; k < kLarge; ++k) l.push_back({at[k - 1], at[k]});
         return l;
       }()},
      {"cycle", kLarge,
       make(kLarge,
            [](uint32_t k, Links& l) {
              l.push_back({k, (k + 1) % kLarge});
            })},
      {"star", kLarge,
       make(kLarge,
            [](uint32_t k, Links& l) {
              if (k > 0) l.push_back({0, k});
            })},
      {"star whose hub comes last", kLarge,
       make(kLarge,
            [](uint32_t k, Links& l) {
              if (k + 1 < kLarge) l.push_back({k, kLarge - 1});
            })},
      {"wheel", kLarge,
       make(kLarge,
            [](uint32_t k, Links& l) {
              if (k > 0) l.push_back({0, k}), l.push_back({k, k + 1 < kLarge ? k + 1 : 1});
            })},
      {"stars in a chain", 30000,
       make(30000,
            [](uint32_t k, Links& l) {
              if (k % 100 != 0)
                l.push_back({k - k % 100, k});
              else if (k > 0)
                l.push_back({k - 100, k});
            })},
      {"cycles in a chain", 30000,
       make(30000,
            [](uint32_t k, Links& l) {
              if (k % 5 != 4) l.push_back({k, k + 1});
              if (k % 5 == 4) l.push_back({k - 4, k});
              if (k % 5 == 2 && k + 3 < 30000) l.push_back({k, k + 3});
            })},
      {"grid", 300 * 300,
       make(300 * 300,
            [](uint32_t k, Links& l) {
              if (k % 300 + 1 < 300) l.push_back({k, k + 1});
              if (k + 300 < 300 * 300) l.push_back({k, k + 300});
            })},
      {"grid with a tail at each corner", 100 * 100 + 40,
       make(100 * 100 + 40,
            [](uint32_t k, Links& l) {
              if (k < 100 * 100) {
                if (k % 100 + 1 < 100) l.push_back({k, k + 1});
                if (k + 100 < 100 * 100) l.push_back({k, k + 100});
              } else {
                const uint32_t corners[] = {0, 99, 9900, 9999}, t = k - 10000;
                l.push_back({t % 10 == 0 ? corners[t / 10] : k - 1, k});
              }
            })},
      // Islands and subtrees of several blocks of preorder numbers that begin and end inside
      // blocks, for the stations their losses cut off.
      {"chains of 150 in a row of islands", 30000,
       make(30000,
            [](uint32_t k, Links& l) {
              if (k % 150 != 0) l.push_back({k - 1, k});
            })},
      {"chains of 300 from a hub", 30000,
       make(30000,
            [](uint32_t k, Links& l) {
              if (k > 0) l.push_back({k % 300 == 1 ? 0 : k - 1, k});
            })},
      {"many small islands", kLarge,
       make(kLarge,
            [](uint32_t k, Links& l) {
              if (k % 4 != 0) l.push_back({k - 1, k});
              if (k % 8 == 3) l.push_back({k - 3, k});
            })},
      {"random, sparse", kLarge,
       make(kLarge,
            [&](uint32_t k, Links& l) {
              if (k % 10 < 7) l.push_back({k, any(kLarge)});
            })},
      {"random, near and far as the bench files", kLarge,
       make(kLarge,
            [&](uint32_t k, Links& l) {
              for (uint32_t w = any(4); w > 0; --w) {
                l.push_back({k, random() % 2 ? (k + 1 + any(50)) % kLarge : any(kLarge)});
              }
            })},
      {"random, dense", 3000,
       make(3000,
            [&](uint32_t k, Links& l) {
              for (int w = 0; w < 12; ++w) l.push_back({k, any(3000)});
            })},
      // Tours of 64 and 128 arcs, ending on the last place of a word of the marks of the
      // arcs down; tours of two arcs each, one tree starting at every other place.
      {"chain of 33", 33,
       make(33,
            [](uint32_t k, Links& l) {
              if (k > 0) l.push_back({k - 1, k});
            })},
      {"cycle and tail of 65", 65,
       make(65,
            [](uint32_t k, Links& l) {
              if (k > 0) l.push_back({k - 1, k});
              if (k == 4) l.push_back({0, k});
            })},
      {"islands of two", 20000,
       make(20000,
            [](uint32_t k, Links& l) {
              if (k % 2 == 1) l.push_back({k - 1, k});
            })},
      // Most parts of the stations and pairs hold no tree pair, bridge or relay.
      {"links among the last stations only", 5000,
       make(5000,
            [](uint32_t k, Links& l) {
              if (k >= 4990) l.push_back({k - 1, k});
              if (k == 4995) l.push_back({4990, k});
            })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSameShapeOnEveryThreadCount(c.n, PairsOf(c.links));
  }
}

// Many small random networks, from trees with a few links more to dense ones, each once for
// every thread count.
TEST(AnalyseNetwork, SameShapeOnRandomNetworks) {
  std::mt19937 random(2027);
  for (int round = 0; round < 400; ++round) {
    const uint32_t n = 1 + random() % 60;
    std::vector<std::pair<uint32_t, uint32_t>> links;
    const uint32_t extra = random() % (round % 4 == 0 ? 2 * n : n / 4 + 1);
    for (uint32_t k = 1; k < n; ++k) {
      if (random() % 8 != 0) links.push_back({static_cast<uint32_t>(random() % k), k});
    }
    for (uint32_t k = 0; k < extra; ++k) {
      links.push_back({static_cast<uint32_t>(random() % n), static_cast<uint32_t>(random() % n)});
    }
    SCOPED_TRACE(round);
    ExpectSameShapeOnEveryThreadCount(n, PairsOf(links), {2});
    if (HasFailure()) break;
  }
}

// The pairs as a map keyed by their two stations finds them, the plain form LinkPairs is held
// to: every list walked in order, the first link of each side to the other giving its mark,
// then the faults in their order and the stations without a record giving the states.
std::vector<LinkPair> PairsByMap(const Network& network) {
  std::map<std::pair<uint32_t, uint32_t>, LinkPair> found;
  const PairState unknown = network.CrossChecked() ? PairState::kOk : PairState::kUnchecked;
  network.ForEachLink(0, network.StationCount(), [&](uint32_t from, const LinkEntry& e) {
    const uint32_t to = network.TargetOf(e);
    if (to == kNoStation || to == from) return;
    const uint32_t a = std::min(from, to), b = std::max(from, to);
    LinkPair& p =
        found.try_emplace({a, b}, LinkPair{a, b, ' ', ' ', false, false, unknown}).first->second;
    if (from == a && !p.has_a) p.has_a = true, p.mark_a = e.LinkType;
    if (from == b && !p.has_b) p.has_b = true, p.mark_b = e.LinkType;
  });
  for (const NetFault& f : network.Faults()) {
    if (f.kind == FaultKind::kNoRecord || f.station == f.target) continue;
    found.at({std::min(f.station, f.target), std::max(f.station, f.target)}).state =
        f.kind == FaultKind::kOneWay ? PairState::kOneWay : PairState::kWrongType;
  }
  std::vector<LinkPair> pairs;
  for (auto& [ends, p] : found) {
    if (network.CrossChecked() &&
        (network.At(p.a).EntryLine == 0 || network.At(p.b).EntryLine == 0)) {
      p.state = PairState::kNoRecord;
    }
    pairs.push_back(p);
  }
  return pairs;
}

bool SamePair(const LinkPair& a, const LinkPair& b) {
  return a.a == b.a && a.b == b.b && a.mark_a == b.mark_a && a.mark_b == b.mark_b &&
         a.has_a == b.has_a && a.has_b == b.has_b && a.state == b.state;
}

// Checks that LinkPairs finds the pairs PairsByMap does, in parts on each number of threads
// (0: one part on the calling thread).
void ExpectPairsByMap(const Network& network, std::initializer_list<int> thread_counts) {
  const std::vector<LinkPair> expected = PairsByMap(network);
  for (int threads : thread_counts) {
    SCOPED_TRACE(threads);
    WorkerPool pool(threads);
    const std::vector<LinkPair> pairs = LinkPairs(network, pool);
    ASSERT_EQ(pairs.size(), expected.size());
    for (size_t k = 0; k < pairs.size(); ++k) {
      const LinkPair &a = pairs[k], &b = expected[k];
      ASSERT_TRUE(SamePair(a, b)) << "pair " << k << " of " << a.a << " and " << a.b << ", not "
                                  << b.a << " and " << b.b;
    }
  }
}

TEST(LinkPairs, MarksAndStatesFromTheFaults) {
  TestNetwork network;
  MakeNetwork(network, "A B C D", "A>B! B>A! C>A D>A# A>D@ A>D#");
  network.AddFault(FaultKind::kWrongType, 0, 3);
  network.AddFault(FaultKind::kOneWay, 2, 0);
  network.AddFault(FaultKind::kWrongType, 3, 0);
  const std::vector<LinkPair> pairs = LinkPairs(network.Get(), NoWorkers());
  ASSERT_EQ(pairs.size(), 3u);
  struct Expected {
    uint32_t a, b;
    char mark_a, mark_b;
    bool has_a, has_b;
    PairState state;
  };
  const Expected expected[] = {{0, 1, '!', '!', true, true, PairState::kOk},
                               {0, 2, ' ', ' ', false, true, PairState::kOneWay},
                               {0, 3, '@', '#', true, true, PairState::kWrongType}};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(pairs[k].a, expected[k].a);
    EXPECT_EQ(pairs[k].b, expected[k].b);
    EXPECT_EQ(pairs[k].mark_a, expected[k].mark_a);
    EXPECT_EQ(pairs[k].mark_b, expected[k].mark_b);
    EXPECT_EQ(pairs[k].has_a, expected[k].has_a);
    EXPECT_EQ(pairs[k].has_b, expected[k].has_b);
    EXPECT_EQ(pairs[k].state, expected[k].state);
  }
  for (const LinkPair& p : LinkPairs(network.Get(false), NoWorkers())) {
    EXPECT_EQ(p.state, PairState::kUnchecked);
  }
}

// A station's links are grouped by the other end; each side's first link gives its mark, in
// small groups and large ones alike.
TEST(LinkPairs, FirstMarkOfEachSide) {
  TestNetwork network;
  for (uint32_t k = 0; k < 30; ++k) network.Add(TextView(Numbered(k)), k + 1);
  for (uint32_t k = 1; k <= 20; ++k) network.Link(0, k, '!');
  for (uint32_t k = 20; k >= 1; --k) network.Link(0, k, '#');
  for (uint32_t k = 1; k <= 20; ++k) network.Link(k, 0, '@');
  network.Link(25, 26, '#');
  network.Link(26, 25, '$');
  network.Link(25, 26, '%');
  network.Link(26, 27, '&');
  network.Link(27, 27, '!');  // a station's link to itself makes no pair
  const std::vector<LinkPair> pairs = LinkPairs(network.Get(), NoWorkers());
  ASSERT_EQ(pairs.size(), 22u);
  for (uint32_t k = 0; k < 20; ++k) {
    EXPECT_EQ(pairs[k].a, 0u);
    EXPECT_EQ(pairs[k].b, k + 1);
    EXPECT_EQ(pairs[k].mark_a, '!');
    EXPECT_EQ(pairs[k].mark_b, '@');
  }
  EXPECT_EQ(pairs[20].mark_a, '#');
  EXPECT_EQ(pairs[20].mark_b, '$');
  EXPECT_EQ(pairs[21].a, 26u);
  EXPECT_EQ(pairs[21].b, 27u);
  EXPECT_FALSE(pairs[21].has_b);
}

// A station linked many times by each of many others, and linking each of them many times,
// in turns, so that its group is large and each pair's links of one side lie apart in it
// and among other pairs' links: each side's first link still gives its mark, in one part
// and in many placing into the group side by side.
TEST(LinkPairs, FirstMarkOfEachSideInLargeGroups) {
  constexpr uint32_t kOthers = 40, kTimes = 5;
  TestNetwork network;
  const uint32_t hub = network.Add(TextView("0"), 1);  // numbered first
  std::vector<uint32_t> others;
  for (uint32_t k = 0; k < kOthers; ++k) {
    others.push_back(network.Add(TextView(Numbered(k)), k + 2));
  }
  static constexpr char kMarks[] = "!#$%&@ ";
  for (uint32_t time = 0; time < kTimes; ++time) {
    for (uint32_t k = 0; k < kOthers; ++k) {
      network.Link(others[k], hub, kMarks[(k + time) % 7]);
      network.Link(hub, others[(k * 7 + time) % kOthers], kMarks[(k + 2 * time + 3) % 7]);
    }
  }
  // Pairs of the others after the hub's.
  for (uint32_t k = 0; k < kOthers; ++k) network.Link(others[k], others[(k + 1) % kOthers], '#');
  ExpectPairsByMap(network.Get(), {0, 1, 3, 8});
}

// Random networks with self-links, links written twice with other marks and hubs of large
// groups give the same pairs, the same shape and the same report (its fault lists, lengths
// and longest links found in parts) in parts on any number of threads as in one part.
TEST(LinkPairs, SamePairsShapeAndReportOnAnyNumberOfWorkers) {
  struct Case {
    const char* name;
    uint32_t stations, links, hubs;
  };
  const Case cases[] = {{"empty", 0, 0, 0},
                        {"one station", 1, 3, 0},
                        {"sparse", 5000, 7000, 0},
                        {"dense with hubs", 3000, 30000, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(c.stations);
    TestNetwork network;
    for (uint32_t k = 0; k < c.stations; ++k) {
      const uint32_t s = network.Add(TextView(std::to_string(k)), k % 11 == 0 ? 0 : k + 1);
      // Two far corners, so that the longest links are of one length and lie in some parts
      // but not all; squares between them; stations not placed.
      const uint32_t r = random() % 100;
      const std::string square = "JN" + std::to_string(10 + random() % 90);
      network.At(s).Fields.Locator = TextView(r < 2    ? "AA00aa"
                                              : r < 4  ? "RR99xx"
                                              : r < 20 ? "JN5"
                                              : r < 30 ? ""
                                                       : square.c_str());
    }
    const auto any = [&] { return static_cast<uint32_t>(random() % c.stations); };
    const auto mark = [&] { return " !#$%&@"[random() % 7]; };
    for (uint32_t k = 0; k < c.links; ++k) {
      const uint32_t from =
          k % 5 == 0 && c.hubs > 0 ? static_cast<uint32_t>(random() % c.hubs) : any();
      // Now and then the link is written again, or the other way.
      const uint32_t to = k % 13 == 0 ? from : any();
      network.Link(from, to, mark());
      if (k % 7 == 0) network.Link(from, to, mark());
      if (k % 3 == 0) network.Link(to, from, mark());
      if (k % 17 == 0)
        network.AddFault(k % 2 ? FaultKind::kOneWay : FaultKind::kWrongType, from, to);
    }
    for (bool cross_checked : {true, false}) {
      const Network view = network.Get(cross_checked);
      ExpectPairsByMap(view, {0});
      const std::vector<LinkPair> plain = LinkPairs(view, NoWorkers());
      for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        WorkerPool pool(threads);
        const std::vector<LinkPair> parallel = LinkPairs(view, pool);
        ASSERT_EQ(parallel.size(), plain.size());
        for (size_t k = 0; k < plain.size(); ++k) {
          const LinkPair &a = plain[k], &b = parallel[k];
          ASSERT_TRUE(SamePair(a, b)) << "pair " << k << " of " << a.a << " and " << a.b;
        }
        // The same shape on the pool as found by the search, and the same report.
        WorkerPool none(0);
        const NetworkShape expected = AnalyseNetwork(view.StationCount(), plain, none);
        const NetworkShape shape = AnalyseNetwork(view.StationCount(), plain, pool);
        EXPECT_TRUE(Ordered(shape) == Ordered(expected));
        EXPECT_EQ(NetworkReport(view, plain, shape, TextEncoding::kUtf8, pool),
                  NetworkReport(view, plain, expected, TextEncoding::kUtf8, none));
      }
    }
  }
}

}  // namespace
}  // namespace zorcheck
