#include "driver/run_check.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake_platform.h"

namespace zorcheck {
namespace {

struct Result {
  int status;
  std::string screen;
};

Result RunZorcheck(FakePlatform& platform, std::vector<TextView> arguments = {}) {
  int status = RunCommandLine(arguments, platform);
  return {status, platform.ScreenText()};
}

TEST(RunCheck, MissingDataFile) {
  FakePlatform platform;
  Result r = RunZorcheck(platform);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.screen, "File ZORBELT.DAT not found\r\n");
  EXPECT_TRUE(platform.files.empty());
  EXPECT_EQ(platform.error_file_creations, 0);
}

TEST(RunCheck, EmptyDataFile) {
  FakePlatform platform;
  platform.files["ZORBELT.DAT"] = "";
  Result r = RunZorcheck(platform);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.screen, "Processing ZORBELT.DAT\r\n0 records in 0 lines\r\nNo errors found\r\n");
  EXPECT_EQ(platform.files["ZORBELT.ERR"], "Linklist error list for ZORBELT.DAT\r\n\r\n");
}

TEST(RunCheck, WholeRunWithALinkError) {
  FakePlatform platform;
  platform.read_size = 5;  // lines and line ends cut across reads
  platform.files["ZORBELT.DAT"] =
      "AAA1,JO40AB,1,144.800,25,(BBB2!),first\r\n"
      "BBB2,JO40AC,2,438.1,,(AAA1!,CCC3),second\r\n"
      "#old entry\r\n";
  Result r = RunZorcheck(platform);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.screen,
            "Processing ZORBELT.DAT\r\n1\r2\r3\r3 records in 3 lines\r\n"
            "1 linklist errors found\r\n  (See ZORBELT.ERR for Details)\r\n");
  EXPECT_EQ(platform.files["ZORBELT.ERR"],
            "Linklist error list for ZORBELT.DAT\r\n\r\n   0: CCC3: no entry\r\n");
}

TEST(RunCheck, FormatErrorsKeepTheGeneralList) {
  FakePlatform platform;
  platform.files["NET.DAT"] =
      "   #   \r\n"
      "\r\n"
      "  # AAA1 no comma here\r\n"
      "AAA1,JO40AB,1,,,(CCC3),x\r\n"
      "BBB2,JO40AB,7,,,(),x";
  Result r = RunZorcheck(platform, {"net.dat"});
  EXPECT_EQ(r.screen,
            "Processing NET.DAT\r\n1\r2\r3\r4\r5\r5 records in 5 lines\r\n3 errors found\r\n"
            "  (See NET.ERR for Details)\r\n");
  EXPECT_EQ(platform.files["NET.ERR"],
            "General error list for NET.DAT\r\n\r\n"
            "   2: ',' missing\r\n"
            "   4: ',' missing\r\n"
            "   5: Wrong type value 7\r\n");
  EXPECT_EQ(platform.error_file_creations, 1) << "the cross-check must not run";
}

TEST(RunCheck, ErrorFileThatWouldBeTheDataFile) {
  FakePlatform same_name;
  same_name.files["NET.ERR"] = "AAA1,JO40AB,1,,,(),x\r\n";
  Result r = RunZorcheck(same_name, {"net.errors"});
  EXPECT_EQ(r.status, 80);
  EXPECT_EQ(r.screen, "Error file NET.ERR would overwrite the data file\r\n");
  EXPECT_EQ(same_name.files["NET.ERR"], "AAA1,JO40AB,1,,,(),x\r\n");
  EXPECT_EQ(same_name.error_file_creations, 0);

  FakePlatform linked;
  linked.files["NET.DAT"] = "AAA1,JO40AB,1, ,,(),x\r\n";
  linked.links_to_input["NET.ERR"] = true;
  r = RunZorcheck(linked, {"net.dat"});
  EXPECT_EQ(r.status, 80);
  EXPECT_EQ(r.screen, "Error file NET.ERR would overwrite the data file\r\n");
  EXPECT_EQ(linked.error_file_creations, 0);
}

