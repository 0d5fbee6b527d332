/*
 * Checks the counting by grid and the page made from it, using small directories written as one
 * line of text. Stations parses such a line into a sharded directory and remembers the ids in the
 * order of the words, so a test can name a station by its index when it makes a fault. Text
 * flattens a GridCounts into one string, which lets a table of cases state cells and totals
 * together. The page tests run CountByGrid first and pass its result to WriteMapOverview, then
 * look at what reached the StringSink.
 */
#include "netmap/map_overview.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "common/string_sink.h"
#include "netmap/generator_mark.h"
#include "netmap/page_parts.h"

namespace zorcheck {
namespace {

// A directory of stations "CALL@LOCATOR:LINE" (LINE 0: only linked to), in shards as a run
// on several threads keeps them.
class Stations {
 public:
  Stations(const std::string& stations, int shard_bits) : shards_(shard_bits, 64) {
    std::istringstream in(stations);
    std::string word;
    while (in >> word) {
      const size_t at = word.find('@'), colon = word.find(':');
      const Callsign call(TextView(word).substr(0, at));
      // Directory is the type here although the class has a method of that name: name lookup
      // before :: passes over functions.
      const int shard = shards_.ShardOf(Directory::HashOf(call));
      const StationId local = shards_.Shard(shard).FindOrAddStation(call);
      Station& s = shards_.Shard(shard).At(local);
      s.Fields.Locator = TextView(word).substr(at + 1, colon - at - 1);
      s.EntryLine = std::stoll(word.substr(colon + 1));
      // The local id means something only within its shard, so the global one is kept, at the
      // index of the word.
      ids_.push_back(shards_.GlobalId(shard, local));
    }
  }
  const DirectoryShards& Directory() const { return shards_; }
  // A fault of the cross-check about the index-th station.
  LinkFault Fault(size_t index) const {
    // Both ids are the same station, so the fault counts at that station whichever of the two is
    // read.
    return {shards_.At(ids_[index]).Call, ErrorCode::NotInLinklist, ids_[index], ids_[index]};
  }

