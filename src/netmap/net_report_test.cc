#include "netmap/net_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netmap/analysis.h"
#include "netmap/cut_off.h"
#include "netmap/test_network.h"

namespace zorcheck {
namespace {

std::string Report(const Network& network) {
  const std::vector<LinkPair> pairs = LinkPairs(network);
  const NetworkShape shape = AnalyseNetwork(network.StationCount(), pairs);
  return NetworkReport(network, pairs, shape, FindCutOffs(network.StationCount(), pairs),
                       TextEncoding::kCodePage437);
}

}  // namespace
}  // namespace zorcheck
