#include "netmap/net_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netmap/analysis.h"
#include "netmap/test_network.h"

namespace zorcheck {
namespace {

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
  const auto call = [](int k) { return std::string("S").append(std::to_string(10 + k)); };
  for (int k = n - 1; k >= 0; --k) test.Add(TextView(call(k)), n - k);  // station n - 1 - k
  for (int k = 0; k + 1 < n; ++k) test.Link(n - 1 - k, n - 2 - k, ' ');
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
  for (int k = 1; k + 1 < n; ++k) {
    expected += "  " + call(k) + ": parts of " + std::to_string(std::max(k, n - 1 - k)) + ", " +
                std::to_string(std::min(k, n - 1 - k)) + " stations\r\n";
  }
  expected +=
      "Links whose loss splits an island: 40\r\n"
      "  S05 - S06: parts of 1, 1 stations\r\n";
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