 private:
  DirectoryShards shards_;
  std::vector<StationId> ids_;
};

// The counts as "NAME:STATIONS:FAULTS ..." and the totals.
std::string Text(const GridCounts& c) {
  std::string text = c.fields ? "fields" : "squares";
  const auto put = [&](TextView label, uint64_t n) {
    text += label;
    text += std::to_string(n);
  };
  for (const GridCell& cell : c.cells) {
    text += ' ';
    text += CellName(cell.cell, c.fields);
    put(":", cell.stations);
    put(":", cell.faults);
  }
  put(" | placed ", c.placed);
  put(", unplaced ", c.unplaced);
  put(", unrecorded ", c.unrecorded);
  put(", faults ", c.faults);
  put(", off the map ", c.faults_off_map);
  return text;
}

TEST(CountByGrid, StationsAndFaultsPerSquareOrField) {
  struct Case {
    const char* name;
    const char* stations;
    std::vector<size_t> faults;  // the stations the cross-check's faults are about
    std::vector<int64_t> lines;  // without the cross-check (empty: with it): the first pass's
                                 // faults' lines
    size_t most_squares;
    const char* counts;
  } cases[] = {
      {"none",
       "",
       {},
       {},
       10,
       "squares | placed 0, unplaced 0, unrecorded 0, faults 0, off the map 0"},
      {"a square's stations, in the order of the names",
       "B@JO40AB:1 A@JN58TD:2 C@jn58sd:3 D@JN58:4 E@AA00AA:5 F@RR99XX:6",
       {},
       {},
       10,
       "squares AA00:1:0 JN58:3:0 JO40:1:0 RR99:1:0 | placed 6, unplaced 0, unrecorded 0, "
       "faults 0, off the map 0"},
      // A field's centre lies in a square of it: the one the page would draw it in.
      {"a locator of a field",
       "A@JN:1",
       {},
       {},
       10,
       "squares JN55:1:0 | placed 1, unplaced 0, unrecorded 0, faults 0, off the map 0"},
      {"not placed and only linked to",
       "A@JN58TD:1 B@XX99:2 C@:3 D@:0 E@JN58TD:0",
       {},
       {},
       10,
       "squares JN58:1:0 | placed 1, unplaced 2, unrecorded 2, faults 0, off the map 0"},
      {"faults of the cross-check at the station each names first",
       "A@JN58TD:1 B@JN58TE:2 C@JO40:3 D@:0 E@XX:5",
       {0, 0, 2, 3, 4},
       {},
       10,
       "squares JN58:2:2 JO40:1:1 | placed 3, unplaced 1, unrecorded 1, faults 5, off the map 2"},
      {"faults of the first pass at the record on their line",
       "A@JN58TD:1 B@JO40:3 C@JJ00:7",
       {},
       {1, 1, 2, 3},
       10,
       "squares JJ00:1:0 JN58:1:2 JO40:1:1 | placed 3, unplaced 0, unrecorded 0, faults 4, off the "
       "map 1"},
      {"a square of faults only is a cell",
       "A@JN58TD:1 B@JO40:3",
       {},
       {3},
       10,
       "squares JN58:1:0 JO40:1:1 | placed 2, unplaced 0, unrecorded 0, faults 1, off the map 0"},
      {"squares up to the most",
       "A@JN58TD:1 B@JN59:2 C@JO40:3",
       {1},
       {},
       3,
       "squares JN58:1:0 JN59:1:1 JO40:1:0 | placed 3, unplaced 0, unrecorded 0, faults 1, "
       "off the map 0"},
      {"fields past them",
       "A@JN58TD:1 B@JN59:2 C@JO40:3 D@AA:4",
       {1},
       {},
       3,
       "fields AA:1:0 JN:2:1 JO:1:0 | placed 4, unplaced 0, unrecorded 0, faults 1, off the map 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected text is the same for both values and with or without a pool: how stations are
    // spread over shards and threads must not show in the counts.
    for (int shard_bits : {0, 2}) {
      const Stations stations(c.stations, shard_bits);
      std::vector<LinkFault> faults;
      for (size_t k : c.faults) faults.push_back(stations.Fault(k));
      ReportedFaults reported;
      // CountByGrid reads just the line of a reported fault, so the code and the value are
      // arbitrary.
      for (int64_t line : c.lines) reported.Add(line, ErrorCode::WrongTypeValue, "9");
      WorkerPool pool(2);
      // The cast gives both elements of the braced list one type; a bare nullptr beside &pool
      // would not compile.
      for (WorkerPool* p : {static_cast<WorkerPool*>(nullptr), &pool}) {
        // A case without lines passes the vector, even an empty one, and so runs as if
        // cross-checked; a case with lines passes null and has its faults taken from reported.
        const GridCounts counts = CountByGrid(
            stations.Directory(), c.lines.empty() ? &faults : nullptr, reported, c.most_squares, p);
        EXPECT_EQ(Text(counts), c.counts) << "shard bits " << shard_bits;
      }
    }
  }
}

TEST(StationsIn, EveryShardsStationsButTheSentinels) {
  // The temporary Stations lives until the end of the full expression, so the reference from
  // Directory() is still valid inside StationsIn.
  EXPECT_EQ(StationsIn(Stations("", 2).Directory()), 0u);
  // Placing plays no part in this number: B is only linked to and C has no valid locator, yet both
  // count.
  EXPECT_EQ(StationsIn(Stations("A@JN58:1 B@:0 C@X:3", 2).Directory()), 3u);
}

// The overview's data for its script, byte for byte, and the mark near its start.
TEST(WriteMapOverview, CountsForTheScript) {
  // One station of each kind: A and B are placed, C has letters past R and is unplaced, D is
  // unrecorded. The faults are about B and D, so one of the two is off the map.
  const Stations stations("A@JN58TD:1 B@JO40:2 C@XX:3 D@:0", 1);
  const std::vector<LinkFault> faults = {stations.Fault(1), stations.Fault(3)};
  const GridCounts counts = CountByGrid(stations.Directory(), &faults, {}, 10, nullptr);
  StringSink sink;
  Output out(&sink);
  WriteMapOverview(
      out, counts,
      {"NET.DAT", "Linklist error list for NET.DAT", "", "", "", "net.geojson", true, 3},
      TextEncoding::kUtf8);
  // The sink's text is read only after this, so that output still held in the buffer is included.
  out.Flush();
  const std::string& page = sink.text;
  EXPECT_TRUE(CarriesGeneratorMark(TextView(page).substr(0, kGeneratorMarkReach)));
  EXPECT_NE(page.find("<title>Relay map of NET.DAT</title>"), std::string::npos);
  const std::string begin = "<script type=\"application/json\" id=\"overview\">\n";
  const size_t at = page.find(begin) + begin.size();
  // Compares from just past the opening tag up to the line end before the closing one, so a
  // changed key, order or line break fails the test.
  EXPECT_EQ(page.substr(at, page.find("\n</script>", at) - at),
            "{\"file\":\"NET.DAT\",\"checked\":true,\"cell\":\"square\",\"most\":3,"
            "\"geojson\":\"net.geojson\",\n"
            "\"placed\":2,\"unplaced\":1,\"unrecorded\":1,\"faults\":2,\"faultsOffMap\":1,\n"
            "\"faultHeader\":\"Linklist error list for NET.DAT\",\n"
            "\"cells\":[\n"
            "[\"JN58\",1,0],\n"
            "[\"JO40\",1,1]]}");
  EXPECT_NE(page.find("<script type=\"application/json\" id=\"geography\">\n{\"land\":["),
            std::string::npos);
  // The two closing tags with their line ends are 7 + 1 + 7 + 1 = 16 characters; nothing may
  // follow them.
  EXPECT_EQ(page.substr(page.size() - 16), "</body>\n</html>\n");
}

// The world under the overview is the one cut around the centres of its cells.
TEST(WriteMapOverview, WorldAroundTheCentresOfTheCells) {
  // The centres are those of the cells, not of the locators: JN58TD lies near 11.625, 48.146, but
  // its square's centre is 11, 48.5. With a limit of 1 the two squares become the fields JN and
  // JO, centred at 10, 45 and 10, 55.
  struct Case {
    const char* stations;
    size_t most_squares;
    std::vector<Position> centres;
  } cases[] = {
      {"A@JN58TD:1 B@JO40:2", 10, {{11, 48.5}, {9, 50.5}}},  // squares JN58, JO40
      {"A@JN58TD:1 B@JO40:2", 1, {{10, 45}, {10, 55}}},      // fields JN, JO
  };
  for (const Case& c : cases) {
    const Stations stations(c.stations, 1);
    const GridCounts counts =
        CountByGrid(stations.Directory(), nullptr, {}, c.most_squares, nullptr);
    StringSink sink;
    Output out(&sink);
    WriteMapOverview(out, counts, {"NET.DAT", "", "", "", "", "", true, 3}, TextEncoding::kUtf8);
    out.Flush();
    std::string world;
    // Built with the same empty tiles and attribution as the page above, and with the centres in
    // the order of the cells, so the page must contain this text unchanged.
    AppendWorld(world, "", "", c.centres);
    EXPECT_NE(sink.text.find(world), std::string::npos) << c.stations << " " << c.most_squares;
  }
}

}  // namespace
}  // namespace zorcheck
