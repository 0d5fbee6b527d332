/*
 * Parses the command line and writes the usage text, both from one table of options, so an
 * option's spelling, its help and the field it sets stay together. Parsing goes from left to
 * right, looks each option up by name and lets its kind decide how a value is taken and where it
 * is stored. The first request or fault ends the parse at once; otherwise the first argument that
 * is not an option becomes the data file. The usage text is laid out by one wrapping routine,
 * which also serves the table of exit statuses.
 */
#include "cli/options.h"

#include <algorithm>
#include <string>

namespace zorcheck {
namespace {

// Table order is the order in the usage text. An entry must fill the fields its kind reads: kFlag
// the flag, kText the value, kFile both, kRequest the request. A kCount entry names no member,
// because the parser stores its number straight into options.threads; a second count option would
// overwrite the first. An empty value_name also means that the option refuses "=".
constexpr OptionSpec kOptions[] = {
    {.name = "--help",
     .alias = "-h",
     .kind = OptionKind::kRequest,
     .help = "print this text and exit",
     .request = Request::kHelp},
    {.name = "--version",
     .kind = OptionKind::kRequest,
     .help = "print the version and exit",
     .request = Request::kVersion},
    {.name = "--strict",
     .kind = OptionKind::kFlag,
     .help = "exit with status 1 when errors were found",
     .flag = &Options::strict},
    {.name = "--lint",
     .kind = OptionKind::kFlag,
     .help = "also write every error, and warnings of likely faults, to standard error as "
             "NAME:LINE: error: TEXT (or warning:), for an editor or CI; with --strict, "
             "warnings count too",
     .flag = &Options::lint},
    {.name = "--report",
     .kind = OptionKind::kFlag,
     .help = "after the summary, print a report of the network: its link faults and longest "
             "link, its islands, the relays and links whose loss splits one with the stations "
             "cut off, the stations not placed",
     .flag = &Options::report},
    {.name = "--map",
     .kind = OptionKind::kFile,
     .value_name = "FILE",
     .help = "write a map of the network to FILE, one HTML page (past 100000 "
             "stations, the stations and faults counted by Maidenhead square)",
     .flag = &Options::map,
     .value = &Options::map_file},
    {.name = "--geojson",
     .kind = OptionKind::kFile,
     .value_name = "FILE",
     .help = "write the network to FILE as GeoJSON",
     .flag = &Options::geojson,
     .value = &Options::geojson_file},
    {.name = "--force",
     .kind = OptionKind::kFlag,
     .help = "let --map and --geojson replace a file zorcheck did not write",
     .flag = &Options::force},
    {.name = "--title",
     .kind = OptionKind::kText,
     .value_name = "TEXT",
     .help = "the map page's title (default: Relay map of DATAFILE)",
     .value = &Options::title},
    {.name = "--tiles",
     .kind = OptionKind::kText,
     .value_name = "URL",
     .help = "draw map tiles from URL, a {z}/{x}/{y} address, under the map page's network "
             "(default: none, nothing is fetched; the land and borders built in are drawn)",
     .value = &Options::tiles},
    {.name = "--attribution",
     .kind = OptionKind::kText,
     .value_name = "TEXT",
     .help = "the tiles' credit line, as their provider asks for it",
     .value = &Options::attribution},
    {.name = "--threads",
     .kind = OptionKind::kCount,
     .value_name = "N",
     .help = "check on N threads, 1 to 1024 (default: one for each core the process may use; "
             "a file of less than 4 MB, or one read from a pipe, is checked on one thread); "
             "--report, --map and --geojson are made on N threads too"},
    {.name = "--",
     .kind = OptionKind::kEnd,
     .help = "end of options (for a data file named -name)"},
};

// The statuses are strings because they are only printed here, and NNN stands for a range of
// numbers. Changing an entry changes the usage text, not what the program returns.
constexpr ExitStatusSpec kExitStatuses[] = {
    {"0", "the run ended normally, whatever it found (unless --strict)"},
    {"1", "errors were found, with --strict (or warnings, with --strict --lint)"},
    {"2", "the data file was not found, or is a directory"},
    {"3", "a directory of the data file's path was not found"},
    {"4", "too many open files"},
    {"5", "access to the data file was denied"},
    {"162", "the data file could not be opened for another reason"},
    {"64",
     "an unknown option, --map or --geojson without a file name, --title, --tiles or "
     "--attribution without a value, or a bad count for --threads"},
    {"80",
     "refused: the error file would overwrite the data file, or a map or GeoJSON file "
     "would overwrite the data file, the error file or, without --force, a file that "
     "zorcheck did not write"},
    {"255", "interrupted (Ctrl-C)"},
    {"NNN",
     "after \"Runtime error NNN at ...\": 101 disk full, 150 write-protected, "
     "162 device error, 203 out of memory, 2-5 as above"},
};

// The option named `name` (the argument up to its "="), or nullptr.
const OptionSpec* FindOption(TextView name) {
  for (const OptionSpec& option : kOptions) {
    if (name == option.name || (!option.alias.empty() && name == option.alias)) return &option;
  }
  return nullptr;
}

// A whole decimal number from 1 to kMaxThreads (leading zeros allowed), or 0.
int ThreadCount(TextView text) {
  // Starting from 0 makes an empty text come out as 0, the same answer as for a bad one; "007"
  // gives 7, and "4x" gives 0 at the x.
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
    // Checked after every digit, so n is at most kMaxThreads before the next multiplication,
    // however long the text is.
    if (n > kMaxThreads) return 0;  // before it can grow past an int
  }
  return n;
}

// Appends `head`, then the words of `text` (separated by single blanks) in lines of at most
// kUsageWidth characters, the first beginning at column `indent` or two blanks after `head`,
// the others at column `indent`. A word longer than a line stands on a line of its own.
void AppendWrapped(std::string& out, TextView head, size_t indent, TextView text) {
  std::string line(head);
  // "  -h, --help" has 12 characters and is padded to column 24. "      --attribution=TEXT"
  // already has 24, so its text begins at 26, and only its further lines return to column 24.
  if (!head.empty()) line.resize(std::max(head.size() + 2, indent), ' ');
  bool has_word = false;  // whether `line` holds a word of `text`
  while (!text.empty()) {
    const TextView word = text.substr(0, text.find(' '));
    // The last word has no blank after it, so word.size() + 1 would be one more than is left;
    // remove_prefix must not be given more than the view holds.
    text.remove_prefix(std::min(word.size() + 1, text.size()));
    // The 1 is the blank before the word. Without the has_word test a word too long for any line
    // would first push out a line holding nothing but the head or the indent.
    if (has_word && line.size() + 1 + word.size() > kUsageWidth) {
      out.append(line).push_back('\n');
      line.assign(indent, ' ');
      has_word = false;
    }
    if (has_word) line.push_back(' ');
    line.append(word);
    has_word = true;
  }
  // The last line is still pending when the words run out; an empty text would still write its
  // head.
  out.append(line).push_back('\n');
}

constexpr size_t kOptionColumn = 24;  // where the usage text's option texts begin
constexpr size_t kStatusColumn = 7;   // where its exit status texts begin

std::string MakeUsageText() {
  std::string out =
      "Usage: zorcheck [OPTION]... [DATAFILE]\n"
      "Check the station data file of a packet-radio relay map.\n"
      "\n";
  AppendWrapped(out, "", 0,
                "Reads DATAFILE (default ZORBELT.DAT) and writes every malformed record into "
                "the error file of the same name with the extension .ERR, in the same "
                "directory; when the data file is free of format errors, cross-checks its "
                "links and lists the faults there instead. The data file is never written.");
  out.append("\nOptions:\n");
  for (const OptionSpec& option : kOptions) {
    // Six blanks are as wide as two blanks and "-h, ", so the long names line up with or without
    // an alias.
    std::string head(option.alias.empty() ? "      " : "  ");
    if (!option.alias.empty()) head.append(option.alias).append(", ");
    head.append(option.name);
    if (!option.value_name.empty()) head.append("=").append(option.value_name);
    AppendWrapped(out, head, kOptionColumn, option.help);
  }
  out.append("\n");
  AppendWrapped(out, "", 0,
                "The value of an option may also be the next argument, as in --map FILE or "
                "--threads N. Arguments after the data file are ignored; those that begin "
                "with \"-\" are named on standard error.");
  out.append("\nExit status:\n");
  for (const ExitStatusSpec& status : kExitStatuses) {
    AppendWrapped(out, std::string("  ").append(status.status), kStatusColumn, status.help);
  }
  out.append("\nSee zorcheck(1).\n");
  return out;
}

}  // namespace

