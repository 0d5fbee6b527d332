// The first pass and the cross-check on several threads, with the screen and the error file
// of the one-thread run, byte for byte and in the same pieces.
//
// The data file is cut into chunks of whole lines (ChunkReader); the reader numbers them
// from the line counts of the chunks before. Worker threads check the chunks side by side,
// each into its own error lines and what its records enter. One writer, the calling thread,
// writes in line order every counter value and, after each, that line's error lines. A
// chunk's first accepted record is a double entry when its callsign is the last accepted one
// of the chunks before: the writer reports it there. The directory is in shards by callsign
// hash; each shard takes the records and link targets of its callsigns chunk by chunk in file
// order, so every link list keeps its order. The cross-check walks the shards side by side,
// each in parts. With --lint, each chunk gathers its own log, and the writer hands the error
// lines to the run's log as it writes them; once every shard has entered a chunk, the
// chunk's further records of a callsign, which the shards found, and its log join the run's,
// in chunk order.
#ifndef ZORCHECK_DRIVER_PARALLEL_RUN_H_
#define ZORCHECK_DRIVER_PARALLEL_RUN_H_

#include <cstddef>
#include <vector>

#include "common/run_state.h"
#include "directory/directory_shards.h"
#include "driver/chunk_reader.h"
#include "linkcheck/link_check.h"
#include "lint/lint.h"
#include "netmap/text.h"
#include "parallel/worker_pool.h"
#include "platform/screen.h"

namespace zorcheck {

// Reads and checks every line of input into shards, counting into run and writing through
// screen and run.ErrorFile as the one-thread loop does. read_size is the size of each read;
// a chunk holds the whole lines of one or more reads. Returns when every line read is
// written and entered: 0, or the run-time error number of a failed read, which the caller
// stops the run with (everything before it is written as the one-thread run writes it).
// text, if given, is told every line read, as the one-thread loop tells it; lint, if given,
// gathers what the one-thread loop gathers, in the same order.
int ParallelFirstPass(ChunkSource& input, size_t read_size, WorkerPool& pool, RunState& run,
                      Screen& screen, DirectoryShards& shards, TextCheck* text, LintLog* lint);

// The cross-check's faults, in the order they are reported, from walks of the shards' parts,
// as many as make one for each thread; missing, if given, gets the links to stations without
// a record.
std::vector<LinkFault> FindLinkFaultsInParallel(DirectoryShards& shards, WorkerPool& pool,
                                                std::vector<MissingLink>* missing);

}  // namespace zorcheck

#endif  // ZORCHECK_DRIVER_PARALLEL_RUN_H_
