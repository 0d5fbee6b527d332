#include "netmap/net_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "netmap/analysis.h"
#include "netmap/test_network.h"
#include "parallel/worker_pool.h"

namespace zorcheck {
namespace {

// The pieces of a report joined.
std::string Joined(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  return text;
}

// Where two reports part: the line of each at the first difference, or how their pieces
// differ; empty where they are the same.
std::string Difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const std::string x = Joined(a), y = Joined(b);
  const size_t at = std::ranges::mismatch(x, y).in1 - x.begin();
  const auto line = [&](const std::string& text) {
    const size_t begin = text.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = begin == std::string::npos || at == 0 ? 0 : begin + 1;
    return text.substr(from, text.find('\r', from) - from);
  };
  if (at < std::max(x.size(), y.size())) {
    return std::string("\"").append(line(x)).append("\" against \"").append(line(y)).append("\"");
  }
  if (a != b) return std::to_string(a.size()) + " pieces against " + std::to_string(b.size());
  return "";
}

std::string Report(const Network& network) {
  const std::vector<LinkPair> pairs = LinkPairs(network, NoWorkers());
  WorkerPool none(0);
  return Joined(NetworkReport(network, pairs, AnalyseNetwork(network.StationCount(), pairs, none),
                              TextEncoding::kCodePage437, NoWorkers()));
}

// The lines of a report from the one that begins with from to the one before that which
// begins with to, each ended with "|" instead of CR LF.
std::string Lines(const std::string& report, const std::string& from, const std::string& to) {
  const size_t begin = report.find("\r\n" + from) + 2, end = report.find("\r\n" + to, begin);
  std::string lines;
  for (size_t at = begin; at < end + 2; ++at) {
    if (report[at] != '\r') lines += report[at] == '\n' ? '|' : report[at];
  }
  return lines;
}

// The lists of the report on small networks: the longest link, the one-way links and
// mismatched pairs, the islands named by their first stations, each relay and link whose loss
// splits an island with what it cuts off, a link's length only where both its ends are placed.
TEST(NetworkReport, ListsOfSmallNetworks) {
  struct Fault {
    FaultKind kind;
    const char* from;
    const char* to;
  };
  struct Case {
    const char* name;
    const char* records;
    const char* links;
    std::vector<std::pair<const char*, const char*>> locators;
    std::vector<Fault> faults;
    const char* expected;  // from "Longest link" to before "Stations not placed"
  };
  // A link's length is the nearest whole km: JN58AA to JN58HD is 45.507 km, to JN58LD
  // 69.497 km, JN58TD to JN58TE 4.633 km, AA00 to RR99 19903.909 km.
  const Case cases[] = {
      {"chain",
       "A B C D",
       "A>B B>A B>C C>B C>D D>C",
       {{"A", "JN58AA"}, {"B", "JN58HD"}, {"C", "JN58AA"}, {"D", "JN58LD"}},
       {},
       "Longest link, 69 km: C - D|One-way links: 0|Mismatched pairs: 0|Islands: 1|"
       "  4 stations: A, B, C and D|Relays whose loss splits an island: 2|"
       "  B: parts of 2, 1; cuts off 1 station: A|  C: parts of 2, 1; cuts off 1 station: D|"
       "Links whose loss splits an island: 3|  A - B, 46 km: cuts off 1 station: A|"
       "  B - C, 46 km: cuts off 2 stations: C and D|  C - D, 69 km: cuts off 1 station: D|"},
      {"star",
       "H A B C D E F",
       "H>A A>H H>B B>H H>C C>H H>D D>H H>E E>H H>F F>H",
       {},
       {},
       "Longest link: none between placed stations|One-way links: 0|Mismatched pairs: 0|"
       "Islands: 1|  7 stations: A, B, C, D, E and 2 more|"
       "Relays whose loss splits an island: 1|"
       "  H: parts of 1, 1, 1, 1, 1, 1; cuts off 5 stations: B, C, D, E and F|"
       "Links whose loss splits an island: 6|  A - H: cuts off 1 station: A|"
       "  B - H: cuts off 1 station: B|  C - H: cuts off 1 station: C|"
       "  D - H: cuts off 1 station: D|  E - H: cuts off 1 station: E|"
       "  F - H: cuts off 1 station: F|"},
      {"cycle",
       "A B C",
       "A>B B>A B>C C>B C>A A>C",
       {{"A", "JN58"}, {"B", "JN58"}, {"C", "JN58"}},
       {},
       "Longest links, 0 km: A - B, A - C and B - C|One-way links: 0|Mismatched pairs: 0|"
       "Islands: 1|  3 stations: A, B and C|Relays whose loss splits an island: 0|"
       "Links whose loss splits an island: 0|"},
      {"two islands",
       "A B C D E",
       "A>B B>A C>D D>C D>E E>D",
       {{"A", "IO91WM"}, {"B", "JN58TD"}, {"D", "JN58AA"}, {"E", "JN58HD"}},
       {},
       "Longest link, 921 km: A - B|One-way links: 0|Mismatched pairs: 0|Islands: 2|"
       "  3 stations: C, D and E|  2 stations: A and B|Relays whose loss splits an island: 1|"
       "  D: parts of 1, 1; cuts off 1 station: E|Links whose loss splits an island: 3|"
       "  A - B, 921 km: cuts off 1 station: B|  C - D: cuts off 1 station: C|"
       "  D - E, 46 km: cuts off 1 station: E|"},
      {"one-way",
       "A B C",
       "A>B! B>C C>B",
       {{"A", "JN58TD"}, {"B", "JN58TE"}},
       {{FaultKind::kOneWay, "A", "B"}},
       "Longest link, 5 km: A - B|One-way links: 1|  A -> B, mark !, not linked back, 5 km|"
       "Mismatched pairs: 0|Islands: 1|  3 stations: A, B and C|"
       "Relays whose loss splits an island: 1|  B: parts of 1, 1; cuts off 1 station: C|"
       "Links whose loss splits an island: 2|  A - B, 5 km: cuts off 1 station: A|"
       "  B - C: cuts off 1 station: C|"},
      {"mismatched marks",
       "A B",
       "A>B B>A#",
       {{"A", "AA00"}, {"B", "RR99"}},
       {{FaultKind::kWrongType, "A", "B"}, {FaultKind::kWrongType, "B", "A"}},
       "Longest link, 19904 km: A - B|One-way links: 0|Mismatched pairs: 1|"
       "  A -> B no mark, B -> A mark #, 19904 km|Islands: 1|  2 stations: A and B|"
       "Relays whose loss splits an island: 0|Links whose loss splits an island: 1|"
       "  A - B, 19904 km: cuts off 1 station: B|"},
      {"unplaced end",
       "A B C",
       "A>B B>A B>C C>B",
       {{"A", "JN58"}, {"B", "JN5"}, {"C", "JN58"}},
       {},
       "Longest link: none between placed stations|One-way links: 0|Mismatched pairs: 0|"
       "Islands: 1|  3 stations: A, B and C|Relays whose loss splits an island: 1|"
       "  B: parts of 1, 1; cuts off 1 station: C|Links whose loss splits an island: 2|"
       "  A - B: cuts off 1 station: A|  B - C: cuts off 1 station: C|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestNetwork test;
    MakeNetwork(test, c.records, c.links);
    const Network plain = test.Get();
    const auto number = [&](const char* call) {
      uint32_t s = 0;
      while (plain.At(s).Call.View() != TextView(call)) ++s;
      return s;  // added in callsign order: the test's number is the network's
    };
    for (const auto& [call, locator] : c.locators) {
      test.At(number(call)).Fields.Locator = TextView(locator);
    }
    for (const Fault& f : c.faults) test.AddFault(f.kind, number(f.from), number(f.to));
    EXPECT_EQ(Lines(Report(test.Get()), "Longest link", "Stations not placed"), c.expected);
  }
}

TEST(NetworkReport, Text) {
  TestNetwork test;
  MakeNetwork(test, "A B C D E", "A>B B>A B>C C>B C>D D>C E>C C>X");
  test.At(0).Fields.Locator = TextView("JN58TD");
  test.At(1).Fields.Locator = TextView("jn58");
  test.At(2).Fields.Locator = TextView("JN5\x81");
  test.At(3).Fields.Locator = TextView("JN58TD37");
  test.AddFault(FaultKind::kOneWay, 2, 5);
  test.AddFault(FaultKind::kOneWay, 4, 2);
  test.AddFault(FaultKind::kNoRecord, 5, 5);
  EXPECT_EQ(Report(test.Get()),
            "Network report\r\n"
            "Stations: 5 with a record, 1 without\r\n"
            "Links: 8 in the link lists, 5 linked pairs, 3 answered\r\n"
            "Longest link, 61 km: A - B\r\n"
            "One-way links: 1\r\n"
            "  E -> C, no mark, not linked back\r\n"
            "Mismatched pairs: 0\r\n"
            "Islands: 1\r\n"
            "  6 stations: A, B, C, D, E and 1 more\r\n"
            "Relays whose loss splits an island: 2\r\n"
            "  B: parts of 4, 1; cuts off 1 station: A\r\n"
            "  C: parts of 2, 1, 1, 1; cuts off 3 stations: D, E and X\r\n"
            "Links whose loss splits an island: 5\r\n"
            "  A - B, 61 km: cuts off 1 station: A\r\n"
            "  B - C: cuts off 2 stations: A and B\r\n"
            "  C - D: cuts off 1 station: D\r\n"
            "  C - E: cuts off 1 station: E\r\n"
            "  C - X: cuts off 1 station: X\r\n"
            "Stations not placed: 2\r\n"
            "  C (line 3): locator JN5\xC3\xBC\r\n"
            "  E (line 5): no locator\r\n"
            "Stations without a record: 1\r\n"
            "  X\r\n");
}

// A chain of 40 one-way links between stations numbered against callsign order, an island of
// two and a lone station, all in one place: the islands come largest first, the long lists
// in callsign order, each link named from its end first in that order; long lists of faults,
// of the longest links and of the stations cut off end in "and N more".
TEST(NetworkReport, LongListsInCallsignOrder) {
  constexpr int n = 40;
  TestNetwork test;
  const auto call = [](int k) { return std::string("S").append(std::to_string(10 + k)); };
  for (int k = n - 1; k >= 0; --k) test.Add(TextView(call(k)), n - k);  // station n - 1 - k
  for (int k = 0; k + 1 < n; ++k) {
    test.Link(n - 1 - k, n - 2 - k, ' ');
    test.AddFault(FaultKind::kOneWay, n - 1 - k, n - 2 - k);
  }
  const uint32_t s06 = test.Add("S06", n + 1), s05 = test.Add("S05", n + 2);
  test.Link(s06, s05, ' ');
  test.Add("S00", n + 3);
  for (uint32_t s = 0; s < n + 3; ++s) test.At(s).Fields.Locator = TextView("JN58");
  // The stations call(first) on, count of them.
  const auto names = [&](int first, int count) {
    std::string text;
    for (int k = 0; k < std::min(count, 5); ++k) {
      if (k > 0) text += k + 1 == count ? " and " : ", ";
      text += call(first + k);
    }
    if (count > 5) text += " and " + std::to_string(count - 5) + " more";
    return text;
  };
  const auto stations = [](int count) {
    return std::to_string(count) + (count == 1 ? " station" : " stations");
  };
  std::string expected =
      "Network report\r\n"
      "Stations: 43 with a record, 0 without\r\n"
      "Links: 40 in the link lists, 40 linked pairs, 0 answered\r\n"
      "Longest links, 0 km: S05 - S06, S10 - S11, S11 - S12, S12 - S13, S13 - S14 and 35 more\r\n"
      "One-way links: 39\r\n";
  for (int k = 0; k < 20; ++k) {
    expected += "  " + call(k) + " -> " + call(k + 1) + ", no mark, not linked back, 0 km\r\n";
  }
  expected +=
      "  and 19 more\r\n"
      "Mismatched pairs: 0\r\n"
      "Islands: 3\r\n"
      "  40 stations: S10, S11, S12, S13, S14 and 35 more\r\n"
      "  2 stations: S05 and S06\r\n"
      "  1 station: S00\r\n"
      "Relays whose loss splits an island: 38\r\n";
  // Station k leaves k stations on the side of the first callsign, n - 1 - k on the other.
  for (int k = 1; k + 1 < n; ++k) {
    const int before = k, after = n - 1 - k;
    expected += "  " + call(k) + ": parts of " + std::to_string(std::max(before, after)) + ", " +
                std::to_string(std::min(before, after)) + "; cuts off " +
                stations(std::min(before, after)) + ": " +
                (before < after ? names(0, before) : names(k + 1, after)) + "\r\n";
  }
  expected +=
      "Links whose loss splits an island: 40\r\n"
      "  S05 - S06, 0 km: cuts off 1 station: S06\r\n";
  // The link of k and k + 1 leaves k + 1 stations on the side of the first callsign.
  for (int k = 0; k + 1 < n; ++k) {
    const int before = k + 1, after = n - 1 - k;
    expected += "  " + call(k) + " - " + call(k + 1) + ", 0 km: cuts off " +
                stations(std::min(before, after)) + ": " +
                (before < after ? names(0, before) : names(k + 1, after)) + "\r\n";
  }
  expected +=
      "Stations not placed: 0\r\n"
      "Stations without a record: 0\r\n";
  EXPECT_EQ(Report(test.Get()), expected);
}

// A relay of many parts and a long list of stations not placed: lines longer than any buffer
// are written whole and in order.
TEST(NetworkReport, LongLines) {
  constexpr int n = 150;
  TestNetwork test;
  const uint32_t hub = test.Add("H", 1);
  std::string parts = "  H: parts of 1", names = "";
  for (int k = 0; k < n; ++k) {
    const std::string call = std::string("S").append(std::to_string(1000 + k));
    const uint32_t s = test.Add(TextView(call), k + 2);
    test.Link(hub, s, ' ');
    test.Link(s, hub, ' ');
    if (k > 0) parts.append(", 1");
    if (k > 0 && k < 6) names.append(k == 1 ? "" : ", ").append(call);
  }
  const std::string report = Report(test.Get());
  EXPECT_EQ(Lines(report, "Relays", "Links"), "Relays whose loss splits an island: 1|" + parts +
                                                  "; cuts off " + std::to_string(n - 1) +
                                                  " stations: " + names + " and " +
                                                  std::to_string(n - 6) + " more|");
}

// A report whose lists run over many pieces is handed over whole and in order, piece after
// piece, on any number of workers: every relay, link and station once, in callsign order.
TEST(NetworkReport, ListsOfManyPiecesHandedOverInOrder) {
  // A chain, every fourth station without a record and every third not placed.
  constexpr uint32_t n = 20000;
  TestNetwork test;
  for (uint32_t k = 0; k < n; ++k) {
    const std::string call = std::string("S").append(std::to_string(100000 + k));
    test.Add(TextView(call), k % 4 == 3 ? 0 : k + 1);
    test.At(k).Fields.Locator = TextView(k % 3 == 0 ? "" : "JN58");
    if (k > 0) test.Link(k - 1, k, ' ');
  }
  const Network network = test.Get();
  const std::vector<LinkPair> pairs = LinkPairs(network, NoWorkers());
  const NetworkShape shape = AnalyseNetwork(n, pairs, NoWorkers());
  const std::vector<std::string> pieces =
      NetworkReport(network, pairs, shape, TextEncoding::kUtf8, NoWorkers());
  const std::string whole = Joined(pieces);
  // The lines between two headings: as many as expected, each naming a station after the last.
  const auto expect_in_order = [&](const std::string& from, const std::string& to, size_t count) {
    SCOPED_TRACE(from);
    const std::string lines = Lines(whole, from, to);
    size_t found = 0;
    std::string last;
    for (size_t at = lines.find("|  "); at != std::string::npos; at = lines.find("|  ", at + 1)) {
      const std::string call = lines.substr(at + 3, 7);
      EXPECT_LT(last, call);
      last = call;
      ++found;
    }
    EXPECT_EQ(found, count);
  };
  expect_in_order("Relays", "Links", n - 2);
  expect_in_order("Links whose", "Stations not placed", n - 1);
  expect_in_order("Stations not placed", "Stations without", (n / 3 + 1) - (n / 12 + 1));
  for (int threads : {0, 1, 3, 8}) {
    SCOPED_TRACE(threads);
    WorkerPool pool(threads);
    std::vector<std::string> handed;
    WriteNetworkReport(network, pairs, shape, TextEncoding::kUtf8, pool, [&](TextView piece) {
      EXPECT_FALSE(piece.empty());
      handed.emplace_back(piece);
    });
    EXPECT_GT(handed.size(), 10u);
    EXPECT_EQ(Difference(handed, pieces), "");
    const std::vector<std::string> whole_pieces =
        NetworkReport(network, pairs, shape, TextEncoding::kUtf8, pool);
    EXPECT_EQ(Difference(whole_pieces, pieces), "");
    // Each piece kept whole takes no more memory than its text (or an empty string).
    for (const std::string& piece : whole_pieces) {
      EXPECT_LE(piece.capacity(), std::max(piece.size(), std::string().capacity()));
    }
  }
}

// Islands of many sizes, some of a thousand stations and more, some of the same size, the
// stations of some strewn over the callsign order, of others in runs of callsigns, which the
// parts of the stations cut anywhere: on any number of workers the report lists them largest
// first, those of a size by their first callsigns, each with its first five stations, and
// every list as without workers.
TEST(NetworkReport, IslandsOfManySizesAsWithoutWorkers) {
  std::vector<uint32_t> sizes = {1500, 2100, 1024, 1500, 1023, 1025, 3};
  for (uint32_t k = 0; k < 1000; ++k) sizes.push_back(1 + k % 6);
  const uint32_t strewn = static_cast<uint32_t>(sizes.size());
  for (uint32_t k = 0; k < 2000; ++k) sizes.push_back(5 + k % 8);
  uint64_t random = 1;
  const auto next = [&](uint64_t below) {
    random = random * 6364136223846793005u + 1442695040888963407u;
    return (random >> 33) % below;
  };
  // Of each station in callsign order, its island.
  std::vector<uint32_t> island;
  for (uint32_t i = 0; i < strewn; ++i) {
    for (uint32_t k = 0; k < sizes[i]; ++k) {
      island.insert(island.begin() + static_cast<ptrdiff_t>(next(island.size() + 1)), i);
    }
  }
  for (uint32_t i = strewn; i < sizes.size(); ++i) {
    island.insert(island.begin() + static_cast<ptrdiff_t>(next(island.size() + 1)), sizes[i], i);
  }
  const uint32_t n = static_cast<uint32_t>(island.size());
  const auto call = [](uint32_t s) { return std::string("S").append(std::to_string(100000 + s)); };
  TestNetwork test;
  std::vector<uint32_t> last(sizes.size(), UINT32_MAX);  // of each island, its last station
  for (uint32_t s = 0; s < n; ++s) {
    test.Add(TextView(call(s)), s + 1);
    const uint32_t i = island[s];
    if (last[i] != UINT32_MAX) {
      test.Link(last[i], s, ' ');
      test.Link(s, last[i], ' ');
    }
    last[i] = s;
  }
  const Network network = test.Get();
  const std::vector<LinkPair> pairs = LinkPairs(network, NoWorkers());
  const NetworkShape shape = AnalyseNetwork(n, pairs, NoWorkers());
  const std::vector<std::string> plain =
      NetworkReport(network, pairs, shape, TextEncoding::kUtf8, NoWorkers());
  // The line of island i.
  const auto line = [&](uint32_t i) {
    std::string text = "  ";
    text.append(std::to_string(sizes[i])).append(" stations: ");
    uint32_t named = 0;
    for (uint32_t s = 0; s < n && named < std::min(sizes[i], 5u); ++s) {
      if (island[s] != i) continue;
      if (named++ > 0) text.append(named == sizes[i] ? " and " : ", ");
      text.append(call(s));
    }
    if (sizes[i] > 5) text.append(" and ").append(std::to_string(sizes[i] - 5)).append(" more");
    return text.append("|");
  };
  const std::string islands = Lines(Joined(plain), "Islands", "Relays");
  const bool first_1500 = std::ranges::find(island, 0u) < std::ranges::find(island, 3u);
  EXPECT_EQ(islands.substr(0, islands.find("  1023 stations")),
            "Islands: " + std::to_string(sizes.size()) + "|" + line(1) + line(first_1500 ? 0 : 3) +
                line(first_1500 ? 3 : 0) + line(5) + line(2));
  EXPECT_NE(islands.find(line(4) + "  12 stations: "), std::string::npos);
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(threads);
    WorkerPool pool(threads);
    EXPECT_EQ(Difference(NetworkReport(network, pairs, shape, TextEncoding::kUtf8, pool), plain),
              "");
  }
}

}  // namespace
}  // namespace zorcheck
