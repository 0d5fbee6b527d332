/*
 * Checks how ParseCommandLine turns argument lists into a CommandLine, and what the usage and
 * version texts contain. The first two tests are tables: each row holds arguments and the fields
 * expected from them, and one loop parses the row and compares field by field. The rows expect
 * reading to go left to right and to end at the first argument that settles the outcome, so
 * options read before it keep their effect and arguments after it have none. Rows share no state,
 * so a new one can go anywhere in its table.
 */
#include "driver/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorcheck {
namespace {

TEST(ParseCommandLine, OptionsComeBeforeTheDataFile) {
  struct Case {
    // The arguments without the program's name: a row with none at all is a plain run without a
    // data file.
    std::vector<TextView> arguments;
    Request request;
    bool strict;
    const char* data_file;   // nullptr: none
    // A value joined to its option is named with it, as in "--threads=0"; for a value that stands
    // apart, as in "--threads" "net.dat", the option alone is named. Empty where nothing is
    // refused.
    const char* bad_option;  // the option a refused command line names
    // Rows that leave this out expect 0, the value for a command line that sets no thread count.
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
      {{"--map", "--strict"}, Request::kRun, false, nullptr, ""},  // a file named --strict
      {{"--map", "m.html", "--geojson", "g.json", "--", "-n.dat"},
       Request::kRun,
       false,
       "-n.dat",
       ""},
      {{"--map=m.html"}, Request::kUnknownOption, false, nullptr, "--map=m.html"},
      {{"--strict", "--geojson"}, Request::kMissingFile, true, nullptr, "--geojson"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The brackets keep an empty argument visible: {""} is shown as "[]", no arguments as nothing.
    for (TextView a : c.arguments) shown.append("[").append(a).append("]");
    CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.request, c.request) << shown;
    // Compared for refused lines too: "--strict" "--geojson" fails for want of a file name but has
    // already set strict. After "--map", "--strict" is a file name and sets nothing.
    EXPECT_EQ(line.options.strict, c.strict) << shown;
    // Asked apart from the name, as the name may be empty: the argument "" is a data file, while
    // "--" alone gives none.
    EXPECT_EQ(line.has_data_file, c.data_file != nullptr) << shown;
    if (c.data_file != nullptr) {
      EXPECT_EQ(line.data_file, c.data_file) << shown;
    }
    EXPECT_EQ(line.bad_option, c.bad_option) << shown;
    // For requests other than a run the table makes no claim about the thread count; their rows
    // just hold the default 0.
    if (c.request == Request::kRun) {
      EXPECT_EQ(line.options.threads, c.threads) << shown;
    }
  }
}

TEST(ParseCommandLine, NetworkOutputs) {
  struct Case {
    std::vector<TextView> arguments;
    // Whether each output was asked for, kept apart from its file name: "--map" "" sets map
    // although map_file stays empty.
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
      {{"--map", ""}, false, true, false, "", "", ""},
      {{"--map", "--", "x"}, false, true, false, "--", "", ""},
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
    // An output counts as asked for only once its file name was read: a last "--geojson" without
    // one leaves this false, while the "--report" before it still holds.
    EXPECT_EQ(line.options.geojson, c.geojson) << shown;
    EXPECT_EQ(line.options.map_file, c.map_file) << shown;
    EXPECT_EQ(line.options.geojson_file, c.geojson_file) << shown;
    EXPECT_EQ(line.bad_option, c.file_option) << shown;
    // An empty file_option stands for a row that is not refused, so the first character tells
    // which request to expect, and this checks it both ways.
    EXPECT_EQ(line.request == Request::kMissingFile, *c.file_option != 0) << shown;
  }
}

TEST(ParseCommandLine, UsageAndVersionTexts) {
  const std::string usage(UsageText());
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(usage.rfind("Usage: zorcheck [OPTION]... [DATAFILE]\n", 0), 0u);
  // The blank after each exit status belongs to the text searched for, so a longer number that
  // merely starts with the same digits does not match.
  for (const char* part :
       {"--help", "--version", "--strict", "--report", "--map FILE", "--geojson FILE",
        "--threads N", "Exit status", "80 ", "64 ", "255 ", "See zorcheck(1).\n"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(usage.find('\r'), std::string::npos);
  EXPECT_EQ(usage.back(), '\n');
  const std::string version(VersionText());
  // The number comes from the macro the build supplies, so a new version needs no change here.
  EXPECT_EQ(version, std::string("zorcheck ") + ZORCHECK_VERSION + "\n");
}

}  // namespace
}  // namespace zorcheck
