/*
 * Checks the command line parser and the help texts against tables of cases and against the
 * program's own option and status tables. The parser tests hand a list of arguments to
 * ParseCommandLine and compare the CommandLine that comes back field by field, for refused lines
 * as well as accepted ones. The usage tests look for fixed fragments and for every table row in
 * UsageText, then measure how its lines are wrapped. The last tests go through OptionTable and
 * ExitStatusTable, so that a new row is checked without a case of its own. The tests share no
 * state and can run in any order.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace zorcheck {
namespace {

// Covers where options stop and what a stopped parse leaves behind. A help request ends parsing,
// so "-h net.dat" expects no data file, while flags set earlier stay set: "--strict --help" still
// expects strict.
TEST(ParseCommandLine, OptionsComeBeforeTheDataFile) {
  struct Case {
    std::vector<TextView> arguments;
    // A thread count has no request of its own for a missing value: "--threads" as the last
    // argument expects kBadValue, where "--title" there gives kMissingValue and "--map"
    // kMissingFile.
    Request request;
    bool strict;
    const char* data_file;   // nullptr: none
    const char* bad_option;  // the option a refused command line names
    // Rows that leave this out expect 0, the value of an Options nobody has set, so "net.dat
    // --threads 2" also shows that an ignored option changes nothing. The count rows probe
    // overflow and digits: 4294967297 is 2^32 + 1 and would pass as 1 if it wrapped in 32 bits,
    // ":" follows "9" in ASCII, and "00001024" is good, so length alone cannot decide.
    int threads = 0;
  } cases[] = {
      {{}, Request::kRun, false, nullptr, ""},
      {{"net.dat"}, Request::kRun, false, "net.dat", ""},
      {{"net.dat", "--help", "x"}, Request::kRun, false, "net.dat", ""},
      {{"--strict"}, Request::kRun, true, nullptr, ""},
      {{"--strict", "net.dat", "--bogus"}, Request::kRun, true, "net.dat", ""},
      {{"--help"}, Request::kHelp, false, nullptr, ""},
      {{"-h", "net.dat"}, Request::kHelp, false, nullptr, ""},
      {{"--strict", "--help"}, Request::kHelp, true, nullptr, ""},
      {{"--version"}, Request::kVersion, false, nullptr, ""},
      {{"--", "--help"}, Request::kRun, false, "--help", ""},
      {{"--strict", "--", "-x.dat"}, Request::kRun, true, "-x.dat", ""},
      {{"--"}, Request::kRun, false, nullptr, ""},
      {{"-"}, Request::kRun, false, "-", ""},
      {{"./-x.dat"}, Request::kRun, false, "./-x.dat", ""},
      {{""}, Request::kRun, false, "", ""},
      {{"--bogus", "--help"}, Request::kUnknownOption, false, nullptr, "--bogus"},
      {{"-x"}, Request::kUnknownOption, false, nullptr, "-x"},
      {{"--Help"}, Request::kUnknownOption, false, nullptr, "--Help"},
      {{"--strict=1"}, Request::kUnknownOption, false, nullptr, "--strict=1"},
      {{"---"}, Request::kUnknownOption, false, nullptr, "---"},
      {{"--threads", "4", "net.dat"}, Request::kRun, false, "net.dat", "", 4},
      {{"--threads=1"}, Request::kRun, false, nullptr, "", 1},
      {{"--threads=1024", "--strict"}, Request::kRun, true, nullptr, "", 1024},
      {{"--threads", "2"}, Request::kRun, false, nullptr, "", 2},  // the count comes last
      {{"--threads=0009"}, Request::kRun, false, nullptr, "", 9},
      {{"--threads=00001024"}, Request::kRun, false, nullptr, "", 1024},
      {{"--threads=4294967297"}, Request::kBadValue, false, nullptr, "--threads=4294967297"},
      {{"--threads=99999999999999999999"},
       Request::kBadValue,
       false,
       nullptr,
       "--threads=99999999999999999999"},
      {{"--threads", "net.dat"}, Request::kBadValue, false, nullptr, "--threads"},
      {{"--threads"}, Request::kBadValue, false, nullptr, "--threads"},
      {{"--threads=0"}, Request::kBadValue, false, nullptr, "--threads=0"},
      {{"--threads=1025"}, Request::kBadValue, false, nullptr, "--threads=1025"},
      {{"--threads=", "net.dat"}, Request::kBadValue, false, nullptr, "--threads="},
      {{"--threads=-2"}, Request::kBadValue, false, nullptr, "--threads=-2"},
      {{"--threads=2:"}, Request::kBadValue, false, nullptr, "--threads=2:"},
      {{"--threads=000"}, Request::kBadValue, false, nullptr, "--threads=000"},
      {{"--threads4"}, Request::kUnknownOption, false, nullptr, "--threads4"},
      {{"net.dat", "--threads", "2"}, Request::kRun, false, "net.dat", ""},
      {{"--report", "net.dat"}, Request::kRun, false, "net.dat", ""},
      {{"--map", "--strict"}, Request::kMissingFile, false, nullptr, "--map"},
      {{"--map", "m.html", "--geojson", "g.json", "--", "-n.dat"},
       Request::kRun,
       false,
       "-n.dat",
       ""},
      {{"--map=m.html"}, Request::kRun, false, nullptr, ""},
      {{"--mapfile=m.html"}, Request::kUnknownOption, false, nullptr, "--mapfile=m.html"},
      {{"--strict", "--geojson"}, Request::kMissingFile, true, nullptr, "--geojson"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Brackets keep the arguments apart in a failure message: an empty one shows as [], and one
    // with a space in it differs from two.
    for (TextView a : c.arguments) shown.append("[").append(a).append("]");
    CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.request, c.request) << shown;
    EXPECT_EQ(line.options.strict, c.strict) << shown;
    EXPECT_EQ(line.has_data_file, c.data_file != nullptr) << shown;
    // A null data_file means that none is expected and must not be compared as text. The flag is
    // checked apart from the name because an empty argument is a data file too: the row with ""
    // expects has_data_file with an empty name.
    if (c.data_file != nullptr) {
      EXPECT_EQ(line.data_file, c.data_file) << shown;
    }
    // The refused argument is expected as it was typed, so "--threads=0" comes back whole, but
    // "--threads net.dat" gives just "--threads". Accepted lines must leave this empty.
    EXPECT_EQ(line.bad_option, c.bad_option) << shown;
    // Only a run uses the count. Rows for other requests keep the default 0 in the table, which
    // says nothing about what a refused count leaves in the options.
    if (c.request == Request::kRun) {
      EXPECT_EQ(line.options.threads, c.threads) << shown;
    }
  }
}

// A text option is refused only when the arguments end before its value. "--title=" is therefore
// an accepted empty title, unlike "--map=", and only the first "=" separates, so "--title=a=b"
// gives "a=b".
TEST(ParseCommandLine, MapPageTexts) {
  struct Case {
    std::vector<TextView> arguments;
    const char* title;
    const char* tiles;
    const char* attribution;
    const char* missing;  // the option of kMissingValue
  } cases[] = {
      {{"net.dat"}, "", "", "", ""},
      {{"--title", "Alpine relays", "net.dat"}, "Alpine relays", "", "", ""},
      {{"--title=Alpine relays"}, "Alpine relays", "", "", ""},
      {{"--title=a=b"}, "a=b", "", "", ""},
      {{"--title", "--strict"}, "--strict", "", "", ""},  // the next argument, whatever it is
      {{"--title="}, "", "", "", ""},
      {{"--tiles", "http://t/{z}/{x}/{y}.png", "--attribution", "(c) t"},
       "",
       "http://t/{z}/{x}/{y}.png",
       "(c) t",
       ""},
      {{"--attribution=(c) t"}, "", "", "(c) t", ""},
      {{"--title"}, "", "", "", "--title"},
      {{"--map", "m.html", "--tiles"}, "", "", "", "--tiles"},
      {{"--attribution"}, "", "", "", "--attribution"},
      {{"net.dat", "--title"}, "", "", "", ""},  // after the data file: ignored
  };
  for (const Case& c : cases) {
    std::string shown;
    for (TextView a : c.arguments) shown.append("[").append(a).append("]");
    CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.options.title, c.title) << shown;
    EXPECT_EQ(line.options.tiles, c.tiles) << shown;
    EXPECT_EQ(line.options.attribution, c.attribution) << shown;
    EXPECT_EQ(line.bad_option, c.missing) << shown;
    // An empty string in the row stands for no refusal. Comparing the two conditions checks both
    // ways: a row without a name must not get kMissingValue, and a row with one must.
    EXPECT_EQ(line.request == Request::kMissingValue, *c.missing != 0) << shown;
  }
  // A name must match in full: neither a longer one ("--titles") nor a shortened one ("--tile")
  // stands for a known option.
  EXPECT_EQ(ParseCommandLine(std::vector<TextView>{"--titles"}).request, Request::kUnknownOption);
  EXPECT_EQ(ParseCommandLine(std::vector<TextView>{"--tile=x"}).request, Request::kUnknownOption);
}

// A file option sets its flag and its name together or not at all: a missing name expects the flag
// false and the name empty, while an earlier "--report" stays set. A lone "-" is a data file
// elsewhere, but after "--map" it counts as a missing name.
TEST(ParseCommandLine, NetworkOutputs) {
  struct Case {
    std::vector<TextView> arguments;
    bool report, map, geojson;
    const char* map_file;
    const char* geojson_file;
    const char* file_option;  // of kMissingFile
  } cases[] = {
      {{"net.dat"}, false, false, false, "", "", ""},
      {{"--report"}, true, false, false, "", "", ""},
      {{"--map", "m.html", "net.dat"}, false, true, false, "m.html", "", ""},
      {{"--geojson", "g.json", "--report"}, true, false, true, "", "g.json", ""},
      {{"--map", "a", "--map", "b"}, false, true, false, "b", "", ""},  // the last one counts
      {{"--map=m.html", "--geojson=g.json"}, false, true, true, "m.html", "g.json", ""},
      {{"--map=-m.html"}, false, true, false, "-m.html", "", ""},
      {{"--map", "./-m.html"}, false, true, false, "./-m.html", "", ""},
      {{"--geojson=a=b"}, false, false, true, "", "a=b", ""},
      {{"--map", "--report", "net.dat"}, false, false, false, "", "", "--map"},
      {{"--map", "-"}, false, false, false, "", "", "--map"},
      {{"--map", "--", "x"}, false, false, false, "", "", "--map"},
      {{"--geojson", "-g.json"}, false, false, false, "", "", "--geojson"},
      {{"--map", ""}, false, false, false, "", "", "--map"},
      {{"--map="}, false, false, false, "", "", "--map"},
      {{"--geojson=", "net.dat"}, false, false, false, "", "", "--geojson"},
      {{"--map"}, false, false, false, "", "", "--map"},
      {{"--report", "--geojson"}, true, false, false, "", "", "--geojson"},
      {{"net.dat", "--map"}, false, false, false, "", "", ""},  // after the data file: ignored
  };
  for (const Case& c : cases) {
    std::string shown;
    for (TextView a : c.arguments) shown.append("[").append(a).append("]");
    CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.options.report, c.report) << shown;
    EXPECT_EQ(line.options.map, c.map) << shown;
    EXPECT_EQ(line.options.geojson, c.geojson) << shown;
    EXPECT_EQ(line.options.map_file, c.map_file) << shown;
    EXPECT_EQ(line.options.geojson_file, c.geojson_file) << shown;
    // For a missing file the option is named without its "=": "--map=" expects "--map", whereas a
    // bad count is named with its value.
    EXPECT_EQ(line.bad_option, c.file_option) << shown;
    EXPECT_EQ(line.request == Request::kMissingFile, *c.file_option != 0) << shown;
  }
}

// The arguments after the data file that begin with "-": ignored, but named.
TEST(ParseCommandLine, OptionsAfterTheDataFile) {
  struct Case {
    std::vector<TextView> arguments;
    // Only arguments that begin with "-" are expected, so "m.html" after an ignored "--map" is
    // left out. After the data file "--" no longer ends anything and is listed like the others.
    std::vector<TextView> ignored_options;
  } cases[] = {
      {{}, {}},
      {{"--report"}, {}},
      {{"net.dat"}, {}},
      {{"net.dat", "x", "y"}, {}},
      {{"net.dat", "--report"}, {"--report"}},
      {{"--strict", "net.dat", "a", "-", "--map", "m.html", "--"}, {"-", "--map", "--"}},
      {{"--", "-n.dat", "-x"}, {"-x"}},
      {{"--bogus", "net.dat", "-x"}, {}},  // refused before the data file
  };
  for (const Case& c : cases) {
    std::string shown;
    for (TextView a : c.arguments) shown.append("[").append(a).append("]");
    EXPECT_EQ(ParseCommandLine(c.arguments).ignored_options, c.ignored_options) << shown;
  }
}

// The lines of a text that ends in LF, without their LFs.
std::vector<std::string> Lines(TextView text) {
  std::vector<std::string> lines;
  // The condition sets end before the body uses it. Empty lines are kept, and text after the last
  // LF would be dropped: "a\n\nb\n" gives "a", "" and "b".
  for (size_t begin = 0, end; (end = text.find('\n', begin)) != TextView::npos; begin = end + 1) {
    lines.emplace_back(text.substr(begin, end - begin));
  }
  return lines;
}

TEST(UsageText, NamesEveryOptionAndStatus) {
  const std::string usage(UsageText());
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(usage.rfind("Usage: zorcheck [OPTION]... [DATAFILE]\n", 0), 0u);
  // The fragments pin columns and some line breaks as well as words. Rewording a help text can
  // move a break such as the one after "--map FILE or", and the fragment must then change with it.
  for (const char* part :
       {"  -h, --help            print", "      --version  ", "      --strict  ",
        "      --report  ", "      --map=FILE  ", "      --geojson=FILE  ", "      --threads=N  ",
        "      --attribution=TEXT  the tiles'", "      --  ", "1 to 1024",
        "--map FILE or\n--threads N", "\nExit status:\n  0    the run",
        "\n  80   refused:", "\n  64   an unknown", "\n  255  ", "\n  NNN  ", "\n       --tiles or",
        "\n\nSee zorcheck(1).\n"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  // The limit also stands as a literal in the fragments above. Building it from the constant makes
  // a changed kMaxThreads fail until the help text follows.
  EXPECT_NE(usage.find("1 to " + std::to_string(kMaxThreads)), std::string::npos);
  for (const OptionSpec& option : OptionTable()) {
    // What follows the name keeps a longer name from matching: an option that takes a value must
    // appear as "--map=", one without as "--strict" and two spaces.
    EXPECT_NE(usage.find(std::string(option.name).append(option.value_name.empty() ? "  " : "=")),
              std::string::npos)
        << option.name;
  }
  for (const ExitStatusSpec& status : ExitStatusTable()) {
    EXPECT_NE(usage.find("\n  " + std::string(status.status) + " "), std::string::npos)
        << status.status;
  }
  EXPECT_EQ(usage.find('\r'), std::string::npos);
  EXPECT_EQ(usage.back(), '\n');
  const std::string version(VersionText());
  EXPECT_EQ(version, std::string("zorcheck ") + ZORCHECK_VERSION + "\n");
}

// The texts are wrapped to the width and each line is filled: the next line's first word
// would not have fitted on it.
TEST(UsageText, LinesAreFilledToTheWidth) {
  const std::vector<std::string> lines = Lines(UsageText());
  // With few or no lines the loop below would pass while checking next to nothing, so the test
  // stops here.
  ASSERT_GT(lines.size(), 40u);
  size_t longest = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    EXPECT_LE(line.size(), kUsageWidth) << line;
    longest = std::max(longest, line.size());
    if (k + 1 == lines.size()) break;
    const std::string& next = lines[k + 1];
    // An empty line gives npos, which both conditions below test before anything indexes next with
    // it.
    const size_t indent = next.find_first_not_of(' ');
    // Paragraphs at column 0, options and statuses at 2 or 6, their texts at 24 or 7.
    EXPECT_TRUE(indent == std::string::npos || indent == 0 || indent == 2 || indent == 6 ||
                indent == 7 || indent == 24)
        << next;
    // A continuation line: indented to where the text above begins, no option or status.
    if (indent == 0 || indent == std::string::npos || next[indent] == '-' ||
        isdigit(static_cast<unsigned char>(next[indent])) || next.substr(indent, 3) == "NNN") {
      // The skip goes by the first character, so a continuation line that happens to begin with
      // "-" or a digit, such as the one starting "--tiles or", is not measured against the line
      // above it. Neither are paragraphs at column 0.
      continue;
    }
    // The first word ends at this space, or at the end of the line. After a line of 75 characters,
    // a word of 5 gives 75 + 1 + 5 = 81 and had to wrap; a word of 4 gives 80, would have fitted,
    // and fails.
    const size_t word = next.find(' ', indent);
    EXPECT_GT(line.size() + 1 + (word == std::string::npos ? next.size() : word) - indent,
              kUsageWidth)
        << line << "\n"
        << next;
  }
  // A rewording that leaves no line of exactly 80 characters fails here even if the wrapping is
  // right.
  EXPECT_EQ(longest, kUsageWidth);  // the texts as they are fill a line to the width
}

// Each option of the table is known to the parser; an option without a value refuses one.
TEST(OptionTable, EveryOptionIsParsed) {
  for (const OptionSpec& option : OptionTable()) {
    const std::vector<TextView> alone = {option.name};
    // Options that take something are refused here for lack of it, with kMissingFile, kBadValue or
    // kMissingValue. Any answer but kUnknownOption shows that the parser knows the name.
    const Request request = ParseCommandLine(alone).request;
    EXPECT_NE(request, Request::kUnknownOption) << option.name;
    // "7" is good as a file name, a count and a text alike, so one value serves every kind.
    const std::string with_value = std::string(option.name) + "=7";
    const std::vector<TextView> given = {with_value};
    // The equality works both ways: a row with a value_name must accept "=7", and a row without
    // one must refuse it as unknown, "--=7" included.
    EXPECT_EQ(ParseCommandLine(given).request == Request::kUnknownOption, option.value_name.empty())
        << option.name;
  }
}

TEST(ExitStatusTable, HoldsTheStatusesOfTheirOwn) {
  // These are listed by hand, so a new status constant has to be added here to be checked. Rows
  // beyond the list, such as "NNN", are not looked at.
  for (int status : {0, kStatusErrorsFound, kStatusUsage, kStatusWouldOverwrite, 255}) {
    bool found = false;
    for (const ExitStatusSpec& row : ExitStatusTable())
      found |= row.status == std::to_string(status);
    EXPECT_TRUE(found) << status;
  }
}

}  // namespace
}  // namespace zorcheck
