#include "driver/network_outputs.h"

#include <string>

#include "netmap/analysis.h"
#include "netmap/geojson.h"
#include "netmap/map_page.h"
#include "netmap/net_report.h"
#include "netmap/network.h"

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
  Screen& screen = platform.ScreenOutput();
  screen.Put(kind);
  screen.Put(" file ");
  screen.Put(name);
  screen.Put(" would overwrite the ");
  screen.Put(victim);
  screen.Put(" file");
  screen.EndLine();
  screen.Flush();
  return true;
}

}  // namespace

bool AcceptNetworkOutputs(const Options& options, const RunState& run, Platform& platform) {
  if (options.Map && Overwrites("Map", options.MapFile, run, platform)) return false;
  if (options.GeoJson && Overwrites("GeoJSON", options.GeoJsonFile, run, platform)) return false;
  return true;
}

void WriteNetworkOutputs(const Options& options, const Directory& directory,
                         const std::vector<LinkFault>* faults, const RunState& run,
                         TextEncoding encoding, TextView error_file, Platform& platform) {
  const Network network = BuildNetwork(directory, faults);
  const std::vector<LinkPair> pairs = LinkPairs(network);
  std::string report;
  if (options.Report || options.Map) {
    const NetworkShape shape =
        AnalyseNetwork(static_cast<uint32_t>(network.Stations.size()), pairs);
    report = NetworkReport(network, pairs, shape, encoding);
  }
  if (options.Report) platform.ScreenOutput().Put(report);
  if (options.GeoJson) {
    WriteGeoJson(platform.CreateOutputFile(options.GeoJsonFile), network, pairs, encoding);
    platform.CommitOutputFile();
    platform.PollInterrupt();
  }
  if (options.Map) {
    const MapPageText text{run.InputName, error_file, report};
    WriteMapPage(platform.CreateOutputFile(options.MapFile), network, pairs, text, encoding);
    platform.CommitOutputFile();
  }
}

}  // namespace zorcheck
