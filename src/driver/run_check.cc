#include "driver/run_check.h"

#include <memory>

#include "common/run_state.h"
#include "directory/directory.h"
#include "driver/file_names.h"
#include "driver/line_reader.h"
#include "linkcheck/link_check.h"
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

}  // namespace

int RunCommandLine(std::span<const TextView> arguments, Platform& platform) {
  const CommandLine line = ParseCommandLine(arguments);
  Screen& screen = platform.ScreenOutput();
  switch (line.request) {
    case Request::kRun:
      return RunCheck(line, platform);
    case Request::kHelp:
      screen.Put(UsageText());
      screen.Flush();
      return 0;
    case Request::kVersion:
      screen.Put(VersionText());
      screen.Flush();
      return 0;
    case Request::kUnknownOption:
      break;
  }
  screen.Put("Unknown option ");
  screen.Put(line.UnknownOption);
  screen.Put(" (try zorcheck --help)");
  screen.EndLine();
  screen.Flush();
  return kStatusUnknownOption;
}

int RunCheck(const CommandLine& line, Platform& platform) {
  RunState run;
  Screen& screen = platform.ScreenOutput();

  FileNames names = MakeFileNames(line.HasDataFile, line.DataFile,
                                  [&platform](TextView name) { return platform.IsFile(name); });
  run.InputName = names.InputName;
  run.ErrorName = names.ErrorName;

  if (int cause = platform.OpenInput(run.InputName); cause != 0) {
    screen.Put("File ");
    screen.Put(run.InputName);
    screen.Put(" not found");
    screen.EndLine();
    screen.Flush();
    return cause;
  }
  // Creating the error file would destroy the data file before a line is read.
  if (run.InputName == run.ErrorName || platform.IsInputFile(run.ErrorName)) {
    screen.Put("Error file ");
    screen.Put(run.ErrorName);
    screen.Put(" would overwrite the data file");
    screen.EndLine();
    screen.Flush();
    platform.CloseInput();
    return kStatusWouldOverwrite;
  }

  platform.CreateErrorFile(run.ErrorName);
  run.ErrorFile = &platform.ErrorOutput();
  WriteListHeader(*run.ErrorFile, kGeneralListHeader, run.InputName);

  // A typical record takes about a hundred bytes and names about one new station.
  constexpr uint64_t kBytesPerStation = 100;
  auto directory = std::make_unique<Directory>();
  directory->InitDirectory(platform.InputSize() / kBytesPerStation);
  RecordParser parser(run, *directory);

  screen.Put("Processing ");
  screen.Put(run.InputName);
  screen.EndLine();

  LineReader reader(platform);
  while (!reader.AtEnd()) {
    ++run.LineNo;
    TextView CurrentLine = reader.ReadLine();
    screen.PutCounter(run.LineNo);
    CurrentLine = PrepareLine(CurrentLine, run.IsCommentLine);
    ++run.RecordCount;
    parser.ParseRecord(CurrentLine, run.LineNo, run.IsCommentLine);
  }
  parser.Flush();
  platform.PollInterrupt();

  platform.CloseInput();
  platform.CloseErrorFile();

  screen.PutNumber(run.RecordCount);
  screen.Put(" records in ");
  screen.PutNumber(run.LineNo);
  screen.Put(" lines");
  screen.EndLine();

  if (run.ErrorCount > 0) {
    screen.PutNumber(run.ErrorCount);
    screen.Put(" errors found");
    screen.EndLine();
  } else {
    // Found before the error file is rewritten: running out of memory in the walk must not
    // leave a bare header, which reads as a clean network.
    std::vector<LinkFault> faults = FindLinkFaults(*directory);
    platform.PollInterrupt();  // a Ctrl-C in the walk is seen before the file is rewritten
    platform.CreateErrorFile(run.ErrorName);
    WriteListHeader(*run.ErrorFile, kLinklistHeader, run.InputName);
    ReportLinkFaults(faults, *directory, run);
    platform.CloseErrorFile();
    if (run.ErrorCount > 0) {
      screen.PutNumber(run.ErrorCount);
      screen.Put(" linklist errors found");
      screen.EndLine();
    }
  }

  if (run.ErrorCount > 0) {
    screen.Put("  (See ");
    screen.Put(run.ErrorName);
    screen.Put(" for Details)");
  } else {
    screen.Put("No errors found");
  }
  screen.EndLine();

  directory->Release();
  screen.Flush();
  platform.PollInterrupt();
  return line.options.Strict && run.ErrorCount > 0 ? kStatusErrorsFound : 0;
}

}  // namespace zorcheck