TEST(RunCheck, UnixLineEnds) {
  FakePlatform platform;
  platform.read_size = 7;
  platform.files["LF3.DAT"] =
      "DB0AAA,JN58TD,1,438.3,60,(),x\nDB0BBB,JN57WV,2,144.85,45,(DB0CCC),y\n";
  Result r = RunZorcheck(platform, {"LF3.DAT"});
  EXPECT_EQ(r.screen,
            "Processing LF3.DAT\r\n1\r2\r2 records in 2 lines\r\n1 linklist errors found\r\n"
            "  (See LF3.ERR for Details)\r\n");
  EXPECT_EQ(platform.files["LF3.ERR"],
            "Linklist error list for LF3.DAT\r\n\r\n   0: DB0CCC: no entry\r\n");

  FakePlatform comment_first;
  comment_first.files["C.DAT"] = "#header\nAAA1,JO40AB,1, ,,(),x\nBAD/1,x\n";
  RunZorcheck(comment_first, {"c.dat"});
  EXPECT_EQ(comment_first.files["C.ERR"],
            "General error list for C.DAT\r\n\r\n   3: Invalid callsign BAD/1\r\n");
}

// Long names reach the screen and the list headers whole.
TEST(RunCheck, LongNames) {
  const std::string dir = "./" + std::string(200, 'm') + "/";
  FakePlatform platform;
  platform.files[dir + "RELAYMAP-2026.DAT"] = "AAA1,JO40AB,1, ,,(),x\r\nA/1,x\r\n";
  platform.files[dir + "RELAYMAP.DAT"] = "AAA1,JO40AB,1,,,(),x\r\n";
  const std::string argument = dir + "relaymap-2026.dat";
  Result r = RunZorcheck(platform, {argument});
  EXPECT_EQ(r.screen, "Processing " + dir + "RELAYMAP-2026.DAT\r\n1\r2\r2 records in 2 lines\r\n" +
                          "1 errors found\r\n  (See " + dir + "RELAYMAP-2026.ERR for Details)\r\n");
  EXPECT_EQ(
      platform.files[dir + "RELAYMAP-2026.ERR"],
      "General error list for " + dir + "RELAYMAP-2026.DAT\r\n\r\n   2: Invalid callsign A/1\r\n");
  EXPECT_EQ(platform.files.count(dir + "RELAYMAP.ERR"), 0u);
}

// --strict: a normal end with errors found gives 1; a clean run, and every other end, as
// without it.
TEST(RunCheck, Strict) {
  struct Case {
    const char* name;
    const char* data;  // nullptr: no data file
    int status;
    int strict_status;
  } cases[] = {
      {"clean", "AAA1,L,1, ,,(),a\r\n", 0, 0},
      {"format errors", "AAA1,L,7, ,,(),a\r\n", 0, 1},
      {"link errors", "AAA1,L,1, ,,(BBB2),a\r\n", 0, 1},
      {"missing", nullptr, 2, 2},
  };
  for (const Case& c : cases) {
    for (bool strict : {false, true}) {
      FakePlatform platform;
      if (c.data) platform.files["NET.DAT"] = c.data;
      std::vector<TextView> arguments = {"net.dat"};
      if (strict) arguments.insert(arguments.begin(), "--strict");
      EXPECT_EQ(RunZorcheck(platform, arguments).status, strict ? c.strict_status : c.status)
          << c.name << (strict ? " --strict" : "");
    }
  }
}

// A Ctrl-C is seen after the first pass, between the cross-check's walk and the rewrite of
// the error file, and after the summary, however long each takes.
// On one thread, and on three in reads of a byte (the file is checked in chunks).
TEST(RunCheck, InterruptIsSeenAtEachPhase) {
  for (int cores : {1, 3}) {
    FakePlatform platform;
    platform.cores = cores;
    if (cores > 1) platform.read_size = 1;
    platform.files["NET.DAT"] = "AAA1,L,1, ,,(BBB2),a\r\nBBB2,L,1, ,,(AAA1),b\r\n";
    Result r = RunZorcheck(platform, {"net.dat"});
    ASSERT_EQ(platform.polls.size(), 3u) << cores;
    EXPECT_EQ(platform.polls[0].error_file_creations, 1) << cores;
    EXPECT_EQ(platform.polls[0].screen, "Processing NET.DAT\r\n1\r2\r") << cores;
    EXPECT_EQ(platform.polls[1].error_file_creations, 1) << "before the linklist is written";
    EXPECT_EQ(platform.polls[2].error_file_creations, 2) << cores;
    EXPECT_EQ(platform.polls[2].screen, r.screen) << "after the whole summary";
  }
}