std::span<const OptionSpec> OptionTable() {
  return kOptions;
}

std::span<const ExitStatusSpec> ExitStatusTable() {
  return kExitStatuses;
}

CommandLine ParseCommandLine(std::span<const TextView> arguments) {
  CommandLine line;
  // Declared outside the loop because its final value tells where the options ended.
  size_t i = 0;
  for (; i < arguments.size(); ++i) {
    const TextView a = arguments[i];
    if (a.size() < 2 || a[0] != '-') break;  // the data file ("-" alone included)
    const size_t equals = a.find('=');
    const bool has_equals = equals != TextView::npos;
    // Without "=" equals is npos, and substr then gives the whole argument.
    const TextView name = a.substr(0, equals);
    const OptionSpec* option = FindOption(name);
    // "--lint=1" is refused here as an unknown option, since a flag has no value_name; so is
    // "--=x".
    if (option == nullptr || (has_equals && option->value_name.empty())) {
      line.request = Request::kUnknownOption;
      line.bad_option = a;
      return line;
    }
    // The value follows the "=", or is the next argument (for a file name, unless that
    // begins with "-").
    const bool has_next = i + 1 < arguments.size();
    // In this switch, continue goes on to the next argument, while break leaves only the switch
    // and reaches the break below it, which ends the options.
    switch (option->kind) {
      case OptionKind::kRequest:
        // Arguments after the request are not looked at: "--help --bogus" asks for help, "--bogus
        // --help" reports the unknown option.
        line.request = option->request;
        return line;
      case OptionKind::kEnd:
        // Steps past the "--" itself, so that in "-- -name" the index stands at -name, which is
        // taken as the data file though it begins with "-".
        ++i;
        break;
      case OptionKind::kFlag:
        line.options.*option->flag = true;
        continue;
      case OptionKind::kFile: {
        TextView file;
        if (has_equals) {
          file = a.substr(equals + 1);
        } else if (has_next && !arguments[i + 1].starts_with('-')) {
          // Advancing i consumes the value, or the loop would take the file name for the data
          // file.
          file = arguments[++i];
        }
        // Reached with nothing by "--map=", by "--map" at the end and by "--map --lint". A name
        // that begins with "-" can still be given as "--map=-x".
        if (file.empty()) {
          line.request = Request::kMissingFile;
          line.bad_option = name;
          return line;
        }
        line.options.*option->flag = true;
        line.options.*option->value = file;
        continue;
      }
      case OptionKind::kCount: {
        TextView count;
        if (has_equals) {
          count = a.substr(equals + 1);
        } else if (has_next) {
          count = arguments[++i];
        }
        // A missing count stays empty and gives 0 too, so one test catches both a missing and a
        // bad number.
        line.options.threads = ThreadCount(count);
        if (line.options.threads == 0) {
          line.request = Request::kBadValue;
          // This is the option's own argument: "--threads=x" is reported whole, but for "--threads
          // x" only --threads is named.
          line.bad_option = a;
          return line;
        }
        continue;
      }
      case OptionKind::kText:
        if (has_equals) {
          line.options.*option->value = a.substr(equals + 1);
        } else if (has_next) {
          // Unlike a file name, a text may begin with "-", so "--title --lint" makes --lint the
          // title. Only an option at the very end lacks its value; "--title=" sets an empty one.
          line.options.*option->value = arguments[++i];
        } else {
          line.request = Request::kMissingValue;
          line.bad_option = a;
          return line;
        }
        continue;
    }
    break;  // after "--"
  }
  // Here i is at the data file or past the end, the latter also when "--" came last; has_data_file
  // then keeps its initial value.
  if (i < arguments.size()) {
    line.has_data_file = true;
    line.data_file = arguments[i];
    for (++i; i < arguments.size(); ++i) {
      // These are only collected, not applied: in "net.dat --strict" the flag stays unset. The
      // same holds after "--", and a lone "-" is collected as well.
      if (arguments[i].starts_with('-')) line.ignored_options.push_back(arguments[i]);
    }
  }
  return line;
}

TextView UsageText() {
  // Built on the first call and kept in a static, because the returned view points into this
  // string and must outlive the call.
  static const std::string kText = MakeUsageText();
  return kText;
}

TextView VersionText() {
  // The pieces are joined at compile time, so ZORCHECK_VERSION must be defined as a string
  // literal.
  return "zorcheck " ZORCHECK_VERSION "\n";
}

}  // namespace zorcheck
