// The map page of a network too large for a browser to draw station by station: the stations
// and the faults counted per Maidenhead square (two letters and two digits, 2 by 1 degrees),
// or per field (20 by 10 degrees) where the squares that hold any would be too many, drawn as
// such over the same world as the map page, with a note that the GeoJSON holds every station.
#ifndef ZORCHECK_NETMAP_MAP_OVERVIEW_H_
#define ZORCHECK_NETMAP_MAP_OVERVIEW_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/output.h"
#include "common/short_text.h"
#include "directory/directory_shards.h"
#include "linkcheck/link_check.h"
#include "netmap/text.h"
#include "parallel/worker_pool.h"
#include "report/report.h"

namespace zorcheck {

// A network of more stations than this gets the overview instead of the map page: headless
// Chromium draws the page of 100 000 stations (18 MB) in 2.4 s, of 200 000 in 5.9 s and of
// 400 000 in 15 s (bench/map_page).
inline constexpr uint64_t kMostMapPageStations = 100000;
// Per field, not per square, when more squares than this hold a station or a fault.
inline constexpr size_t kMostOverviewSquares = 10000;

// The stations in a directory, its sentinels not counted.
uint64_t StationsIn(const DirectoryShards& directory);

struct GridCell {
  // A square: the field's letters and the square's digits as numbers, (((x * 18) + y) * 10 +
  // x') * 10 + y'; a field: x * 18 + y. Cells in the order of their numbers are in the order
  // of their names.
  uint32_t cell;
  uint64_t stations;  // placed in the cell
  uint64_t faults;    // lines of the error file about a station placed in it
};

struct GridCounts {
  bool fields = false;          // the cells are fields
  std::vector<GridCell> cells;  // those with a station or a fault, in order
  uint64_t placed = 0;          // stations on the map
  uint64_t unplaced = 0;        // with a record, not placed
  uint64_t unrecorded = 0;      // only linked to
  uint64_t faults = 0;          // lines of the error file
  uint64_t faults_off_map = 0;  // of them, those about no station on the map
};

// The name of a cell: "JN58", or "JN" for a field.
std::string CellName(uint32_t cell, bool fields);

// The directory's stations counted in the cell their locator's centre lies in, and the faults
// in that of the station they are about: with faults (the cross-check's, in the error file's
// order), the station each names first; without, the station whose record is on the line of
// each of reported (the first pass's faults). Per field when more than most_squares squares
// would hold any. The shards are counted side by side on the pool's workers, if a pool is
// given.
GridCounts CountByGrid(const DirectoryShards& directory, const std::vector<LinkFault>* faults,
                       const ReportedFaults& reported, size_t most_squares, WorkerPool* pool);

struct MapOverviewText {
  TextView input_name;     // the data file's name, as the screen shows it
  TextView fault_header;   // the error file's header line, without its line end
  TextView title;          // as the map page's
  TextView tiles;          // as the map page's
  TextView attribution;    // as the map page's
  TextView geojson_file;   // the GeoJSON written by the same run; empty: none
  bool cross_checked;      // false: the file has format errors
  uint64_t most_stations;  // the map page's limit, which the network passed
};

void WriteMapOverview(Output& out, const GridCounts& counts, const MapOverviewText& text,
                      TextEncoding encoding);

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_MAP_OVERVIEW_H_