TEST(RunCheck, CountsPast32767) {
  FakePlatform platform;
  std::string data;
  for (int i = 0; i < 40000; ++i) data += "#\r\n";
  data += "A/1,x\r\n";
  platform.files["BIG.DAT"] = data;
  Result r = RunZorcheck(platform, {"big.dat"});
  EXPECT_NE(r.screen.find("\r40001\r40001 records in 40001 lines\r\n1 errors found\r\n"),
            std::string::npos);
  EXPECT_EQ(platform.files["BIG.ERR"],
            "General error list for BIG.DAT\r\n\r\n40001: Invalid callsign A/1\r\n");
}

// Random files made to meet chunk edges everywhere: records of few callsigns (repeats in a
// row are double entries), malformed lines, comment lines, every kind of line end, long
// lines and now and then a Ctrl-Z.
std::string ChunkEdgeFile(std::mt19937& random) {
  const char* const calls[] = {"AAA1", "BBB2", "CCC3", "aaa1", "DDD4", "AAA1 ", "BAD/1"};
  const char* const ends[] = {"\r\n", "\r", "\n", "\r\n\n", "\n\r"};
  std::string data;
  const int lines = 1 + random() % 40;
  for (int i = 0; i < lines; ++i) {
    std::string line = calls[random() % 7];
    switch (random() % 8) {
      case 0:
        line = "#" + line;
        break;
      case 1:
        line = std::string(random() % 300, 'x');
        break;
      case 2:
        line += ",JO40AB,9, ,,(),bad type";
        break;
      default: {
        line += ",JO40AB,1, ,,(";
        for (int k = random() % 4; k > 0; --k) {
          line += calls[random() % 7];
          if (random() % 3 == 0) line += "!#"[random() % 2];
          if (k > 1) line += ',';
        }
        line += "),c";
      }
    }
    data += line + ends[random() % 5];
    if (random() % 50 == 0) data += '\x1a';
  }
  return data;
}

// What a run leaves: its status and screen, the error file, the map page where one was asked
// for, what --lint wrote where it was given, and whether it stopped.
struct Outcome {
  int status = 0;
  std::string screen;
  std::string errors;
  std::string page;
  std::string lint;
  int stop = 0;  // the run-time error number of a stop, 0 if none

  bool operator==(const Outcome&) const = default;
};

Outcome RunOn(const std::string& data, int cores, size_t read_size, size_t fail_reads_at,
              bool map = false, bool lint = false) {
  FakePlatform platform;
  platform.files["ZORBELT.DAT"] = data;
  platform.cores = cores;
  platform.read_size = read_size;
  platform.fail_reads_at = fail_reads_at;
  Outcome o;
  try {
    std::vector<TextView> arguments;
    if (map) arguments.insert(arguments.end(), {"--map", "net.html"});
    if (lint) arguments.push_back("--lint");
    o.status = RunCommandLine(arguments, platform);
    o.errors = platform.files["ZORBELT.ERR"];
    if (map) o.page = platform.files["net.html"];
  } catch (const FakePlatform::Stopped& stopped) {
    o.stop = stopped.number;
    o.errors = platform.ErrorText();
  }
  o.screen = platform.ScreenText();
  o.lint = platform.DiagnosticText();
  return o;
}

// On several threads, with reads of a few bytes so that every file is checked in many
// chunks, a run writes what the one-thread run writes, also when a read fails midway; the
// map page lists the same faults, a double entry where two chunks meet among them; and
// --lint writes the same, a record with an error drawing no warnings among it.
TEST(RunCheck, OnSeveralThreadsWritesWhatOneThreadWrites) {
  std::mt19937 random(14);
  for (int round = 0; round < 150; ++round) {
    const std::string data = ChunkEdgeFile(random);
    const size_t fail_at = round % 3 == 0 ? random() % (data.size() + 1) : std::string::npos;
    const bool map = round % 5 == 1;
    const bool lint = round % 4 == 2;
    const Outcome one = RunOn(data, 1, 1 << 20, fail_at, map, lint);
    for (size_t read_size : {1, 7, 64}) {
      if (data.size() < 4 * read_size) continue;  // checked on one thread
      EXPECT_EQ(RunOn(data, 3, read_size, fail_at, map, lint), one)
          << round << " " << read_size << "\n"
          << data;
    }
  }
}

