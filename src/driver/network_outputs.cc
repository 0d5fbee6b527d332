#include "driver/network_outputs.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <latch>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "common/large_memory.h"
#include "netmap/analysis.h"
#include "netmap/generator_mark.h"
#include "netmap/geojson.h"
#include "netmap/map_overview.h"
#include "netmap/map_page.h"
#include "netmap/net_report.h"
#include "netmap/network.h"
#include "parallel/worker_pool.h"

namespace zorcheck {
namespace {

// True (and the screen says so) if the output file would overwrite the data or error file.
bool Overwrites(TextView kind, TextView name, const RunState& run, Platform& platform) {
  TextView victim;
  if (name == run.InputName.View() || platform.IsInputFile(name)) {
    victim = "data";
  } else if (name == run.ErrorName.View() || platform.IsErrorFile(name, run.ErrorName)) {
    victim = "error";
  } else {
    return false;
  }
  platform.ScreenOutput().PutMessage(
      {kind, " file ", name, " would overwrite the ", victim, " file"});
  return true;
}

// True (and the screen says so) if the output file would replace a regular file that
// zorcheck did not write, without --force.
bool ReplacesForeignFile(TextView kind, TextView name, bool force, Platform& platform) {
  std::string start;
  if (force || !platform.RegularFileStart(name, kGeneratorMarkReach, start) ||
      CarriesGeneratorMark(start)) {
    return false;
  }
  platform.ScreenOutput().PutMessage(
      {kind, " file ", name, " exists and was not written by zorcheck (use --force)"});
  return true;
}

}  // namespace

bool AcceptNetworkOutputs(const Options& options, const RunState& run, Platform& platform) {
  // The data file and the error file first: they are refused even with --force, and under
  // the message that names them.
  if (options.map && Overwrites("Map", options.map_file, run, platform)) return false;
  if (options.geojson && Overwrites("GeoJSON", options.geojson_file, run, platform)) return false;
  if (options.map && ReplacesForeignFile("Map", options.map_file, options.force, platform)) {
    return false;
  }
  return !(options.geojson &&
           ReplacesForeignFile("GeoJSON", options.geojson_file, options.force, platform));
}

namespace {

// Runs here() on this thread and beside() on one of the pool's workers, the other workers
// helping both, and returns when both have ended, throwing what either threw. With fewer than
// two workers, or none to be had, here() runs first, then beside(), both on this thread.
void RunBeside(WorkerPool& pool, const std::function<void()>& here,
               const std::function<void()>& beside) {
  if (pool.Threads() < 2) {
    here();
    beside();
    return;
  }
  std::latch done(1);
  std::exception_ptr failure;
  try {
    pool.Submit([&] {
      try {
        beside();
      } catch (...) {
        failure = std::current_exception();
      }
      done.count_down();
    });
  } catch (const std::bad_alloc&) {
    here();
    beside();
    return;
  }
  try {
    here();
  } catch (...) {
    done.wait();  // beside() reads what here() was given
    throw;
  }
  done.wait();
  if (failure) std::rethrow_exception(failure);
}

// The error file's header, as the list it holds names it.
std::string FaultHeader(const std::vector<LinkFault>* faults, const RunState& run) {
  return std::string(faults ? kLinklistHeader : kGeneralListHeader).append(run.InputName.View());
}

// The overview in place of the map page, and the screen's line that says so.
void WriteOverview(const Options& options, WorkerPool& pool, const DirectoryShards& directory,
                   const std::vector<LinkFault>* faults, const RunState& run, TextEncoding encoding,
                   const ReportedFaults& reported, Platform& platform) {
  const GridCounts counts = CountByGrid(directory, faults, reported, kMostOverviewSquares,
                                        pool.Threads() > 0 ? &pool : nullptr);
  const std::string header = FaultHeader(faults, run);
  const MapOverviewText text{
      run.InputName,       header,
      options.title,       options.tiles,
      options.attribution, options.geojson ? TextView(options.geojson_file) : TextView(),
      faults != nullptr,   kMostMapPageStations};
  WriteMapOverview(platform.CreateOutputFile(options.map_file), counts, text, encoding);
  platform.CommitOutputFile();
  const std::string placed = std::to_string(counts.placed);
  const std::string most = std::to_string(kMostMapPageStations);
  platform.ScreenOutput().PutMessage({"Map ", options.map_file, " shows ", placed,
                                      counts.fields ? " stations by Maidenhead field (more than "
                                                    : " stations by Maidenhead square (more than ",
                                      most, " stations)"});
}

// overview: the map is the overview, which the rest does not need.
void WriteOutputs(const Options& options, bool overview, WorkerPool& pool,
                  DirectoryShards& directory, const std::vector<LinkFault>* faults,
                  const RunState& run, TextEncoding encoding, const ReportedFaults& reported,
                  Platform& platform) {
  const bool map_page = options.map && !overview;
  // On large networks each step takes seconds: a Ctrl-C is seen between them.
  const Network network(directory, OrderStations(directory, pool), faults);
  platform.PollInterrupt();
  if (options.report && !map_page && !options.geojson) {
    // Only the screen reads the report: each piece goes there as soon as it is its turn.
    const std::vector<LinkPair> pairs = LinkPairs(network, pool);
    platform.PollInterrupt();
    NetworkShape shape = AnalyseNetwork(network.StationCount(), pairs, pool);
    platform.PollInterrupt();
    WriteNetworkReport(network, pairs, std::move(shape), encoding, pool,
                       [&](TextView piece) { platform.ScreenOutput().Put(piece); });
    return;
  }
  // The pairs are made by the first thread that needs them, the others waiting meanwhile.
  std::once_flag pairs_made;
  std::vector<LinkPair> made_pairs;
  const auto pairs = [&]() -> const std::vector<LinkPair>& {
    std::call_once(pairs_made, [&] { made_pairs = LinkPairs(network, pool); });
    return made_pairs;
  };
  // The GeoJSON is written first; the pairs and the report, which only read the network too,
  // are made meanwhile on one of the workers, and the GeoJSON's pieces on half of the others.
  // Either way the outputs come in the same order.
  std::vector<std::string> report;  // its pieces
  const bool wants_report = options.report || map_page;
  // Without the map page the GeoJSON's stations are the last to read the comments: they go
  // once those are written, on the GeoJSON's thread. The pairs and the report, which read
  // none, wait for that, so as not to hold their memory beside the comments'; with the map
  // page the pairs are made while the stations are written.
  const bool comments_go_early = options.geojson && !map_page;
  std::atomic<bool> stations_written{false};
  const auto stations_done = [&] {
    stations_written = true;
    stations_written.notify_all();
  };
  const auto write_geojson = [&] {
    const auto pairs_after_stations = [&]() -> const std::vector<LinkPair>& {
      if (comments_go_early) directory.ReleaseComments();
      stations_done();
      return pairs();
    };
    // Half the workers make the GeoJSON's pieces while the pairs and the report are made
    // beside.
    try {
      WriteGeoJson(platform.CreateOutputFile(options.geojson_file), network, pairs_after_stations,
                   encoding, pool, std::max(pool.Threads() / 2, 1));
    } catch (...) {
      stations_done();  // the report waits for no more
      throw;
    }
    platform.CommitOutputFile();
    platform.PollInterrupt();
  };
  const auto make_report = [&] {
    if (comments_go_early) stations_written.wait(false);
    pairs();
    if (!wants_report) return;
    NetworkShape shape = AnalyseNetwork(network.StationCount(), made_pairs, pool);
    report = NetworkReport(network, made_pairs, std::move(shape), encoding, pool);
  };
  if (options.geojson) {
    RunBeside(pool, write_geojson, make_report);
  } else {
    pairs();
    platform.PollInterrupt();
    make_report();
  }
  platform.PollInterrupt();
  if (options.report) {
    for (const std::string& piece : report) platform.ScreenOutput().Put(piece);
  }
  if (map_page) {
    const std::string header = FaultHeader(faults, run);
    const MapPageText text{run.InputName, header,        report,
                           options.title, options.tiles, options.attribution};
    WriteMapPage(platform.CreateOutputFile(options.map_file), network, made_pairs, reported, text,
                 encoding);
    platform.CommitOutputFile();
  }
}

}  // namespace

void WriteNetworkOutputs(const Options& options, WorkerPool& pool, DirectoryShards& directory,
                         const std::vector<LinkFault>* faults, const RunState& run,
                         TextEncoding encoding, const ReportedFaults& reported,
                         Platform& platform) {
  try {
    const bool overview = options.map && StationsIn(directory) > kMostMapPageStations;
    // Only the GeoJSON's stations and the map page read the comments (the overview does not).
    if (!options.geojson && !(options.map && !overview)) directory.ReleaseComments();
    if (options.report || options.geojson || (options.map && !overview)) {
      WriteOutputs(options, overview, pool, directory, faults, run, encoding, reported, platform);
    }
    if (overview) {
      platform.PollInterrupt();
      WriteOverview(options, pool, directory, faults, run, encoding, reported, platform);
    }
  } catch (const std::bad_alloc&) {
    // Memory ran out on a worker, which handed the failure to this thread once every thread
    // that reads the network had ended: the run stops here.
    OutOfMemory();
  }
}

}  // namespace zorcheck
