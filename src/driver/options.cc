/*
 * Turns the command line into a CommandLine value and supplies the usage and version texts; it
 * prints nothing itself. ParseCommandLine walks the arguments from left to right, filling in the
 * options until it meets the data file or "--". A request for help or the version, or the first
 * faulty option, ends the walk at once and leaves the rest unread. What follows the data file is
 * not parsed, only searched for arguments that look like options.
 */
#include "driver/options.h"

namespace zorcheck {
namespace {

// A whole decimal number from 1 to kMaxThreads (leading zeros allowed), or 0.
int ThreadCount(TextView text) {
  // Since 0 stands for a bad count, an empty text, "0", "+4" and "4x" are all refused alike, while
  // "008" gives 8.
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
    if (n > kMaxThreads) return 0;  // before it can grow past an int
  }
  return n;
}

// The field of an option that takes a text, given as NAME TEXT or NAME=TEXT; nullptr for
// any other argument.
TextView* TextOption(TextView argument, Options& options) {
  // Without "=" find gives npos and substr keeps the whole argument, so one comparison serves both
  // forms. The name must match in full: "--titles" is not taken for "--title".
  const TextView name = argument.substr(0, argument.find('='));
  if (name == "--title") return &options.title;
  if (name == "--tiles") return &options.tiles;
  if (name == "--attribution") return &options.attribution;
  return nullptr;
}

}  // namespace

// The title, tiles and attribution fields are views into the arguments, so the characters behind
// arguments must outlive the result.
CommandLine ParseCommandLine(std::span<const TextView> arguments) {
  CommandLine line;
  size_t i = 0;
  for (; i < arguments.size(); ++i) {
    const TextView a = arguments[i];
    // The size test comes first because an empty argument has no a[0]; such an argument counts as
    // the data file, with an empty name.
    if (a.size() < 2 || a[0] != '-') break;  // the data file ("-" alone included)
    // Stepping past "--" makes the next argument the data file whatever it begins with: "-- -name"
    // gives "-name".
    if (a == "--") {
      ++i;
      break;
    }
    // The order of the arguments decides: "--help --bogus" asks for help, "--bogus --help" reports
    // the unknown option.
    if (a == "--help" || a == "-h") {
      line.request = Request::kHelp;
      return line;
    }
    if (a == "--version") {
      line.request = Request::kVersion;
      return line;
    }
    if (a == "--strict") {
      line.options.strict = true;
      continue;
    }
    if (a == "--lint") {
      line.options.lint = true;
      continue;
    }
    if (a == "--force") {
      line.options.force = true;
      continue;
    }
    if (a == "--threads" || a.starts_with("--threads=")) {
      // The count follows the "=", or is the next argument.
      TextView count;
      // "--threads=" is 10 characters long. As the last argument, a bare "--threads" leaves count
      // empty, which ThreadCount turns into 0 and so into a bad value. A following option is taken
      // as the count too: "--threads --lint" is refused.
      if (a.starts_with("--threads=")) {
        count = a.substr(10);
      } else if (i + 1 < arguments.size()) {
        count = arguments[++i];
      }
      line.options.threads = ThreadCount(count);
      if (line.options.threads == 0) {
        line.request = Request::kBadValue;
        line.bad_option = a;
        return line;
      }
      continue;
    }
    // Unlike a file name, the text may begin with "-" or be empty: "--title --lint" sets the title
    // to "--lint", and "--title=" is accepted. Only the first "=" separates, so "--title=a=b"
    // gives "a=b". The value is missing only when the bare name is the last argument.
    if (TextView* text = TextOption(a, line.options)) {
      // The text follows the "=", or is the next argument.
      if (const size_t equals = a.find('='); equals != TextView::npos) {
        *text = a.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        *text = arguments[++i];
      } else {
        line.request = Request::kMissingValue;
        line.bad_option = a;
        return line;
      }
      continue;
    }
    if (a == "--report") {
      line.options.report = true;
      continue;
    }
    if (a == "--map" || a == "--geojson" || a.starts_with("--map=") ||
        a.starts_with("--geojson=")) {
      // The name follows the "=", or is the next argument unless that begins with "-".
      const size_t equals = a.find('=');
      // The bare name, with any "=" part removed, serves both to tell the two options apart and to
      // name the option in an error.
      const TextView option = a.substr(0, equals);
      TextView file;
      if (equals != TextView::npos) {
        file = a.substr(equals + 1);
      } else if (i + 1 < arguments.size() && !arguments[i + 1].starts_with('-')) {
        file = arguments[++i];
      }
      // Reached by "--map=", by "--map" at the end or before an argument that begins with "-", and
      // by an empty next argument. A name that does begin with "-" can still be given as
      // "--map=-name".
      if (file.empty()) {
        line.request = Request::kMissingFile;
        line.bad_option = option;
        return line;
      }
      // When an option is repeated, the last file name replaces the earlier one.
      const bool map = option == "--map";
      (map ? line.options.map : line.options.geojson) = true;
      (map ? line.options.map_file : line.options.geojson_file) = file;
      continue;
    }
    // The plain switches are compared whole, so "--lint=1" ends up here, as does a lone "-x".
    line.request = Request::kUnknownOption;
    line.bad_option = a;
    return line;
  }
  // i is now at the data file, or past the end when none was given. Options behind it have no
  // effect: in "net.dat --strict" strict is not set and "--strict" goes into ignored_options;
  // arguments without a leading "-" are dropped without a record.
  if (i < arguments.size()) {
    line.has_data_file = true;
    line.data_file = arguments[i];
    for (++i; i < arguments.size(); ++i) {
      if (arguments[i].starts_with('-')) line.ignored_options.push_back(arguments[i]);
    }
  }
  return line;
}