// The network outputs read one whole directory: a run asking for them, on a file large
// enough for several threads, writes on any number of cores what it writes on one.
TEST(RunCheck, NetworkOutputsOnSeveralCores) {
  const char data[] =
      "AAA1,JO40AB,1,144.800,25,(BBB2!),first\r\n"
      "BBB2,JO40AC,2,438.1,,(AAA1!,CCC3),second\r\n"
      "CCC3,JO41AA,1,,,(BBB2),third\r\n";
  std::map<std::string, std::string> one_core_files;
  std::string one_core_screen;
  for (int cores : {1, 3}) {
    FakePlatform platform;
    platform.cores = cores;
    platform.read_size = 1;
    platform.files["NET.DAT"] = data;
    Result r = RunZorcheck(platform, {"--report", "--geojson", "net.json", "net.dat"});
    EXPECT_EQ(r.status, 0) << cores;
    EXPECT_NE(platform.files["net.json"], "") << cores;
    if (cores == 1) {
      one_core_files = platform.files;
      one_core_screen = r.screen;
    } else {
      EXPECT_EQ(platform.files, one_core_files);
      EXPECT_EQ(r.screen, one_core_screen);
    }
  }
}

// --threads N: N workers of one pool beside the thread that reads and writes, for the check
// and the network outputs alike, also while the report is made beside the GeoJSON; --threads 1
// is the one thread. By default N is the number of usable cores.
TEST(RunCheck, ThreadsOfARun) {
  // A ring of 30,000 stations, each linked to both neighbours.
  const auto call = [](int i) { return std::string("S").append(std::to_string(i % 30000)); };
  std::string data;
  for (int i = 0; i < 30000; ++i) {
    data += call(i) + ",JO40AB,1,,,(" + call(i + 1) + "," + call(i + 29999) + "),\r\n";
  }
  struct Case {
    std::vector<TextView> threads;
    int cores;
    int threads_in_all;
  } cases[] = {
      {{"--threads", "1"}, 4, 1},
      {{"--threads", "2"}, 1, 3},
      {{"--threads", "4"}, 1, 5},
      {{}, 3, 4},
  };
  // Threads of the process's own, such as a sanitizer's, which may start with the first other.
  std::thread([] {}).join();
  const int others = ProcessThreads() - 1;
  for (const Case& c : cases) {
    for (bool report : {false, true}) {
      FakePlatform platform;
      platform.cores = c.cores;
      platform.read_size = 4096;  // so that the file takes enough reads to be checked in parallel
      platform.count_threads = true;
      platform.files["NET.DAT"] = data;
      std::vector<TextView> arguments = c.threads;
      for (TextView a : {"--geojson", "net.json", "net.dat"}) arguments.push_back(a);
      if (report) arguments.push_back("--report");
      const std::string label = (c.threads.empty() ? "default" : std::string(c.threads[1])) +
                                (report ? " with the report" : "");
      ASSERT_EQ(RunZorcheck(platform, arguments).status, 0) << label;
      EXPECT_EQ(platform.threads_reading - others, c.threads_in_all) << label;
      EXPECT_EQ(platform.threads_writing - others, c.threads_in_all) << label;
    }
  }
}

// The network outputs read the data file as UTF-8 when it is valid UTF-8 throughout, a line
// cut at its length in the middle of a character included, and otherwise as code page 437.
TEST(RunCheck, TextEncodingOfTheNetworkOutputs) {
  // A line longer than kMaxTextLength, cut at that length after the lead byte of a "\xc3\xa9".
  const std::string cut_line = "BBB2,JO40AC,1, ,,(),#" + std::string(233, 'x') + "\xc3\xa9\xc3\xa9";
  ASSERT_EQ(cut_line.substr(kMaxTextLength - 1, 2), "\xc3\xa9");
  struct Case {
    std::string data;
    const char* comment;  // of AAA1, as the GeoJSON file has it
  } cases[] = {
      {"AAA1,JO40AB,1, ,,(),caf\xc3\xa9\r\n", "caf\xc3\xa9"},
      {"AAA1,JO40AB,1, ,,(),caf\xc3\r\n", "caf\xe2\x94\x9c"},  // a lone lead byte: U+251C
      {"AAA1,JO40AB,1, ,,(),caf\xc3\xa9\r\n" + cut_line + "\r\n", "caf\xc3\xa9"},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.files["NET.DAT"] = c.data;
    RunZorcheck(platform, {"--geojson", "net.json", "net.dat"});
    EXPECT_NE(platform.files["net.json"].find(std::string("\"comment\":\"") + c.comment + "\""),
              std::string::npos)
        << c.data << platform.files["net.json"];
  }
}

}  // namespace
}  // namespace zorcheck
