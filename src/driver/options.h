// The command line: options, then the data file argument.
//
// Arguments before the data file that begin with "-" (other than "-" alone) are options; "--"
// ends them; the first other argument is the data file; arguments after it are ignored. A
// data file whose name begins with "-" is named ./-name or given after "--". An option that
// names a file takes it after "=" or as the next argument, which then must not begin with "-"
// (a file named -name is given as ./-name or --map=-name).
//
// Adding an option: a field in Options, a branch in ParseCommandLine, a line in the usage text.
#ifndef ZORCHECK_DRIVER_OPTIONS_H_
#define ZORCHECK_DRIVER_OPTIONS_H_

#include <span>
#include <vector>

#include "common/short_text.h"

namespace zorcheck {

struct Options {
  bool strict = false;  // --strict: a normal end with errors found gives status 1
  bool lint = false;    // --lint: errors and warnings on standard error, NAME:LINE: form
  bool force = false;   // --force: an output file may replace a file zorcheck did not write
  bool report = false;  // --report: the network report after the summary
  bool map = false;     // --map FILE, --map=FILE: the map page of the network
  TextView map_file;
  bool geojson = false;  // --geojson FILE, --geojson=FILE: the network as GeoJSON
  TextView geojson_file;
  int threads = 0;       // --threads N, 1 to kMaxThreads; 0: the cores the process may use
  TextView title;        // --title TEXT: the map page's title (empty: the default)
  TextView tiles;        // --tiles URL: map tiles under the map page's network (empty: none)
  TextView attribution;  // --attribution TEXT: the tiles' credit line
};

inline constexpr int kMaxThreads = 1024;

// What the command line asks for.
enum class Request {
  kRun,            // check the data file
  kHelp,           // --help, -h: print the usage text
  kVersion,        // --version: print the version
  kUnknownOption,  // an option not known: say so
  kMissingFile,    // an option that names a file came without one: say so
  kBadValue,       // --threads without a good count: say so
  kMissingValue,   // --title, --tiles or --attribution came last: say so
};

struct CommandLine {
  Request request = Request::kRun;
  Options options;
  bool has_data_file = false;
  TextView data_file;  // the data file argument, when there is one
  // The arguments after the data file that begin with "-", in order: ignored, but named on
  // standard error, as a user may have meant them as options.
  std::vector<TextView> ignored_options;
  // The option a refused command line's message names: the one not known, the one without
  // its file or its value, or the one whose value is bad.
  TextView bad_option;
};

// arguments: the command line without the program name.
CommandLine ParseCommandLine(std::span<const TextView> arguments);

// The text --help prints and the line --version prints, with LF line ends.
TextView UsageText();
TextView VersionText();

}  // namespace zorcheck

#endif  // ZORCHECK_DRIVER_OPTIONS_H_