// The view refers to a string literal, so it stays valid for the whole run. The limits in it are
// plain text: a change to kMaxThreads has to be repeated here by hand.
TextView UsageText() {
  return "Usage: zorcheck [OPTION]... [DATAFILE]\n"
         "Check the station data file of a packet-radio relay map.\n"
         "\n"
         "Reads DATAFILE (default ZORBELT.DAT) and writes every malformed record into the\n"
         "error file of the same name with the extension .ERR, in the same directory; when\n"
         "the data file is free of format errors, cross-checks its links and lists the\n"
         "faults there instead. The data file is never written.\n"
         "\n"
         "Options:\n"
         "  -h, --help            print this text and exit\n"
         "      --version         print the version and exit\n"
         "      --strict          exit with status 1 when errors were found\n"
         "      --lint            also write every error, and warnings of likely faults, to\n"
         "                        standard error as NAME:LINE: error: TEXT (or warning:),\n"
         "                        for an editor or CI; with --strict, warnings count too\n"
         "      --report          after the summary, print a report of the network: its\n"
         "                        link faults and longest link, its islands, the relays and\n"
         "                        links whose loss splits one with the stations cut off, the\n"
         "                        stations not placed\n"
         "      --map FILE        write a map of the network to FILE, one HTML page\n"
         "                        (also --map=FILE); past 100000 stations, the stations\n"
         "                        and faults counted by Maidenhead square\n"
         "      --geojson FILE    write the network to FILE as GeoJSON\n"
         "                        (also --geojson=FILE)\n"
         "      --force           let --map and --geojson replace a file zorcheck did not\n"
         "                        write\n"
         "      --title TEXT      the map page's title (default: Relay map of DATAFILE)\n"
         "      --tiles URL       draw map tiles from URL, a {z}/{x}/{y} address, under the\n"
         "                        map page's network (default: none, nothing is fetched; the\n"
         "                        land and borders built in are drawn)\n"
         "      --attribution TEXT  the tiles' credit line, as their provider asks for it\n"
         "      --threads N       check on N threads, 1 to 1024 (default: one for each core\n"
         "                        the process may use; a small file, or one read from a pipe,\n"
         "                        or a run with --report, --map or --geojson, on one thread)\n"
         "      --                end of options (for a data file named -name)\n"
         "\n"
         "Arguments after the data file are ignored; those that begin with \"-\" are named\n"
         "on standard error.\n"
         "\n"
         "Exit status:\n"
         "  0    the run ended normally, whatever it found (unless --strict)\n"
         "  1    errors were found, with --strict (or warnings, with --strict --lint)\n"
         "  2    the data file was not found, or is a directory\n"
         "  3    a directory of the data file's path was not found\n"
         "  4    too many open files\n"
         "  5    access to the data file was denied\n"
         "  162  the data file could not be opened for another reason\n"
         "  64   unknown option, --map or --geojson without a file, --title, --tiles or\n"
         "       --attribution without a value, or a bad count for --threads\n"
         "  80   the error file would overwrite the data file, or a map or GeoJSON file\n"
         "       would overwrite the data file, the error file or (without --force) a\n"
         "       file zorcheck did not write\n"
         "  255  interrupted (Ctrl-C)\n"
         "  NNN  after \"Runtime error NNN at ...\": 101 disk full, 150 write-protected,\n"
         "       162 device error, 203 out of memory, 2-5 as above\n"
         "\n"
         "See zorcheck(1).\n";
}

TextView VersionText() {
  // Adjacent literals are joined while compiling, so ZORCHECK_VERSION must be a macro that expands
  // to a string literal.
  return "zorcheck " ZORCHECK_VERSION "\n";
}

}  // namespace zorcheck
