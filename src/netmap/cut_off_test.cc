#include "netmap/cut_off.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "netmap/analysis.h"
#include "netmap/test_network.h"
#include "parallel/worker_pool.h"

namespace zorcheck {
namespace {

// "KEY:COUNT:NAMES" for each relay and link, in their order, blanks between them.
struct Described {
  std::string relays, links;
};

// Words joined with one blank between them.
void Append(std::string& words, const std::string& word) {
  if (!words.empty()) words += ' ';
  words += word;
}

// The shape's cut-offs, found on the pool: relays in callsign order, links in pair order.
Described Describe(const Network& network, WorkerPool& pool) {
  const std::vector<LinkPair> pairs = LinkPairs(network, NoWorkers());
  NetworkShape shape = AnalyseNetwork(network.StationCount(), pairs, pool);
  std::ranges::sort(shape.cuts, {}, &CutStation::station);
  std::ranges::sort(shape.bridges, {}, &Bridge::pair);
  const auto call = [&](uint32_t s) { return std::string(network.At(s).Call.View()); };
  const auto text = [&](std::string key, const FirstStations& set) {
    key += ':';
    key += std::to_string(set.count);
    for (uint32_t k = 0; k < set.named; ++k) {
      key += k == 0 ? ':' : ',';
      key += call(set.first[k]);
    }
    return key;
  };
  Described d;
  for (const CutStation& c : shape.cuts) Append(d.relays, text(call(c.station), c.cut_off));
  for (const Bridge& b : shape.bridges) {
    std::string key = call(pairs[b.pair].a);
    key += '-';
    key += call(pairs[b.pair].b);
    Append(d.links, text(key, b.cut_off));
  }
  return d;
}

// The part that stays is the largest; of parts as large, the one holding the first callsign
// among them. Past kMostNamed stations only the first are named.
// Found by the search and by its parallel form.
TEST(FindCutOffs, SmallGraphsWithKnownAnswers) {
  struct Case {
    const char* name;
    const char* records;
    const char* links;
    Described expected;
  };
  const Case cases[] = {
      {"one station", "A", "", {"", ""}},
      {"chain", "A B C D", "A>B B>A B>C C>B C>D D>C", {"B:1:A C:1:D", "A-B:1:A B-C:2:C,D C-D:1:D"}},
      {"chain of one-way links, its middle splitting it in halves",
       "A B C D E",
       "A>B B>C C>D D>E",
       {"B:1:A C:2:D,E D:1:E", "A-B:1:A B-C:2:A,B C-D:2:D,E D-E:1:E"}},
      {"cycle", "A B C D", "A>B B>C C>D D>A", {"", ""}},
      {"star, its centre not the first callsign",
       "A B C D H",
       "H>A H>B H>C H>D",
       {"H:3:B,C,D", "A-H:1:A B-H:1:B C-H:1:C D-H:1:D"}},
      {"star, its centre the first callsign",
       "A B C D E",
       "A>B A>C A>D A>E",
       {"A:3:C,D,E", "A-B:1:B A-C:1:C A-D:1:D A-E:1:E"}},
      // Of A's two parts of two, the one searched first holds neither A nor B.
      {"parts as large, the first callsign in the one found last",
       "A B C D E",
       "A>C C>E A>D D>B",
       {"A:2:C,E C:1:E D:1:B", "A-C:2:C,E A-D:2:B,D B-D:1:B C-E:1:E"}},
      {"two islands", "A B C D E", "A>B B>C D>E", {"B:1:C", "A-B:1:A B-C:1:C D-E:1:E"}},
      {"link to a station without a record", "A B", "A>B B>X", {"B:1:X", "A-B:1:A B-X:1:X"}},
      // C's loss leaves A and Y (Y links to A), D to I, and X: the first two and X are cut
      // off. Lower down the chain the first stations lie outside the subtree below a relay.
      {"a relay's largest part below it",
       "A C D E F G H I X Y",
       "A>C C>D D>E E>F F>G G>H H>I C>X C>Y Y>A",
       {"C:3:A,X,Y D:4:A,C,X,Y E:4:F,G,H,I F:3:G,H,I G:2:H,I H:1:I",
        "C-D:4:A,C,X,Y C-X:1:X D-E:5:E,F,G,H,I E-F:4:F,G,H,I F-G:3:G,H,I G-H:2:H,I H-I:1:I"}},
      // Six stations lead to Z on a cycle of nine: the six are cut off, the first five named.
      {"more cut off than are named",
       "A B C D E F Z P Q R S T U V W",
       "A>B B>C C>D D>E E>F F>Z Z>P P>Q Q>R R>S S>T T>U U>V V>W W>Z",
       {"B:1:A C:2:A,B D:3:A,B,C E:4:A,B,C,D F:5:A,B,C,D,E Z:6:A,B,C,D,E",
        "A-B:1:A B-C:2:A,B C-D:3:A,B,C D-E:4:A,B,C,D E-F:5:A,B,C,D,E F-Z:6:A,B,C,D,E"}},
  };
  for (int threads : {0, 3}) {
    SCOPED_TRACE(threads);
    WorkerPool pool(threads);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      TestNetwork network;
      MakeNetwork(network, c.records, c.links);
      const Described d = Describe(network.Get(), pool);
      EXPECT_EQ(d.relays, c.expected.relays);
      EXPECT_EQ(d.links, c.expected.links);
    }
  }
}

// Of each station, its neighbours with the pairs that join them.
using Neighbours = std::vector<std::vector<std::pair<uint32_t, uint32_t>>>;

Neighbours NeighboursOf(uint32_t n, const std::vector<LinkPair>& pairs) {
  Neighbours next(n);
  for (uint32_t k = 0; k < pairs.size(); ++k) {
    next[pairs[k].a].push_back({pairs[k].b, k});
    next[pairs[k].b].push_back({pairs[k].a, k});
  }
  return next;
}

// The group of each station when the network has lost station lost_station and pair
// lost_pair (kNoStation and UINT32_MAX for none): groups numbered in the order of their first
// stations.
std::vector<uint32_t> Groups(const Neighbours& next, uint32_t lost_station, uint32_t lost_pair) {
  const uint32_t n = static_cast<uint32_t>(next.size());
  std::vector<uint32_t> group(n, UINT32_MAX);
  uint32_t groups = 0;
  std::vector<uint32_t> todo;
  for (uint32_t s = 0; s < n; ++s) {
    if (group[s] != UINT32_MAX || s == lost_station) continue;
    todo = {s};
    group[s] = groups;
    while (!todo.empty()) {
      const uint32_t v = todo.back();
      todo.pop_back();
      for (const auto& [w, pair] : next[v]) {
        if (pair == lost_pair || w == lost_station) continue;
        if (group[w] == UINT32_MAX) group[w] = groups, todo.push_back(w);
      }
    }
    ++groups;
  }
  return group;
}

// What the loss cuts off of the island of station from, found by walking the network without
// it: every part of the island but the largest, of parts as large the one with the first
// station staying.
std::vector<uint32_t> CutOffByWalking(const Neighbours& next, const std::vector<uint32_t>& island,
                                      uint32_t lost_station, uint32_t lost_pair, uint32_t from) {
  const uint32_t n = static_cast<uint32_t>(next.size());
  const std::vector<uint32_t> part = Groups(next, lost_station, lost_pair);
  std::vector<uint32_t> size(n + 1, 0);
  for (uint32_t s = 0; s < n; ++s) {
    if (island[s] == island[from] && s != lost_station) ++size[part[s]];
  }
  // Groups are numbered in the order of their first stations: the first largest stays.
  const auto stays = std::max_element(size.begin(), size.end()) - size.begin();
  std::vector<uint32_t> cut_off;
  for (uint32_t s = 0; s < n; ++s) {
    if (island[s] == island[from] && s != lost_station && part[s] != stays) cut_off.push_back(s);
  }
  return cut_off;
}

// On random networks every relay and link the search and its parallel form find cuts off
// what walking the network without it finds. Past seed 40 the networks are chains through
// every station in a random order, with a few more links, of one station more than four or eight
// of the parallel form's spans of 256 preorder numbers.
TEST(FindCutOffs, SameAsWalkingTheNetworkWithoutThem) {
  for (uint32_t seed = 1; seed <= 56; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const bool chain = seed > 40;
    const uint32_t n = chain ? 256 * (4 + 4 * (seed % 2)) + 1 : 5 + random() % 40;
    TestNetwork network;
    for (uint32_t k = 0; k < n; ++k) network.Add(TextView(std::to_string(100 + k)), k + 1);
    if (chain) {
      std::vector<uint32_t> order(n);
      std::iota(order.begin(), order.end(), 0);
      std::shuffle(order.begin(), order.end(), random);
      for (uint32_t k = 1; k < n; ++k) network.Link(order[k - 1], order[k], ' ');
    }
    const uint32_t links = chain ? random() % 8 : random() % (n * 3 / 2);
    for (uint32_t k = 0; k < links; ++k) network.Link(random() % n, random() % n, ' ');
    const std::vector<LinkPair> pairs = LinkPairs(network.Get(), NoWorkers());
    const Neighbours next = NeighboursOf(n, pairs);
    const std::vector<uint32_t> island = Groups(next, kNoStation, UINT32_MAX);
    for (int threads : {0, 3}) {
      SCOPED_TRACE(threads);
      WorkerPool pool(threads);
      const NetworkShape shape = AnalyseNetwork(n, pairs, pool);
      const auto check = [&](const FirstStations& c, uint32_t station, uint32_t pair,
                             uint32_t from) {
        const std::vector<uint32_t> expected = CutOffByWalking(next, island, station, pair, from);
        ASSERT_EQ(c.count, expected.size());
        ASSERT_EQ(c.named, std::min<size_t>(expected.size(), kMostNamed));
        for (uint32_t k = 0; k < c.named; ++k) ASSERT_EQ(c.first[k], expected[k]);
      };
      for (const CutStation& cut : shape.cuts) {
        check(cut.cut_off, cut.station, UINT32_MAX, cut.station);
      }
      for (const Bridge& b : shape.bridges) {
        check(b.cut_off, kNoStation, b.pair, pairs[b.pair].a);
        EXPECT_EQ(b.cut_off.count, std::min(b.size_a, b.size_b));
      }
    }
  }
}

}  // namespace
}  // namespace zorcheck
