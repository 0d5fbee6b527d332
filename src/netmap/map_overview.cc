/*
 * Counts a directory's stations and faults on a grid of 2 by 1 degree squares and writes the
 * result as a web page. CountByGrid has CountShard fill tables for each shard, on the pool's
 * workers if there is a pool, adds them up, and then keeps the squares or merges them into fields.
 * WriteMapOverview turns the finished GridCounts into names, numbers and centres. Both rest on one
 * numbering of cells, which SquareOf builds and CentreOf and CellName take apart.
 */
#include "netmap/map_overview.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "netmap/locator.h"
#include "netmap/map_page_assets.h"
#include "netmap/network.h"
#include "netmap/page_parts.h"
#include "parallel/unset_vector.h"

namespace zorcheck {
namespace {

constexpr uint32_t kFields = 18 * 18;
constexpr uint32_t kSquares = kFields * 100;

// The square a position lies in.
uint32_t SquareOf(Position p) {
  // A longitude of exactly 180 or a latitude of 90 comes out as 180, one past the last index; the
  // clamp keeps it in the last square.
  const int x = std::clamp(static_cast<int>(std::floor((p.longitude + 180) / 2)), 0, 179);
  const int y = std::clamp(static_cast<int>(std::floor(p.latitude + 90)), 0, 179);
  // The field leads, so dividing by 100 gives it back. JN58TD, centred near 11.625, 48.146, has x
  // = 95 and y = 138: field 9 * 18 + 13 = 175, square 17558.
  return ((x / 10 * 18 + y / 10) * 10 + x % 10) * 10 + y % 10;
}

// The centre of a cell.
Position CentreOf(uint32_t cell, bool fields) {
  if (fields) return {-180.0 + cell / 18 * 20 + 10, -90.0 + cell % 18 * 10 + 5};
  const uint32_t field = cell / 100;
  // Undoes SquareOf: in 17558, field 175 gives 180 and 130 degrees, the digits 5 and 8 add 10 and
  // 8, and half a square more leads to 11, 48.5.
  return {-180.0 + field / 18 * 20 + cell / 10 % 10 * 2 + 1,
          -90.0 + field % 18 * 10 + cell % 10 + 0.5};
}

// What one shard's stations add to the counts.
struct ShardCounts {
  std::vector<uint32_t> stations, faults;  // of each square
  uint64_t unplaced = 0, unrecorded = 0;
};

// fault_lines: the lines of the faults that are about the station whose record is on them,
// in order; empty where the faults name their stations.
ShardCounts CountShard(const Directory& shard, const std::vector<int64_t>& fault_lines) {
  ShardCounts counts;
  counts.stations.assign(kSquares, 0);
  counts.faults.assign(kSquares, 0);
  for (uint32_t id = 1; id < shard.StationCount(); ++id) {
    const Station& s = shard.At(StationId{id});
    // Tested before the place, so a station without a record counts as unrecorded even if it has a
    // locator.
    if (s.EntryLine == 0) {
      ++counts.unrecorded;
      continue;
    }
    const std::optional<Position> p = PlaceOf(s);
    if (!p) {
      ++counts.unplaced;
      continue;
    }
    const uint32_t square = SquareOf(*p);
    ++counts.stations[square];
    if (!fault_lines.empty()) {
      const auto [first, last] =
          std::equal_range(fault_lines.begin(), fault_lines.end(), s.EntryLine);
      counts.faults[square] += static_cast<uint32_t>(last - first);
    }
  }
  return counts;
}

}  // namespace

uint64_t StationsIn(const DirectoryShards& directory) {
  uint64_t stations = 0;
  // Id 0 of each shard is its sentinel, hence one less per shard, and CountShard starts at 1.
  for (int k = 0; k < directory.Count(); ++k) stations += directory.Shard(k).StationCount() - 1;
  return stations;
}

std::string CellName(uint32_t cell, bool fields) {
  const uint32_t field = fields ? cell : cell / 100;
  std::string name{static_cast<char>('A' + field / 18), static_cast<char>('A' + field % 18)};
  if (!fields) {
    name += static_cast<char>('0' + cell / 10 % 10);
    name += static_cast<char>('0' + cell % 10);
  }
  return name;
}

GridCounts CountByGrid(const DirectoryShards& directory, const std::vector<LinkFault>* faults,
                       const ReportedFaults& reported, size_t most_squares, WorkerPool* pool) {
  GridCounts counts;
  std::vector<int64_t> fault_lines;
  // The pointer picks the mode, not the number of faults: an empty vector still means the
  // cross-check ran, and reported is then left unread.
  if (faults) {
    counts.faults = faults->size();
  } else {
    for (size_t k = 0; k < reported.Size(); ++k) fault_lines.push_back(reported[k].line);
    counts.faults = fault_lines.size();
    std::sort(fault_lines.begin(), fault_lines.end());
  }
  std::vector<ShardCounts> shards(directory.Count());
  const auto count = [&](size_t k) {
    // Each call writes its own element and shares nothing else but data it reads, so the workers
    // need no lock.
    shards[k] = CountShard(directory.Shard(static_cast<int>(k)), fault_lines);
  };
  if (pool) {
    pool->ParallelFor(shards.size(), count);
  } else {
    for (size_t k = 0; k < shards.size(); ++k) count(k);
  }
  std::vector<uint64_t> stations(kSquares, 0), square_faults(kSquares, 0);
  for (const ShardCounts& shard : shards) {
    for (uint32_t k = 0; k < kSquares; ++k) {
      stations[k] += shard.stations[k];
      square_faults[k] += shard.faults[k];
    }
    counts.unplaced += shard.unplaced;
    counts.unrecorded += shard.unrecorded;
  }
  LetGo(shards);
  // CountShard had an empty list of lines in this mode and added no faults, so none is counted
  // twice here.
  if (faults) {
    for (const LinkFault& f : *faults) {
      if (const std::optional<Position> p = PlaceOf(directory.At(f.station))) {
        ++square_faults[SquareOf(*p)];
      }
    }
  }
  uint64_t on_map = 0;
  size_t used = 0;
  for (uint32_t k = 0; k < kSquares; ++k) {
    counts.placed += stations[k];
    on_map += square_faults[k];
    used += stations[k] > 0 || square_faults[k] > 0;
  }
  // Unsigned: relies on no fault having been added to more than one square.
  counts.faults_off_map = counts.faults - on_map;
  // Exactly most_squares still stays with squares; one more changes to fields.
  counts.fields = used > most_squares;
  const uint32_t per_cell = counts.fields ? 100 : 1;
  for (uint32_t k = 0; k < kSquares; ++k) {
    if (stations[k] == 0 && square_faults[k] == 0) continue;
    const uint32_t cell = k / per_cell;
    // Squares of one field have neighbouring numbers, so comparing with the last cell is enough to
    // merge them, and the cells come out in order.
    if (counts.cells.empty() || counts.cells.back().cell != cell)
      counts.cells.push_back({cell, 0, 0});
    counts.cells.back().stations += stations[k];
    counts.cells.back().faults += square_faults[k];
  }
  return counts;
}

void WriteMapOverview(Output& out, const GridCounts& counts, const MapOverviewText& text,
                      TextEncoding encoding) {
  std::string page;
  std::string converted;
  // The returned reference is to the one shared buffer, so each result has to be used before the
  // next call.
  const auto utf8 = [&](TextView s) -> const std::string& {
    converted.clear();
    AppendUtf8(converted, s, encoding);
    return converted;
  };
  AppendPageHead(page, text.title, text.input_name, encoding, kMapPageStyle);
  page += kMapOverviewBody;
  page += "<script type=\"application/json\" id=\"overview\">\n{\"file\":";
  AppendJsonString(page, utf8(text.input_name));
  page += ",\"checked\":";
  page += text.cross_checked ? "true" : "false";
  page += ",\"cell\":";
  page += counts.fields ? "\"field\"" : "\"square\"";
  page += ",\"most\":" + std::to_string(text.most_stations);
  page += ",\"geojson\":";
  AppendJsonString(page, CommandLineText(text.geojson_file));
  page += ",\n\"placed\":" + std::to_string(counts.placed);
  page += ",\"unplaced\":" + std::to_string(counts.unplaced);
  page += ",\"unrecorded\":" + std::to_string(counts.unrecorded);
  page += ",\"faults\":" + std::to_string(counts.faults);
  page += ",\"faultsOffMap\":" + std::to_string(counts.faults_off_map);
  page += ",\n\"faultHeader\":";
  AppendJsonString(page, utf8(text.fault_header));
  page += ",\n\"cells\":[";
  std::vector<Position> centres;
  for (size_t k = 0; k < counts.cells.size(); ++k) {
    const GridCell& c = counts.cells[k];
    page += k == 0 ? "\n[\"" : ",\n[\"";
    page += CellName(c.cell, counts.fields);
    page += "\"," + std::to_string(c.stations) + "," + std::to_string(c.faults) + "]";
    centres.push_back(CentreOf(c.cell, counts.fields));
  }
  page += "]}\n</script>\n";
  out.Put(page);
  page.clear();
  AppendWorld(page, text.tiles, text.attribution, centres);
  AppendScripts(page, kMapOverviewScript);
  out.Put(page);
}

}  // namespace zorcheck
