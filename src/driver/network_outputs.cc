#include "driver/network_outputs.h"

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "common/large_memory.h"
#include "netmap/analysis.h"
#include "netmap/cut_off.h"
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

// Runs task on one of pool's workers; what it throws, the future's get throws. Returns no
// future (task not run) where there is no memory to submit it.
std::future<void> MakeOnWorker(WorkerPool& pool, std::function<void()> task) {
  try {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> made = done->get_future();
    pool.Submit([done, task = std::move(task)] {
      try {
        task();
        done->set_value();
      } catch (...) {
        done->set_exception(std::current_exception());
      }
    });
    return made;
  } catch (const std::bad_alloc&) {
    return {};
  }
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
  const std::string placed = std::to_string(counts.Placed);
  const std::string most = std::to_string(kMostMapPageStations);
  platform.ScreenOutput().PutMessage({"Map ", options.map_file, " shows ", placed,
                                      counts.Fields ? " stations by Maidenhead field (more than "
                                                    : " stations by Maidenhead square (more than ",
                                      most, " stations)"});
}

// overview: the map is the overview, which the rest does not need.
void WriteOutputs(const Options& options, bool overview, WorkerPool& pool,
                  const DirectoryShards& directory, const std::vector<LinkFault>* faults,
                  const RunState& run, TextEncoding encoding, const ReportedFaults& reported,
                  Platform& platform) {
  const bool map_page = options.map && !overview;
  // The station order, the pairs, the network's shape and the GeoJSON's text are made on the
  // run's workers and the calling thread; without workers, on the calling thread alone.
  WorkerPool* const workers = pool.Threads() > 0 ? &pool : nullptr;
  // On large networks each step takes seconds: a Ctrl-C is seen between them.
  const Network network(
      directory, workers ? OrderStationsInParallel(directory, *workers) : OrderStations(directory),
      faults);
  platform.PollInterrupt();
  const std::vector<LinkPair> pairs =
      workers ? LinkPairsInParallel(network, *workers) : LinkPairs(network);
  platform.PollInterrupt();
  std::string report;
  const auto make_report = [&](WorkerPool* pool) {
    const uint32_t n = network.StationCount();
    if (pool) {
      // The two searches run side by side, the shape's on the pool's workers too.
      NetworkShape shape;
      CutOffs cut_offs;
      pool->ParallelFor(2, [&](size_t k) {
        if (k == 0) {
          shape = AnalyseNetwork(n, pairs, *pool);
        } else {
          cut_offs = FindCutOffs(n, pairs);
        }
      });
      report = NetworkReportInParallel(network, pairs, shape, cut_offs, encoding, *pool);
    } else {
      WorkerPool none(0);  // without workers the shape is found on this thread
      const NetworkShape shape = AnalyseNetwork(n, pairs, none);
      report = NetworkReport(network, pairs, shape, FindCutOffs(n, pairs), encoding);
    }
  };
  // The GeoJSON is written first; the report, which only reads the network too, is made
  // meanwhile by a worker where the run has workers, and the two share the others. Either way
  // the outputs come in the same order.
  const bool needs_report = options.report || map_page;
  {
    std::future<void> report_made;
    // Whatever ends this block, the report's task has ended first: it reads the frame.
    const struct WaitForReport {
      std::future<void>& made;
      ~WaitForReport() {
        if (made.valid()) made.wait();
      }
    } wait_for_report{report_made};
    if (needs_report && options.geojson && workers)
      report_made = MakeOnWorker(*workers, [&] { make_report(workers); });
    if (options.geojson) {
      Output& out = platform.CreateOutputFile(options.geojson_file);
      // A worker the report does not take makes the GeoJSON's text with this thread.
      if (workers && workers->Threads() > (report_made.valid() ? 1 : 0)) {
        WriteGeoJsonInParallel(out, network, pairs, encoding, *workers);  // this thread writes
      } else {
        WriteGeoJson(out, network, pairs, encoding);
      }
      platform.CommitOutputFile();
      platform.PollInterrupt();
    }
    if (report_made.valid()) {
      report_made.get();  // throws what the report's task threw
    } else if (needs_report) {
      make_report(workers);
    }
  }
  platform.PollInterrupt();
  if (options.report) platform.ScreenOutput().Put(report);
  if (map_page) {
    const std::string header = FaultHeader(faults, run);
    const MapPageText text{run.InputName, header,        report,
                           options.title, options.tiles, options.attribution};
    WriteMapPage(platform.CreateOutputFile(options.map_file), network, pairs, reported, text,
                 encoding);
    platform.CommitOutputFile();
  }
}

}  // namespace

void WriteNetworkOutputs(const Options& options, WorkerPool& pool, const DirectoryShards& directory,
                         const std::vector<LinkFault>* faults, const RunState& run,
                         TextEncoding encoding, const ReportedFaults& reported,
                         Platform& platform) {
  try {
    const bool overview = options.map && StationsIn(directory) > kMostMapPageStations;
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
