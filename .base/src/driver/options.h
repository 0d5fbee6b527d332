// The command line: options, then the data file argument.
//
// Arguments before the data file that begin with "-" (other than "-" alone) are options; "--"
// ends them; the first other argument is the data file; arguments after it are ignored. A
// data file whose name begins with "-" is named ./-name or given after "--".
//
// Adding an option: a field in Options, a branch in ParseCommandLine, a line in the usage text.
#ifndef ZORCHECK_DRIVER_OPTIONS_H_
#define ZORCHECK_DRIVER_OPTIONS_H_

#include <span>

#include "common/short_text.h"

namespace zorcheck {

struct Options {
  bool strict = false;  // --strict: a normal end with errors found gives status 1
  bool lint = false;    // --lint: errors and warnings on standard error, NAME:LINE: form
  bool force = false;   // --force: an output file may replace a file zorcheck did not write
  bool report = false;  // --report: the network report after the summary
  bool map = false;     // --map FILE: the map page of the network
  TextView map_file;
  bool geojson = false;  // --geojson FILE: the network as GeoJSON
  TextView geojson_file;
  int threads = 0;  // --threads N, 1 to kMaxThreads; 0: the cores the process may use
};

inline constexpr int kMaxThreads = 1024;

// What the command line asks for.
enum class Request {
  kRun,            // check the data file
  kHelp,           // --help, -h: print the usage text
  kVersion,        // --version: print the version
  kUnknownOption,  // an option not known: say so
  kMissingFile,    // an option that names a file came last: say so
  kBadValue,       // --threads without a good count: say so
};

struct CommandLine {
  Request request = Request::kRun;
  Options options;
  bool has_data_file = false;
  TextView data_file;  // the data file argument, when there is one
  // The option a refused command line's message names: the one not known, the one without
  // its file, or the one whose value is bad.
  TextView bad_option;
};

// arguments: the command line without the program name.
CommandLine ParseCommandLine(std::span<const TextView> arguments);

// The text --help prints and the line --version prints, with LF line ends.
TextView UsageText();
TextView VersionText();

}  // namespace zorcheck

#endif  // ZORCHECK_DRIVER_OPTIONS_H_
