#include "driver/network_outputs.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "common/large_memory.h"
#include "netmap/analysis.h"
#include "netmap/generator_mark.h"
#include "netmap/geojson.h"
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

void WriteOutputs(const Options& options, int threads, const DirectoryShards& directory,
                  const std::vector<LinkFault>* faults, const RunState& run, TextEncoding encoding,
                  TextView error_file, Platform& platform) {
  // The station order, the pairs, the network's shape and the GeoJSON's text are
  // made on the threads given: the calling thread and workers, each step on workers of its own
  // that end with it.
  const auto make_pool = [](int workers) {
    return workers > 0 ? std::make_unique<WorkerPool>(workers) : nullptr;
  };
  // On large networks each step takes seconds: a Ctrl-C is seen between them.
  const Network network(
      directory,
      [&] {
        const std::unique_ptr<WorkerPool> pool = make_pool(threads - 1);
        return pool ? OrderStationsInParallel(directory, *pool) : OrderStations(directory);
      }(),
      faults);
  platform.PollInterrupt();
  const std::vector<LinkPair> pairs = [&] {
    const std::unique_ptr<WorkerPool> pool = make_pool(threads - 1);
    return pool ? LinkPairsInParallel(network, *pool) : LinkPairs(network);
  }();
  platform.PollInterrupt();
  std::string report;
  const auto make_report = [&](WorkerPool* pool) {
    if (pool) {
      const NetworkShape shape = AnalyseNetwork(network.StationCount(), pairs, *pool);
      report = NetworkReportInParallel(network, pairs, shape, encoding, *pool);
    } else {
      WorkerPool none(0);  // without workers the shape is found on this thread
      const NetworkShape shape = AnalyseNetwork(network.StationCount(), pairs, none);
      report = NetworkReport(network, pairs, shape, encoding);
    }
  };
  // The GeoJSON is written first; the report, which only reads the network too, is made
  // meanwhile on a thread of its own where the run may use more than one, and the two share
  // the workers left. Either way the outputs come in the same order.
  const bool needs_report = options.report || options.map;
  const bool alongside = needs_report && options.geojson && threads > 1;
  {
    const std::unique_ptr<WorkerPool> pool = make_pool(threads - (alongside ? 2 : 1));
    std::optional<WorkerThread> beside;  // the report's, which ends before the pool
    if (alongside) {
      try {
        beside.emplace([&] { make_report(pool.get()); });
      } catch (const std::system_error&) {
        // No thread to be had: the report is made after the GeoJSON.
      }
    }
    if (options.geojson) {
      Output& out = platform.CreateOutputFile(options.geojson_file);
      if (pool) {
        WriteGeoJsonInParallel(out, network, pairs, encoding, *pool);  // this thread writes
      } else {
        WriteGeoJson(out, network, pairs, encoding);
      }
      platform.CommitOutputFile();
      platform.PollInterrupt();
    }
    if (beside) {
      beside->Join();
    } else if (needs_report) {
      make_report(pool.get());
    }
  }
  platform.PollInterrupt();
  if (options.report) platform.ScreenOutput().Put(report);
  if (options.map) {
    const MapPageText text{run.InputName, error_file,    report,
                           options.title, options.tiles, options.attribution};
    WriteMapPage(platform.CreateOutputFile(options.map_file), network, pairs, text, encoding);
    platform.CommitOutputFile();
  }
}

}  // namespace

void WriteNetworkOutputs(const Options& options, int threads, const DirectoryShards& directory,
                         const std::vector<LinkFault>* faults, const RunState& run,
                         TextEncoding encoding, TextView error_file, Platform& platform) {
  try {
    WriteOutputs(options, threads, directory, faults, run, encoding, error_file, platform);
  } catch (const std::bad_alloc&) {
    // Memory ran out on a worker, which handed the failure to this thread once every thread
    // that reads the network had ended: the run stops here.
    OutOfMemory();
  }
}

}  // namespace zorcheck
