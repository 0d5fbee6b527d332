#include "driver/options.h"

namespace zorcheck {
namespace {

// A whole decimal number from 1 to kMaxThreads (leading zeros allowed), or 0.
int ThreadCount(TextView text) {
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
    if (n > kMaxThreads) return 0;  // before it can grow past an int
  }
  return n;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const TextView> arguments) {
  CommandLine line;
  size_t i = 0;
  for (; i < arguments.size(); ++i) {
    const TextView a = arguments[i];
    if (a.size() < 2 || a[0] != '-') break;  // the data file ("-" alone included)
    if (a == "--") {
      ++i;
      break;
    }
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
    if (a == "--report") {
      line.options.report = true;
      continue;
    }
    if (a == "--map" || a == "--geojson") {
      if (i + 1 == arguments.size()) {
        line.request = Request::kMissingFile;
        line.bad_option = a;
        return line;
      }
      const bool map = a == "--map";
      (map ? line.options.map : line.options.geojson) = true;
      (map ? line.options.map_file : line.options.geojson_file) = arguments[++i];
      continue;
    }
    line.request = Request::kUnknownOption;
    line.bad_option = a;
    return line;
  }
  if (i < arguments.size()) {
    line.has_data_file = true;
    line.data_file = arguments[i];
  }
  return line;
}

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
         "      --report          after the summary, print a report of the network: its\n"
         "                        link faults and longest link, its islands, the relays and\n"
         "                        links whose loss splits one with the stations cut off, the\n"
         "                        stations not placed\n"
         "      --map FILE        write a map of the network to FILE, one HTML page\n"
         "      --geojson FILE    write the network to FILE as GeoJSON\n"
         "      --threads N       check on N threads, 1 to 1024 (default: one for each core\n"
         "                        the process may use; a small file, or one read from a pipe,\n"
         "                        or a run with --report, --map or --geojson, on one thread)\n"
         "      --                end of options (for a data file named -name)\n"
         "\n"
         "Exit status:\n"
         "  0    the run ended normally, whatever it found (unless --strict)\n"
         "  1    errors were found, with --strict\n"
         "  2    the data file was not found, or is a directory\n"
         "  3    a directory of the data file's path was not found\n"
         "  4    too many open files\n"
         "  5    access to the data file was denied\n"
         "  162  the data file could not be opened for another reason\n"
         "  64   unknown option, --map or --geojson without a file, or a bad count for\n"
         "       --threads\n"
         "  80   the error file would overwrite the data file, or a map or GeoJSON file\n"
         "       the data file or the error file\n"
         "  255  interrupted (Ctrl-C)\n"
         "  NNN  after \"Runtime error NNN at ...\": 101 disk full, 150 write-protected,\n"
         "       162 device error, 203 out of memory, 2-5 as above\n"
         "\n"
         "See zorcheck(1).\n";
}

TextView VersionText() {
  return "zorcheck " ZORCHECK_VERSION "\n";
}

}  // namespace zorcheck
