/*
 * Checks the recognition of a marked file from both ends: hand-made starts of files pin down the
 * reach and the exact spelling, then real output of the two writers is fed back to the same check.
 * The second test fails if a writer's text before its mark grows past the reach.
 */
#include "netmap/generator_mark.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/string_sink.h"
#include "netmap/geojson.h"
#include "netmap/map_page.h"
#include "netmap/test_network.h"

namespace zorcheck {
namespace {

TEST(GeneratorMark, WithinTheFirstBytes) {
  const std::string page(kMapPageMark), geojson(kGeoJsonMark);
  struct Case {
    std::string start;
    bool marked;
  } cases[] = {
      {"", false},
      {"<!DOCTYPE html>\n" + page + "\n", true},
      {"{\"type\":\"FeatureCollection\"," + geojson + ",", true},
      // The reach is the first 256 bytes, as the manual says.
      {std::string(256 - page.size(), ' ') + page, true},  // ends at the reach
      {std::string(257 - page.size(), ' ') + page, false},
      {std::string(256, ' ') + geojson, false},
      {"<meta name=\"generator\" content=\"zorcheck 2\">", false},
      {"\"generator\": \"zorcheck\"", false},
      {"a page about zorcheck", false},
  };
  // The page's mark is 42 bytes long: after 214 blanks it fills bytes 214 to 255 and is found,
  // after 215 its last byte is cut off.
  for (const Case& c : cases) EXPECT_EQ(CarriesGeneratorMark(c.start), c.marked) << c.start;
}

// What the writers make carries the mark, so that the next run may replace it.
TEST(GeneratorMark, CarriedByTheMapPageAndTheGeoJson) {
  TestNetwork t;
  t.Add("AAA1", 1);
  const Network network = t.Get();
  const std::vector<LinkPair> pairs = LinkPairs(network, NoWorkers());
  StringSink page_sink, geojson_sink;
  Output page(&page_sink), geojson(&geojson_sink);
  WriteMapPage(page, network, pairs, ReportedFaults(), {"NET.DAT", "", {}, "", "", ""},
               TextEncoding::kUtf8);
  // The lambda names its return type because a deduced one would be a copy, leaving the caller a
  // reference to a temporary.
  WriteGeoJson(
      geojson, network, [&]() -> const std::vector<LinkPair>& { return pairs; },
      TextEncoding::kUtf8, NoWorkers(), 0);
  page.Flush();
  geojson.Flush();
  EXPECT_TRUE(CarriesGeneratorMark(page_sink.text)) << page_sink.text.substr(0, 300);
  EXPECT_TRUE(CarriesGeneratorMark(geojson_sink.text)) << geojson_sink.text.substr(0, 300);
}

}  // namespace
}  // namespace zorcheck
