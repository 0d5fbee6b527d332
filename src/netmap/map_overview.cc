#include "netmap/map_overview.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "netmap/locator.h"
#include "netmap/map_page_assets.h"
#include "netmap/network.h"
#include "netmap/page_parts.h"

namespace zorcheck {
namespace {

constexpr uint32_t kFields = 18 * 18;
constexpr uint32_t kSquares = kFields * 100;

// The square a position lies in.
uint32_t SquareOf(Position p) {
  const int x = std::clamp(static_cast<int>(std::floor((p.Longitude + 180) / 2)), 0, 179);
  const int y = std::clamp(static_cast<int>(std::floor(p.Latitude + 90)), 0, 179);
  return ((x / 10 * 18 + y / 10) * 10 + x % 10) * 10 + y % 10;
}

// The centre of a cell.
Position CentreOf(uint32_t cell, bool fields) {
  if (fields) return {-180.0 + cell / 18 * 20 + 10, -90.0 + cell % 18 * 10 + 5};
  const uint32_t field = cell / 100;
  return {-180.0 + field / 18 * 20 + cell / 10 % 10 * 2 + 1,
          -90.0 + field % 18 * 10 + cell % 10 + 0.5};
}

// What one shard's stations add to the counts.
struct ShardCounts {
  std::vector<uint32_t> Stations, Faults;  // of each square
  uint64_t Unplaced = 0, Unrecorded = 0;
};

// fault_lines: the lines of the faults that are about the station whose record is on them,
// in order; empty where the faults name their stations.
ShardCounts CountShard(const Directory& shard, const std::vector<int64_t>& fault_lines) {
  ShardCounts counts;
  counts.Stations.assign(kSquares, 0);
  counts.Faults.assign(kSquares, 0);
  for (uint32_t id = 1; id < shard.StationCount(); ++id) {
    const Station& s = shard.At(StationId{id});
    if (s.EntryLine == 0) {
      ++counts.Unrecorded;
      continue;
    }
    const std::optional<Position> p = PlaceOf(s);
    if (!p) {
      ++counts.Unplaced;
      continue;
    }
    const uint32_t square = SquareOf(*p);
    ++counts.Stations[square];
    if (!fault_lines.empty()) {
      const auto [first, last] =
          std::equal_range(fault_lines.begin(), fault_lines.end(), s.EntryLine);
      counts.Faults[square] += static_cast<uint32_t>(last - first);
    }
  }
  return counts;
}

}  // namespace

uint64_t StationsIn(const DirectoryShards& directory) {
  uint64_t stations = 0;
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
  if (faults) {
    counts.Faults = faults->size();
  } else {
    for (size_t k = 0; k < reported.Size(); ++k) fault_lines.push_back(reported[k].line);
    counts.Faults = fault_lines.size();
    std::sort(fault_lines.begin(), fault_lines.end());
  }
  std::vector<ShardCounts> shards(directory.Count());
  const auto count = [&](size_t k) {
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
      stations[k] += shard.Stations[k];
      square_faults[k] += shard.Faults[k];
    }
    counts.Unplaced += shard.Unplaced;
    counts.Unrecorded += shard.Unrecorded;
  }
  shards = {};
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
    counts.Placed += stations[k];
    on_map += square_faults[k];
    used += stations[k] > 0 || square_faults[k] > 0;
  }
  counts.FaultsOffMap = counts.Faults - on_map;
  counts.Fields = used > most_squares;
  const uint32_t per_cell = counts.Fields ? 100 : 1;
  for (uint32_t k = 0; k < kSquares; ++k) {
    if (stations[k] == 0 && square_faults[k] == 0) continue;
    const uint32_t cell = k / per_cell;
    if (counts.Cells.empty() || counts.Cells.back().Cell != cell)
      counts.Cells.push_back({cell, 0, 0});
    counts.Cells.back().Stations += stations[k];
    counts.Cells.back().Faults += square_faults[k];
  }
  return counts;
}

void WriteMapOverview(Output& out, const GridCounts& counts, const MapOverviewText& text,
                      TextEncoding encoding) {
  std::string page;
  std::string converted;
  const auto utf8 = [&](TextView s) -> const std::string& {
    converted.clear();
    AppendUtf8(converted, s, encoding);
    return converted;
  };
  AppendPageHead(page, text.Title, text.InputName, encoding, kMapPageStyle);
  page += kMapOverviewBody;
  page += "<script type=\"application/json\" id=\"overview\">\n{\"file\":";
  AppendJsonString(page, utf8(text.InputName));
  page += ",\"checked\":";
  page += text.CrossChecked ? "true" : "false";
  page += ",\"cell\":";
  page += counts.Fields ? "\"field\"" : "\"square\"";
  page += ",\"most\":" + std::to_string(text.MostStations);
  page += ",\"geojson\":";
  AppendJsonString(page, CommandLineText(text.GeoJsonFile));
  page += ",\n\"placed\":" + std::to_string(counts.Placed);
  page += ",\"unplaced\":" + std::to_string(counts.Unplaced);
  page += ",\"unrecorded\":" + std::to_string(counts.Unrecorded);
  page += ",\"faults\":" + std::to_string(counts.Faults);
  page += ",\"faultsOffMap\":" + std::to_string(counts.FaultsOffMap);
  page += ",\n\"faultHeader\":";
  AppendJsonString(page, utf8(text.FaultHeader));
  page += ",\n\"cells\":[";
  std::vector<Position> centres;
  for (size_t k = 0; k < counts.Cells.size(); ++k) {
    const GridCell& c = counts.Cells[k];
    page += k == 0 ? "\n[\"" : ",\n[\"";
    page += CellName(c.Cell, counts.Fields);
    page += "\"," + std::to_string(c.Stations) + "," + std::to_string(c.Faults) + "]";
    centres.push_back(CentreOf(c.Cell, counts.Fields));
  }
  page += "]}\n</script>\n";
  out.Put(page);
  page.clear();
  AppendWorld(page, text.Tiles, text.Attribution, centres);
  AppendScripts(page, kMapOverviewScript);
  out.Put(page);
}

}  // namespace zorcheck
