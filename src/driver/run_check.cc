#include "driver/run_check.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "cli/file_names.h"
#include "common/run_state.h"
#include "directory/directory.h"
#include "driver/line_reader.h"
#include "driver/network_outputs.h"
#include "driver/parallel_run.h"
#include "linkcheck/link_check.h"
#include "lint/lint.h"
#include "parallel/worker_pool.h"
#include "parse/record_parser.h"
#include "report/report.h"

namespace zorcheck {
namespace {

void WriteListHeader(Output& out, TextView header, TextView input_name) {
  out.Put(header);
  out.Put(input_name);
  out.PutLineEnd();
  out.PutLineEnd();
}

// A file of fewer reads than this is checked on one thread: threads would only cost there.
constexpr uint64_t kParallelReads = 16;

// The threads a run may use: the option's count, or one for each core the process may use.
int RunThreads(const Options& options, Platform& platform) {
  return options.threads > 0 ? options.threads : platform.UsableCores();
}

// The threads the data file is checked on, of the run's threads. A pipe is read on one
// thread: its reads wait for the writer, and the lines read before a Ctrl-C are all written.
int CheckThreads(int run_threads, Platform& platform) {
  if (platform.InputSize() < kParallelReads * platform.ReadSize()) return 1;  // 0: a pipe
  return run_threads;
}

// Shards for the directory on several threads: a power of two, one for every two threads or
// more, and two at least (each shard is entered by one thread at a time; more shards cost
// more hand-overs).
int ShardBits(int threads) {
  const int wanted = std::clamp((threads + 1) / 2, 2, 64);
  return std::countr_zero(std::bit_ceil(static_cast<unsigned>(wanted)));
}

// Whether any record entered a station: each shard holds its sentinel besides.
bool HasStations(DirectoryShards& shards) {
  for (int k = 0; k < shards.Count(); ++k) {
    if (shards.Shard(k).StationCount() > 1) return true;
  }
  return false;
}

// Names the files and opens the data file, refuses what would overwrite it or a file zorcheck
// did not write, then creates the error file with the general list's header. Returns the
// status the run ends with there, or nothing if it goes on.
std::optional<int> OpenFiles(const CommandLine& line, RunState& run, Platform& platform) {
  Screen& screen = platform.ScreenOutput();
  const FileNames names =
      MakeFileNames(line.has_data_file, line.data_file,
                    [&platform](TextView name) { return platform.IsFile(name); });
  run.InputName = names.input_name;
  run.ErrorName = names.error_name;

  if (int cause = platform.OpenInput(run.InputName); cause != 0) {
    screen.PutMessage({"File ", run.InputName, " not found"});
    return cause;
  }
  // Creating the error file would destroy the data file before a line is read.
  if (run.InputName == run.ErrorName || platform.IsInputFile(run.ErrorName)) {
    screen.PutMessage({"Error file ", run.ErrorName, " would overwrite the data file"});
    platform.CloseInput();
    return kStatusWouldOverwrite;
  }
  if (WantsNetworkOutputs(line.options) && !AcceptNetworkOutputs(line.options, run, platform)) {
    platform.CloseInput();
    return kStatusWouldOverwrite;
  }
  platform.CreateErrorFile(run.ErrorName);
  run.ErrorFile = &platform.ErrorOutput();
  WriteListHeader(*run.ErrorFile, kGeneralListHeader, run.InputName);
  return std::nullopt;
}

// The first pass on the calling thread: reads every line into the parser, which enters the
// records into directory and writes the error lines. text and lint, if given, are told every
// line read.
void CheckOnOneThread(Platform& platform, RunState& run, Directory& directory, TextCheck* text,
                      LintLog* lint) {
  Screen& screen = platform.ScreenOutput();
  RecordParser parser(run, directory, lint);
  LineReader reader(platform, platform.ReadSize());
  while (!reader.AtEnd()) {
    ++run.LineNo;
    TextView read = reader.ReadLine();
    if (text != nullptr) text->Add(read, reader.LastLineCut());
    if (lint != nullptr) lint->AddLine(run.LineNo, read, reader.LastLineCut());
    screen.PutCounter(run.LineNo);
    const TextView record = PrepareLine(read, run.IsCommentLine);
    ++run.RecordCount;
    parser.ParseRecord(record, run.LineNo, run.IsCommentLine);
  }
  parser.Flush();
}

// The first pass: on pool's workers where pool is given, else on the calling thread. Ends with
// the data file and the error file closed, and the screen's count of records and lines.
void FirstPass(Platform& platform, WorkerPool* pool, RunState& run, DirectoryShards& shards,
               TextCheck* text, LintLog* lint) {
  Screen& screen = platform.ScreenOutput();
  screen.Put("Processing ");
  screen.Put(run.InputName);
  screen.EndLine();
  if (pool != nullptr) {
    const int read_error =
        ParallelFirstPass(platform, platform.ReadSize(), *pool, run, screen, shards, text, lint);
    if (read_error != 0) platform.StopAtRead(read_error);
  } else {
    CheckOnOneThread(platform, run, shards.Shard(0), text, lint);
  }
  platform.PollInterrupt();

  platform.CloseInput();
  platform.CloseErrorFile();

  screen.PutNumber(run.RecordCount);
  screen.Put(" records in ");
  screen.PutNumber(run.LineNo);
  screen.Put(" lines");
  screen.EndLine();
}

// What the cross-check found: its faults and, with --lint, what the diagnostics need of it.
struct CrossCheckResult {
  std::vector<LinkFault> faults;
  std::vector<MissingLink> missing;  // with --lint: every link to a station without a record
};

// The cross-check of a file without format errors, on pool's workers where pool is given: the
// error file is created again with the linklist's header and a line for each fault, and the
// screen counts them.
void CrossCheck(Platform& platform, WorkerPool* pool, DirectoryShards& shards, RunState& run,
                bool lint, CrossCheckResult& result) {
  // Found before the error file is rewritten: running out of memory in the walk must not
  // leave a bare header, which reads as a clean network.
  std::vector<MissingLink>* missing = lint ? &result.missing : nullptr;
  result.faults = pool != nullptr ? FindLinkFaultsInParallel(shards, *pool, missing)
                                  : FindLinkFaults(shards.Shard(0), missing);
  platform.PollInterrupt();  // a Ctrl-C in the walk is seen before the file is rewritten
  platform.CreateErrorFile(run.ErrorName);
  WriteListHeader(*run.ErrorFile, kLinklistHeader, run.InputName);
  if (pool != nullptr) {
    ReportLinkFaults(result.faults, shards, run);
  } else {
    ReportLinkFaults(result.faults, shards.Shard(0), run);
  }
  platform.CloseErrorFile();
  if (run.ErrorCount > 0) {
    Screen& screen = platform.ScreenOutput();
    screen.PutNumber(run.ErrorCount);
    screen.Put(" linklist errors found");
    screen.EndLine();
  }
}

// The summary's last line: where the faults are listed, or that there are none.
void WriteVerdict(Screen& screen, const RunState& run) {
  if (run.ErrorCount > 0) {
    screen.Put("  (See ");
    screen.Put(run.ErrorName);
    screen.Put(" for Details)");
  } else {
    screen.Put("No errors found");
  }
  screen.EndLine();
}

}  // namespace

int RunCheck(const CommandLine& line, Platform& platform) {
  RunState run;
  if (const std::optional<int> status = OpenFiles(line, run, platform)) return *status;
  const Options& options = line.options;
  // With --map or --lint: the faults the error file lists, which the page and the diagnostics
  // list.
  ReportedFaults reported;
  if (options.map || options.lint) run.Faults = &reported;
  const bool network = WantsNetworkOutputs(options);

  // The run's threads: the calling thread, which reads and writes, and one pool of as many
  // workers as the run may use threads, made for the check of a file that takes enough reads
  // and for the network outputs; --threads 1 makes none.
  const int run_threads = RunThreads(options, platform);
  const bool parallel_check = CheckThreads(run_threads, platform) > 1;
  WorkerPool pool(run_threads > 1 && (parallel_check || network) ? run_threads : 0);
  // On several threads the directory is in shards, checked side by side; on one it is one
  // shard, and so where the system gave no worker.
  WorkerPool* check_pool = parallel_check && pool.Threads() > 0 ? &pool : nullptr;
  // A typical record takes about a hundred bytes and names about one new station.
  constexpr uint64_t kBytesPerStation = 100;
  // Only the map page and the GeoJSON show the comments.
  DirectoryShards shards(check_pool != nullptr ? ShardBits(pool.Threads()) : 0,
                         platform.InputSize() / kBytesPerStation, options.map || options.geojson);

  TextCheck text;                 // of the lines, for the network outputs
  std::unique_ptr<LintLog> lint;  // with --lint, what the diagnostics need
  if (options.lint) lint = std::make_unique<LintLog>();
  FirstPass(platform, check_pool, run, shards, network ? &text : nullptr, lint.get());

  Screen& screen = platform.ScreenOutput();
  const bool cross_checked = run.ErrorCount == 0;
  CrossCheckResult link;
  if (cross_checked) {
    CrossCheck(platform, check_pool, shards, run, lint != nullptr, link);
  } else {
    screen.PutNumber(run.ErrorCount);
    screen.Put(" errors found");
    screen.EndLine();
  }

  int64_t warnings = 0;
  if (lint) {
    LintLinkFaults lint_faults{&link.faults, std::move(link.missing)};
    warnings = WriteLint(platform.DiagnosticOutput(), platform.InputPath(), *lint, reported,
                         HasStations(shards), cross_checked ? &lint_faults : nullptr);
    lint.reset();
    if (!options.map) reported = ReportedFaults();  // read by nothing further
  }

  WriteVerdict(screen, run);
  if (network) {
    shards.ReleaseLookup();  // the outputs look no callsign up
    WriteNetworkOutputs(options, pool, shards, cross_checked ? &link.faults : nullptr, run,
                        text.Encoding(), reported, platform);
  }

  shards.Release();
  screen.Flush();
  platform.DiagnosticOutput().Flush();
  platform.PollInterrupt();
  // With --lint, --strict counts the warnings too.
  return options.strict && run.ErrorCount + warnings > 0 ? kStatusErrorsFound : 0;
}

int RunCommandLine(std::span<const TextView> arguments, Platform& platform) {
  const CommandLine line = ParseCommandLine(arguments);
  Screen& screen = platform.ScreenOutput();
  switch (line.request) {
    case Request::kRun: {
      Output& diagnostics = platform.DiagnosticOutput();
      for (TextView ignored : line.ignored_options) {
        diagnostics.Put("zorcheck: ");
        diagnostics.Put(ignored);
        diagnostics.Put(" after the data file is ignored (options come first)\n");
      }
      diagnostics.Flush();  // a run that ends early flushes only the screen
      return RunCheck(line, platform);
    }
    case Request::kHelp:
      screen.Put(UsageText());
      screen.Flush();
      return 0;
    case Request::kVersion:
      screen.Put(VersionText());
      screen.Flush();
      return 0;
    case Request::kMissingFile:
      screen.PutMessage({"Option ", line.bad_option, " needs a file name (try zorcheck --help)"});
      return kStatusUsage;
    case Request::kMissingValue:
      screen.PutMessage({"Option ", line.bad_option, " needs a value (try zorcheck --help)"});
      return kStatusUsage;
    case Request::kUnknownOption:
    case Request::kBadValue:
      break;
  }
  screen.PutMessage(
      {line.request == Request::kBadValue ? "Bad value for option " : "Unknown option ",
       line.bad_option, " (try zorcheck --help)"});
  return kStatusUsage;
}

}  // namespace zorcheck
