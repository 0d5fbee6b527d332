// The command line: options, then the data file argument; and the exit statuses.
//
// Arguments before the data file that begin with "-" (other than "-" alone) are options; "--"
// ends them; the first other argument is the data file; arguments after it are ignored. A
// data file whose name begins with "-" is named ./-name or given after "--". An option that
// takes a value takes it after "=" or as the next argument; for a file name that next
// argument must not begin with "-" (a file named -name is given as ./-name or --map=-name).
//
// One table, OptionTable(), names every option, what it takes and its --help text; the parser
// and the usage text are made from it, and a test holds README.md and the manual page to it.
// ExitStatusTable() does the same for the exit statuses. Adding an option: a field in
// Options and a row in the table.
#ifndef ZORCHECK_CLI_OPTIONS_H_
#define ZORCHECK_CLI_OPTIONS_H_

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

// What an option does with the arguments.
enum class OptionKind {
  kRequest,  // asks for something other than a run (--help, --version): parsing ends
  kEnd,      // "--": the next argument is the data file
  kFlag,     // sets its flag
  kFile,     // sets its flag and takes a file name, never empty, not the next "-..." argument
  kCount,    // takes the thread count, 1 to kMaxThreads
  kText,     // takes a text, whatever the next argument is
};

// A row of the table. --help shows NAME=VALUE (or -A, NAME) and the help text wrapped.
struct OptionSpec {
  TextView name = {};   // "--map"
  TextView alias = {};  // another name ("-h"), or empty
  OptionKind kind = OptionKind::kFlag;
  TextView value_name = {};            // what it takes, as --help names it ("FILE"); empty for none
  TextView help = {};                  // one paragraph, which the usage text wraps
  Request request = Request::kRun;     // of a kRequest
  bool Options::*flag = nullptr;       // of a kFlag or kFile
  TextView Options::*value = nullptr;  // of a kFile or kText
};

// Every option, in the order --help lists them.
std::span<const OptionSpec> OptionTable();

// Exit statuses of their own; a run-time error stop ends with its error number, a Ctrl-C
// with 255, a data file that cannot be opened with the number of the cause.
inline constexpr int kStatusErrorsFound = 1;  // with --strict
// A command line refused: an unknown option, a missing file name or value, a bad count.
inline constexpr int kStatusUsage = 64;
inline constexpr int kStatusWouldOverwrite = 80;  // DOS "file exists"

struct ExitStatusSpec {
  TextView status;  // the number, or "NNN" for a run-time error stop's
  TextView help;
};

// Every exit status, in the order --help lists them.
std::span<const ExitStatusSpec> ExitStatusTable();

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

// The text --help prints, made from the tables, with LF line ends and lines of at most
// kUsageWidth characters; and the line --version prints.
inline constexpr size_t kUsageWidth = 80;
TextView UsageText();
TextView VersionText();

}  // namespace zorcheck

#endif  // ZORCHECK_CLI_OPTIONS_H_
