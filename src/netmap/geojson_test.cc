/*
 * Checks the number formatting and the GeoJSON writer on networks built in memory, whose output a
 * string sink catches. Small cases fix the exact text of single values, and a long chain counts
 * features across the borders of pieces. The last test takes the text made without workers as its
 * reference and compares the output of worker pools with it byte by byte, so it shows that threads
 * change nothing, not that the reference itself is right.
 */
#include "netmap/geojson.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/string_sink.h"
#include "netmap/test_network.h"

namespace zorcheck {
namespace {

// A network of count stations linked at random; every unplaced-th station has no locator
// and every unrecorded-th no record of its own.
void Fill(TestNetwork& t, uint32_t count, uint32_t unplaced, uint32_t unrecorded, uint32_t links) {
  // Seeded with the count, and used through plain remainders instead of the library's
  // distributions, whose results differ between implementations, so that a case gets the same
  // network on each run.
  std::mt19937 random(count);
  for (uint32_t k = 0; k < count; ++k) {
    std::string call = "S";
    call += std::to_string(k);
    t.Add(TextView(call), k % unrecorded == 0 ? 0 : k + 2);
    Station& s = t.At(k);
    if (k % unplaced != 0) {
      // The elements of a braced list are evaluated from left to right, so the draws keep their
      // order; the 0 ends the string.
      const char locator[] = {char('A' + random() % 18), char('A' + random() % 18),
                              char('0' + random() % 10), char('0' + random() % 10), 0};
      s.Fields.Locator = TextView(locator);
    }
    s.Fields.Frequency = static_cast<int32_t>(random() % 500000);
    s.Fields.HasFrequency = k % 5 != 0;
    // The cast comes before the subtraction: random() is unsigned, and 0 - 1 would wrap around
    // there. The results are -1, 0 and 1.
    s.Fields.FrequencyRounding = static_cast<int8_t>(random() % 3) - 1;
    s.Fields.Radius = static_cast<int16_t>(random() % 100);
    s.Fields.HasRadius = k % 3 != 0;
    s.Fields.StationType = static_cast<uint8_t>(1 + random() % 4);
    // Every seventh comment has quotes, which JSON must escape, and a byte beyond ASCII, whose
    // reading depends on the encoding.
    std::string comment = k % 7 == 0 ? "caf\x82 \"<&>\"" : "relay ";
    if (k % 7 != 0) comment += std::to_string(k);
    t.SetComment(k, TextView(comment));
  }
  // Runs after the stations are added, since links go by station number. The test of count keeps
  // the remainder below from dividing by 0; a link may repeat or lead back to its own station.
  for (uint32_t k = 0; k < links && count > 1; ++k) {
    const uint32_t from = random() % count, to = random() % count;
    t.Link(from, to, kLinkTypeChars[random() % kLinkTypeChars.size()]);
  }
}

// Holds only a reference, so pairs must outlive the returned function.
PairsWhenNeeded WhenNeeded(const std::vector<LinkPair>& pairs) {
  return [&pairs]() -> const std::vector<LinkPair>& { return pairs; };
}

// The text made on the calling thread alone, which the other tests search or compare with. The
// flush must come before the sink's text is read.
std::string Plain(const Network& network, const std::vector<LinkPair>& pairs,
                  TextEncoding encoding) {
  StringSink sink;
  Output out(&sink);
  WriteGeoJson(out, network, WhenNeeded(pairs), encoding, NoWorkers(), 0);
  out.Flush();
  return sink.text;
}

TEST(AppendFixed, AllDecimalsAndTheSign) {
  struct Case {
    int64_t units;
    int decimals;
    const char* expected;
  };
  // -5 with one decimal needs a 0 put before the point. INT64_MIN has no positive counterpart in
  // its type, so it comes out right only because the magnitude is taken unsigned.
  const Case cases[] = {
      {0, 6, "0.000000"},
      {1, 6, "0.000001"},
      {-1, 6, "-0.000001"},
      {-179958333, 6, "-179.958333"},
      {144800, 3, "144.800"},
      {-5, 1, "-0.5"},
      {7, 0, "7"},
      {INT64_MIN, 3, "-9223372036854775.808"},
      {INT64_MAX, 0, "9223372036854775807"},
  };
  for (const Case& c : cases) {
    // The leading x shows that the number is appended and what was there stays.
    std::string out = "x";
    AppendFixed(out, c.units, c.decimals);
    EXPECT_EQ(out, std::string("x") + c.expected) << c.units << " " << c.decimals;
  }
}

// The frequency and radius of a record as written: the frequency rounded to thousandths
// where its truncation was stored, the radius's high bits with the low ones, null for a
// blank field.
TEST(WriteGeoJson, FrequencyAndRadiusAsWritten) {
  struct Case {
    StationFields fields;
    const char* expected;
  };
  const auto fields = [](bool has_frequency, int32_t frequency, int rounding, bool has_radius,
                         int16_t radius, int16_t high) {
    StationFields f;
    f.HasFrequency = has_frequency;
    f.Frequency = frequency;
    f.FrequencyRounding = static_cast<int8_t>(rounding);
    f.HasRadius = has_radius;
    f.Radius = radius;
    f.RadiusHigh = high;
    return f;
  };
  // The rounding is added to the stored thousandths: 519924 + 1 gives 519.925, and INT32_MAX + 1
  // needs more than 32 bits. The radius is high * 65536 plus the low half read as unsigned: 1 and
  // 4464 give 70000, -1 and -25 give -65536 + 65511 = -25.
  const Case cases[] = {
      {fields(true, 519924, 1, true, 25, 0), "\"frequency_mhz\":519.925,\"radius\":25"},
      {fields(true, 144800, 0, true, -25, -1), "\"frequency_mhz\":144.800,\"radius\":-25"},
      {fields(false, 0, 0, true, 0, 0), "\"frequency_mhz\":null,\"radius\":0"},
      {fields(true, 0, 0, false, 0, 0), "\"frequency_mhz\":0.000,\"radius\":null"},
      {fields(true, 0, -1, true, 4464, 1), "\"frequency_mhz\":-0.001,\"radius\":70000"},
      {fields(true, INT32_MAX, 1, true, 0, -32768),
       "\"frequency_mhz\":2147483.648,\"radius\":-2147483648"},
      {fields(true, INT32_MIN, -1, true, -1, 32767),
       "\"frequency_mhz\":-2147483.649,\"radius\":2147483647"},
  };
  for (const Case& c : cases) {
    TestNetwork t;
    t.Add("AAA1", 1);
    t.At(0).Fields = c.fields;
    // Set after the fields are replaced as a whole, which would wipe it out; a station without a
    // place gets no feature to look at.
    t.At(0).Fields.Locator = TextView("JN58TD");
    const Network network = t.Get();
    const std::string text = Plain(network, LinkPairs(network, NoWorkers()), TextEncoding::kUtf8);
    EXPECT_NE(text.find(std::string(",\"type\":0,") + c.expected + ",\"comment\":\"\"}"),
              std::string::npos)
        << c.expected << "\n"
        << text;
  }
}

// A Point for every placed station and a LineString for every pair, however the stations
// fall into slices: a chain of placed stations one past a slice.
TEST(WriteGeoJson, EveryStationAndPairOnce) {
  // At 2048 stations a piece this makes five pieces, the last with a single station; the 8192
  // pairs fall into two, of 6144 and 2048.
  constexpr uint32_t n = 8193;
  TestNetwork t;
  for (uint32_t k = 0; k < n; ++k) {
    std::string call(1, 'S');
    call += std::to_string(k);
    t.Add(TextView(call), k + 1);
    t.At(k).Fields.Locator = TextView("JN58TD");
    if (k > 0) t.Link(k - 1, k, ' ');
  }
  const Network network = t.Get();
  const std::vector<LinkPair> pairs = LinkPairs(network, NoWorkers());
  const auto count = [](const std::string& text, const std::string& word) {
    size_t found = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
      ++found;
    }
    return found;
  };
  const std::string plain = Plain(network, pairs, TextEncoding::kUtf8);
  EXPECT_EQ(count(plain, "\"Point\""), n);
  EXPECT_EQ(count(plain, "\"LineString\""), n - 1);
  // The last station, alone in its piece.
  EXPECT_EQ(count(plain, "\"callsign\":\"S8192\""), 1u);
}

// Networks of several pieces each, and of none, give the same bytes on any number of workers
// as made one piece after the other.
TEST(WriteGeoJson, SameBytesOnAnyNumberOfWorkers) {
  struct Case {
    const char* name;
    uint32_t count, unplaced, unrecorded, links;
  };
  // With unplaced at 1, Fill gives no station a locator. The test then places the last 7500 of
  // 30000, from number 22500 on, so the first ten pieces (up to 20479) are empty and the comma to
  // drop is that of the eleventh.
  const Case cases[] = {
      {"empty", 0, 5, 9, 0},
      {"small", 40, 5, 9, 60},
      {"many pieces", 70000, 11, 13, 90000},
      {"first pieces without a placed station", 30000, 1, 1, 40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestNetwork t;
    Fill(t, c.count, c.unplaced, c.unrecorded, c.links);
    if (c.unplaced == 1) {
      // Only the last stations are placed, at the same spot.
      for (uint32_t k = c.count - c.count / 4; k < c.count; ++k) {
        t.At(k).Fields.Locator = TextView("JN58TD");
        // Fill left these without a record too, as unrecorded is 1; they get the line numbers it
        // gives recorded stations.
        t.At(k).EntryLine = k + 2;
      }
    }
    const Network network = t.Get();
    const std::vector<LinkPair> pairs = LinkPairs(network, NoWorkers());
    for (TextEncoding encoding : {TextEncoding::kUtf8, TextEncoding::kCodePage437}) {
      const std::string plain = Plain(network, pairs, encoding);
      // Searching backwards from 0 can match only at the very start. A wrong reference ends the
      // test here, before anything is compared with it.
      ASSERT_EQ(plain.rfind("{\"type\":\"FeatureCollection\",", 0), 0u);
      // Pools larger than the number of makers are among them, since the writer may use only part
      // of a pool.
      for (const auto& [threads, makers] : {std::pair{1, 1}, {3, 1}, {8, 8}, {8, 3}}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, " << makers << " makers");
        WorkerPool pool(threads);
        StringSink sink;
        Output out(&sink);
        WriteGeoJson(out, network, WhenNeeded(pairs), encoding, pool, makers);
        out.Flush();
        // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not the whole
        // texts.
        EXPECT_TRUE(sink.text == plain) << sink.text.size() << " bytes, not " << plain.size();
      }
    }
  }
}

}  // namespace
}  // namespace zorcheck
