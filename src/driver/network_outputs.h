// What a run writes about the network when asked: the network report on the screen
// (--report), the map page (--map FILE) and the GeoJSON (--geojson FILE).
#ifndef ZORCHECK_DRIVER_NETWORK_OUTPUTS_H_
#define ZORCHECK_DRIVER_NETWORK_OUTPUTS_H_

#include <vector>

#include "cli/options.h"
#include "common/run_state.h"
#include "common/short_text.h"
#include "directory/directory_shards.h"
#include "linkcheck/link_check.h"
#include "netmap/text.h"
#include "parallel/worker_pool.h"
#include "platform/platform.h"
#include "report/report.h"

namespace zorcheck {

// True if the options ask for any of them.
inline bool WantsNetworkOutputs(const Options& options) {
  return options.report || options.map || options.geojson;
}

// Before anything is created: an output file that would overwrite the data file or the error
// file is refused as the error file is refused (the screen says which, status 80); then one
// that would replace a regular file without zorcheck's mark, unless --force is given.
// Returns true if the run may go on.
bool AcceptNetworkOutputs(const Options& options, const RunState& run, Platform& platform);

// After the summary: the GeoJSON, the report on the screen, then the map page, made on pool's
// workers and the calling thread (on the calling thread alone where the pool has none). A
// network of more than kMostMapPageStations stations gets the overview by Maidenhead square in
// place of the map page, and a line on the screen that says so. faults: the cross-check's,
// none when the first pass found format errors. reported: the faults the error file lists,
// for the map page. The directory's records are only read; its comments are let go
// (DirectoryShards::ReleaseComments) as soon as the last output that shows them is written:
// at once where none does, after the GeoJSON's stations where no map page follows.
void WriteNetworkOutputs(const Options& options, WorkerPool& pool, DirectoryShards& directory,
                         const std::vector<LinkFault>* faults, const RunState& run,
                         TextEncoding encoding, const ReportedFaults& reported, Platform& platform);

}  // namespace zorcheck

#endif  // ZORCHECK_DRIVER_NETWORK_OUTPUTS_H_
