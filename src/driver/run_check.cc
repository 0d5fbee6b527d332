#include "driver/run_check.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "common/run_state.h"
#include "common/string_sink.h"
#include "directory/directory.h"
#include "driver/file_names.h"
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

}  // namespace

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

int RunCheck(const CommandLine& line, Platform& platform) {
  RunState run;
  Screen& screen = platform.ScreenOutput();

  FileNames names = MakeFileNames(line.has_data_file, line.data_file,
                                  [&platform](TextView name) { return platform.IsFile(name); });
  run.InputName = names.InputName;
  run.ErrorName = names.ErrorName;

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
  const bool network = WantsNetworkOutputs(line.options);
  if (network && !AcceptNetworkOutputs(line.options, run, platform)) {
    platform.CloseInput();
    return kStatusWouldOverwrite;
  }
  if (line.options.map) platform.KeepErrorFileText();  // the map lists its lines

  platform.CreateErrorFile(run.ErrorName);
  run.ErrorFile = &platform.ErrorOutput();
  WriteListHeader(*run.ErrorFile, kGeneralListHeader, run.InputName);

  // A typical record takes about a hundred bytes and names about one new station.
  constexpr uint64_t kBytesPerStation = 100;
  const uint64_t expected_stations = platform.InputSize() / kBytesPerStation;
  // On several threads the directory is in shards, checked side by side; on one it is one
  // shard, and the run is the plain loop below.
  const int run_threads = RunThreads(line.options, platform);
  const int threads = CheckThreads(run_threads, platform);
  std::unique_ptr<WorkerPool> pool;
  if (threads > 1) pool = std::make_unique<WorkerPool>(threads);
  if (pool && pool->Threads() <= 1) pool.reset();  // the system gave too few threads
  DirectoryShards shards(pool ? ShardBits(pool->Threads()) : 0, expected_stations);
  Directory& directory = shards.Shard(0);  // the whole of it on one thread

  screen.Put("Processing ");
  screen.Put(run.InputName);
  screen.EndLine();

  TextCheck text;                 // of the lines, for the network outputs
  std::unique_ptr<LintLog> lint;  // with --lint, what the diagnostics need
  if (line.options.lint) lint = std::make_unique<LintLog>();
  if (pool) {
    const int read_error = ParallelFirstPass(platform, platform.ReadSize(), *pool, run, screen,
                                             shards, network ? &text : nullptr, lint.get());
    if (read_error != 0) platform.StopAtRead(read_error);
  } else {
    RecordParser parser(run, directory, lint.get());
    LineReader reader(platform, platform.ReadSize());
    // With --lint, a line's error lines gather here first, then go to the error file and to
    // the log, before the next line is read.
    StringSink line_errors;
    std::unique_ptr<Output> line_error_out;
    if (lint) {
      line_error_out = std::make_unique<Output>(&line_errors);
      run.ErrorFile = line_error_out.get();
    }
    while (!reader.AtEnd()) {
      ++run.LineNo;
      TextView CurrentLine = reader.ReadLine();
      if (network) text.Add(CurrentLine, reader.LastLineCut());
      if (lint) lint->AddLine(run.LineNo, CurrentLine, reader.LastLineCut());
      screen.PutCounter(run.LineNo);
      CurrentLine = PrepareLine(CurrentLine, run.IsCommentLine);
      ++run.RecordCount;
      parser.ParseRecord(CurrentLine, run.LineNo, run.IsCommentLine);
      if (lint && line_error_out->Buffered() > 0) {
        line_error_out->Flush();
        platform.ErrorOutput().Put(line_errors.text);
        lint->AddErrors(line_errors.text);
        line_errors.text.clear();
      }
    }
    run.ErrorFile = &platform.ErrorOutput();
    parser.Flush();
  }
  platform.PollInterrupt();

  platform.CloseInput();
  platform.CloseErrorFile();

  screen.PutNumber(run.RecordCount);
  screen.Put(" records in ");
  screen.PutNumber(run.LineNo);
  screen.Put(" lines");
  screen.EndLine();

  std::vector<LinkFault> faults;
  LintLinkFaults lint_faults;  // with --lint: the faults' error lines and missing links
  StringSink link_error_lines;
  const bool cross_checked = run.ErrorCount == 0;
  if (!cross_checked) {
    screen.PutNumber(run.ErrorCount);
    screen.Put(" errors found");
    screen.EndLine();
  } else {
    // Found before the error file is rewritten: running out of memory in the walk must not
    // leave a bare header, which reads as a clean network.
    std::vector<MissingLink>* missing = lint ? &lint_faults.missing : nullptr;
    faults = pool ? FindLinkFaultsInParallel(shards, *pool, missing)
                  : FindLinkFaults(directory, missing);
    platform.PollInterrupt();  // a Ctrl-C in the walk is seen before the file is rewritten
    platform.CreateErrorFile(run.ErrorName);
    WriteListHeader(*run.ErrorFile, kLinklistHeader, run.InputName);
    // With --lint the list is kept, then written whole.
    Output link_errors(&link_error_lines);
    if (lint) run.ErrorFile = &link_errors;
    if (pool) {
      ReportLinkFaults(faults, shards, run);
    } else {
      ReportLinkFaults(faults, directory, run);
    }
    if (lint) {
      link_errors.Flush();
      run.ErrorFile = &platform.ErrorOutput();
      run.ErrorFile->Put(link_error_lines.text);
      lint_faults.faults = &faults;
      lint_faults.error_lines = link_error_lines.text;
    }
    platform.CloseErrorFile();
    if (run.ErrorCount > 0) {
      screen.PutNumber(run.ErrorCount);
      screen.Put(" linklist errors found");
      screen.EndLine();
    }
  }

  int64_t warnings = 0;
  if (lint) {
    warnings = WriteLint(platform.DiagnosticOutput(), platform.InputPath(), *lint,
                         HasStations(shards), cross_checked ? &lint_faults : nullptr);
    lint.reset();
  }

  if (run.ErrorCount > 0) {
    screen.Put("  (See ");
    screen.Put(run.ErrorName);
    screen.Put(" for Details)");
  } else {
    screen.Put("No errors found");
  }
  screen.EndLine();
  if (network) {
    pool.reset();  // the outputs' steps have workers of their own
    WriteNetworkOutputs(line.options, run_threads, shards, cross_checked ? &faults : nullptr, run,
                        text.Encoding(), platform.ErrorFileText(), platform);
  }

  shards.Release();
  screen.Flush();
  platform.DiagnosticOutput().Flush();
  platform.PollInterrupt();
  // With --lint, --strict counts the warnings too.
  return line.options.strict && run.ErrorCount + warnings > 0 ? kStatusErrorsFound : 0;
}

}  // namespace zorcheck
