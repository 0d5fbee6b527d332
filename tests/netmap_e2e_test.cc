// Whole runs with the network outputs: the report on the screen, the map page and GeoJSON
// files written whole or not at all, and the files they must never replace.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace zorcheck {
namespace {

const char kNet[] =
    "AAA1,JO40AB,1,144.800,25,(BBB2!,CCC3),first\r\n"
    "BBB2,JO40AC,2,438.1,,(AAA1!,DDD4),second\r\n"
    "DDD4,XX99,3, ,,(BBB2#),not placed\r\n"
    "EEE5,JN58TD,4,439.9,10,(),alone\r\n";

const char kSummary[] =
    "Processing NET.DAT\r\n"
    "1\r2\r3\r4\r4 records in 4 lines\r\n"
    "3 linklist errors found\r\n"
    "  (See NET.ERR for Details)\r\n";

TEST(NetworkOutputs, ReportAfterTheSummary) {
  TempDir dir;
  dir.Write("NET.DAT", kNet);
  RunResult r = RunZorcheck(dir, {"--report", "NET.DAT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string(kSummary) +
                       "Network report\r\n"
                       "Stations: 4 with a record, 1 without\r\n"
                       "Links: 5 in the link lists, 3 linked pairs, 2 answered\r\n"
                       "Longest link, 5 km: AAA1 - BBB2\r\n"
                       "One-way links: 0\r\n"
                       "Mismatched pairs: 1\r\n"
                       "  BBB2 -> DDD4 no mark, DDD4 -> BBB2 mark #\r\n"
                       "Islands: 2\r\n"
                       "  4 stations: AAA1, BBB2, CCC3 and DDD4\r\n"
                       "  1 station: EEE5\r\n"
                       "Relays whose loss splits an island: 2\r\n"
                       "  AAA1: parts of 2, 1; cuts off 1 station: CCC3\r\n"
                       "  BBB2: parts of 2, 1; cuts off 1 station: DDD4\r\n"
                       "Links whose loss splits an island: 3\r\n"
                       "  AAA1 - BBB2, 5 km: cuts off 2 stations: BBB2 and DDD4\r\n"
                       "  AAA1 - CCC3: cuts off 1 station: CCC3\r\n"
                       "  BBB2 - DDD4: cuts off 1 station: DDD4\r\n"
                       "Stations not placed: 1\r\n"
                       "  DDD4 (line 3): locator XX99\r\n"
                       "Stations without a record: 1\r\n"
                       "  CCC3\r\n");
  // The error file is the one a run without the option writes.
  EXPECT_EQ(dir.Read("NET.ERR"),
            "Linklist error list for NET.DAT\r\n\r\n"
            "   2: BBB2: wrong linktyp to DDD4\r\n"
            "   0: CCC3: no entry\r\n"
            "   3: DDD4: wrong linktyp to BBB2\r\n");
}

TEST(NetworkOutputs, ReportWhenTheFirstPassFoundErrors) {
  TempDir dir;
  dir.Write("NET.DAT", std::string(kNet) + "FFF6,JN58,9,,,(),bad type\r\n");
  RunResult r = RunZorcheck(dir, {"--report", "NET.DAT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("errors found\r\n  (See NET.ERR for Details)\r\nNetwork report\r\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("One-way links and mismatched pairs: not checked, the file has format "
                       "errors\r\n"),
            std::string::npos);
}

TEST(NetworkOutputs, FilesWrittenWholeUnderTheirNames) {
  TempDir dir;
  dir.Write("NET.DAT", kNet);
  RunResult r = RunZorcheck(dir, {"--map", "net.html", "--geojson", "net.geojson", "NET.DAT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kSummary);  // the files are not announced
  EXPECT_EQ(dir.Entries(),
            (std::vector<std::string>{"NET.DAT", "NET.ERR", "net.geojson", "net.html"}));
  const std::string page = dir.Read("net.html");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("</html>\n"), std::string::npos);
  EXPECT_EQ(page.find("http://", 0), page.find("http://www.w3.org/2000/svg"));  // nothing fetched
  EXPECT_EQ(dir.Read("net.geojson").rfind("{\"type\":\"FeatureCollection\"", 0), 0u);
}

// Coordinates below 1 and below 0, a frequency of none, both marks and a pair's state, byte
// for byte; the map page names the list its faults come from.
TEST(NetworkOutputs, GeoJsonBytesAndTheMapsFaultList) {
  TempDir dir;
  dir.Write("NET.DAT",
            "AAA1,JJ00AA,1, ,25,(BBB2),x\r\n"
            "BBB2,AA00AA,2,144.8,,(AAA1!),y\r\n");
  RunResult r = RunZorcheck(dir, {"--geojson", "net.geojson", "--map", "net.html", "NET.DAT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      dir.Read("net.geojson"),
      "{\"type\":\"FeatureCollection\",\"generator\":\"zorcheck\",\"features\":[\n"
      "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[0.041667,0.020833]},"
      "\"properties\":{\"callsign\":\"AAA1\",\"line\":1,\"locator\":\"JJ00AA\",\"type\":1,"
      "\"frequency_mhz\":null,\"radius\":25,\"comment\":\"x\"}},\n"
      "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[-179.958333,"
      "-89.979167]},\"properties\":{\"callsign\":\"BBB2\",\"line\":2,\"locator\":\"AA00AA\","
      "\"type\":2,\"frequency_mhz\":144.800,\"radius\":null,\"comment\":\"y\"}},\n"
      "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[[0.041667,"
      "0.020833],[-179.958333,-89.979167]]},\"properties\":{\"from\":\"AAA1\",\"to\":\"BBB2\","
      "\"from_mark\":\"\",\"to_mark\":\"!\",\"state\":\"wrong-type\",\"length_km\":10012}}\n"
      "]}\n");
  EXPECT_NE(dir.Read("net.html").find("\"faultHeader\":\"Linklist error list for NET.DAT\""),
            std::string::npos);
}

// Each output that shows the comments shows them, whatever is written with it and on one
// thread or several: they are let go only once the last output that reads them is written.
TEST(NetworkOutputs, CommentsInEachOutputThatShowsThem) {
  const std::vector<std::string> cases[] = {
      {"--geojson", "g.json"},
      {"--map", "m.html"},
      {"--geojson", "g.json", "--map", "m.html"},
      {"--report", "--geojson", "g.json", "--map", "m.html"},
      {"--report", "--map", "m.html", "--geojson", "g.json"},
  };
  for (const std::vector<std::string>& options : cases) {
    for (const char* threads : {"1", "4"}) {
      TempDir dir;
      dir.Write("NET.DAT", kNet);
      std::vector<std::string> arguments = {"--threads", threads};
      arguments.insert(arguments.end(), options.begin(), options.end());
      arguments.push_back("NET.DAT");
      ASSERT_EQ(RunZorcheck(dir, arguments).status, 0);
      for (const char* file : {"g.json", "m.html"}) {
        if (std::find(options.begin(), options.end(), file) == options.end()) continue;
        const std::string text = dir.Read(file);
        for (const char* comment : {"\"first\"", "\"second\"", "\"alone\""}) {
          EXPECT_NE(text.find(comment), std::string::npos)
              << comment << " in " << file << ", " << options.size() << " options, " << threads
              << " threads";
        }
      }
    }
  }
}

// A link's length in the GeoJSON and on the map page is the report's: the great-circle km
// between the centres of the locators' cells, to the nearest whole km.
TEST(NetworkOutputs, LinkLengthsAsTheReportGivesThem) {
  struct Case {
    const char *from, *to;  // locators
    const char* km;
  } cases[] = {
      {"JN58TD", "JN58TD", "0"},  {"JN58", "jn58", "0"},         {"JO40AB", "JO40AC", "5"},
      {"jn58td", "JN58TE", "5"},  {"JJ00", "JJ10", "222"},       {"JN58", "JO40", "265"},
      {"JN58TD", "PM95", "9352"}, {"JJ00AA", "AA00AA", "10012"}, {"AA00AA", "RR99XX", "20010"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " - " + c.to);
    TempDir dir;
    dir.Write("NET.DAT", std::string("AAA1,") + c.from + ",1, ,,(BBB2),x\r\nBBB2," + c.to +
                             ",1, ,,(AAA1),y\r\n");
    RunResult r =
        RunZorcheck(dir, {"--report", "--geojson", "net.geojson", "--map", "net.html", "NET.DAT"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(std::string("Longest link, ") + c.km + " km: AAA1 - BBB2\r\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(
        dir.Read("net.geojson").find(std::string("\"state\":\"ok\",\"length_km\":") + c.km + "}}"),
        std::string::npos);
    EXPECT_NE(dir.Read("net.html").find(std::string("[0,1,\" \",\" \",\"ok\",") + c.km + "]"),
              std::string::npos);
  }
}

// The frequency and radius as written: rounded to thousandths from the digits, not from the
// value stored (1% of frequencies in kHz steps would lose one), none for a blank field, 0 for
// a written 0; the radius's whole number, not the 16 bits stored.
TEST(NetworkOutputs, ValuesAsWritten) {
  struct Case {
    const char* fields;      // frequency,radius
    const char* properties;  // as the GeoJSON writes them
  } cases[] = {
      {"519.925,25", "\"frequency_mhz\":519.925,\"radius\":25"},
      {" ,25", "\"frequency_mhz\":null,\"radius\":25"},
      {"144.8,", "\"frequency_mhz\":144.800,\"radius\":null"},
      {"0,0", "\"frequency_mhz\":0.000,\"radius\":0"},
      {"-0.0005,-7.9", "\"frequency_mhz\":-0.001,\"radius\":-7"},
      {"1.5E-3,70000", "\"frequency_mhz\":0.002,\"radius\":70000"},
  };
  std::string data;
  for (const Case& c : cases) {
    data += "S" + std::to_string(data.size()) + ",JN58TD,1," + c.fields + ",(),x\r\n";
  }
  TempDir dir;
  dir.Write("NET.DAT", data);
  RunResult r = RunZorcheck(dir, {"--geojson", "net.geojson", "NET.DAT"});
  EXPECT_EQ(r.status, 0);
  const std::string geojson = dir.Read("net.geojson");
  for (const Case& c : cases) {
    EXPECT_NE(geojson.find(std::string(",\"type\":1,") + c.properties + ",\"comment\""),
              std::string::npos)
        << c.fields << "\n"
        << geojson;
  }
}

// The network the map page's script draws, byte for byte: each station with its position
// where it is placed, each pair with its marks, each fault with the stations it is about (from
// the cross-check, or the one whose record is on the fault's line); and the report beside it,
// with the page's line ends.
TEST(NetworkOutputs, MapPageNetworkAndReport) {
  struct Case {
    const char* name;
    std::string data, screen, network;
  };
  // Fault lines numbered past 999 begin with a digit.
  std::string comments, counter;
  for (int k = 0; k < 1000; ++k) comments += "# a comment\r\n";
  for (int k = 1; k <= 1003; ++k) counter += std::to_string(k) + "\r";
  const Case cases[] = {
      {"cross-checked",
       "AAA1,JJ00AA,1, ,25,(BBB2),x\r\n"
       "BBB2,AA00AA,2,144.8,,(AAA1!,CCC3),y\r\n",
       "Processing NET.DAT\r\n1\r2\r2 records in 2 lines\r\n3 linklist errors found\r\n"
       "  (See NET.ERR for Details)\r\n",
       "{\"file\":\"NET.DAT\",\"checked\":true,\n"
       "\"stations\":[\n"
       "[\"AAA1\",1,\"JJ00AA\",1,null,25,\"x\",0.041667,0.020833],\n"
       "[\"BBB2\",2,\"AA00AA\",2,144800,null,\"y\",-179.958333,-89.979167],\n"
       "[\"CCC3\",0,\"\",0,null,null,\"\"]],\n"
       "\"pairs\":[\n"
       "[0,1,\" \",\"!\",\"wrong-type\",10012],\n"
       "[1,2,\" \",null,\"no-record\",null]],\n"
       "\"faultHeader\":\"Linklist error list for NET.DAT\",\n"
       "\"faults\":[\n"
       "[1,\"   1: AAA1: wrong linktyp to BBB2\",[0,1]],\n"
       "[2,\"   2: BBB2: wrong linktyp to AAA1\",[1,0]],\n"
       "[0,\"   0: CCC3: no entry\",[2]]]}"},
      {"format errors",
       "AAA1,JJ00AA,9, ,25,(BBB2),x\r\n"
       "BBB2,AA00AA,2,144.8,,(AAA1!),y\r\n" +
           comments + "DDD4,AA00,7,144.8,,(),z\r\n",
       "Processing NET.DAT\r\n" + counter +
           "1003 records in 1003 lines\r\n2 errors found\r\n  (See NET.ERR for Details)\r\n",
       "{\"file\":\"NET.DAT\",\"checked\":false,\n"
       "\"stations\":[\n"
       "[\"AAA1\",1,\"JJ00AA\",0,null,null,\"\",0.041667,0.020833],\n"
       "[\"BBB2\",2,\"AA00AA\",2,144800,null,\"y\",-179.958333,-89.979167],\n"
       "[\"DDD4\",1003,\"AA00\",0,null,null,\"\",-179.000000,-89.500000]],\n"
       "\"pairs\":[\n"
       "[0,1,null,\"!\",\"unchecked\",10012]],\n"
       "\"faultHeader\":\"General error list for NET.DAT\",\n"
       "\"faults\":[\n"
       "[1,\"   1: Wrong type value 9\",[0]],\n"
       "[1003,\"1003: Wrong type value 7\",[2]]]}"},
      // The fault of a station's own two marks is about none of its pairs.
      {"a self-link with two marks",
       "AAA1,JN58,1, ,,(AAA1!,AAA1#,BBB2),x\r\n"
       "BBB2,JN58,1, ,,(AAA1),y\r\n",
       "Processing NET.DAT\r\n1\r2\r2 records in 2 lines\r\n1 linklist errors found\r\n"
       "  (See NET.ERR for Details)\r\n",
       "{\"file\":\"NET.DAT\",\"checked\":true,\n"
       "\"stations\":[\n"
       "[\"AAA1\",1,\"JN58\",1,null,null,\"x\",11.000000,48.500000],\n"
       "[\"BBB2\",2,\"JN58\",1,null,null,\"y\",11.000000,48.500000]],\n"
       "\"pairs\":[\n"
       "[0,1,\" \",\" \",\"ok\",0]],\n"
       "\"faultHeader\":\"Linklist error list for NET.DAT\",\n"
       "\"faults\":[\n"
       "[1,\"   1: AAA1: wrong linktyp to AAA1\",[0]]]}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("NET.DAT", c.data);
    RunResult r = RunZorcheck(dir, {"--map", "net.html", "NET.DAT"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.screen);
    const std::string page = dir.Read("net.html");
    const std::string begin = "<script type=\"application/json\" id=\"network\">\n";
    const size_t at = page.find(begin) + begin.size();
    EXPECT_EQ(page.substr(at, page.find("\n</script>", at) - at), c.network);
    EXPECT_NE(page.find("<pre id=\"report\">Network report\nStations: "), std::string::npos);
    EXPECT_EQ(page.find('\r'), std::string::npos);
  }
}

TEST(NetworkOutputs, NeverTheDataFileOrTheErrorFile) {
  struct Case {
    std::vector<std::string> arguments;
    std::string screen;
  };
  const Case cases[] = {
      {{"--map", "NET.DAT", "NET.DAT"}, "Map file NET.DAT would overwrite the data file\r\n"},
      {{"--geojson", "./NET.DAT", "NET.DAT"},
       "GeoJSON file ./NET.DAT would overwrite the data file\r\n"},
      {{"--map", "LINK.DAT", "NET.DAT"}, "Map file LINK.DAT would overwrite the data file\r\n"},
      {{"--map", "NET.ERR", "NET.DAT"}, "Map file NET.ERR would overwrite the error file\r\n"},
      {{"--geojson", "net.err", "net.dat"},
       "GeoJSON file net.err would overwrite the error file\r\n"},
      {{"--report", "--geojson", "x.geojson", "--map", "./NET.ERR", "NET.DAT"},
       "Map file ./NET.ERR would overwrite the error file\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    TempDir dir;
    dir.Write("NET.DAT", kNet);
    ASSERT_EQ(symlink("NET.DAT", (dir.path + "/LINK.DAT").c_str()), 0);
    RunResult r = RunZorcheck(dir, c.arguments);
    EXPECT_EQ(r.out, c.screen);
    EXPECT_EQ(r.status, 80);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"LINK.DAT", "NET.DAT"}));
    EXPECT_EQ(dir.Read("NET.DAT"), kNet);
  }
  // An existing error file is refused as well, under its name or another that leads to it,
  // and left as it was.
  for (const char* map : {"./net.ERR", "ERRLINK.HTML"}) {
    SCOPED_TRACE(map);
    TempDir dir;
    dir.Write("NET.DAT", kNet);
    dir.Write("NET.ERR", "old");
    ASSERT_EQ(symlink("NET.ERR", (dir.path + "/ERRLINK.HTML").c_str()), 0);
    RunResult r = RunZorcheck(dir, {"--map", map, "NET.DAT"});
    EXPECT_EQ(r.out, std::string("Map file ") + map + " would overwrite the error file\r\n");
    EXPECT_EQ(r.status, 80);
    EXPECT_EQ(dir.Read("NET.ERR"), "old");
  }
}

TEST(NetworkOutputs, WriteFailuresStopTheRun) {
  TempDir dir;
  dir.Write("NET.DAT", kNet);
  dir.Write("old.html", "old page");
  dir.MakeDir("ro");
  chmod((dir.path + "/ro").c_str(), 0555);
  struct Case {
    std::vector<std::string> arguments;
    std::string stop;
    int status;
  };
  const bool root = geteuid() == 0;  // root writes into a read-only directory
  std::vector<Case> cases = {
      {{"--map", "missing/map.html", "NET.DAT"},
       "Runtime error 003 at create missing/map.html.\r\n",
       3},
      {{"--geojson", "/dev/full", "NET.DAT"}, "Runtime error 101 at write /dev/full.\r\n", 101},
      {{"--map", "ro", "NET.DAT"}, "Runtime error 005 at create ro.\r\n", 5},  // a directory
  };
  if (!root)
    cases.push_back(
        {{"--map", "ro/map.html", "NET.DAT"}, "Runtime error 005 at create ro/map.html.\r\n", 5});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    RunResult r = RunZorcheck(dir, c.arguments);
    EXPECT_EQ(r.out, std::string(kSummary) + c.stop);
    EXPECT_EQ(r.status, c.status);
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"NET.DAT", "NET.ERR", "old.html", "ro"}));
  EXPECT_EQ(dir.Read("old.html"), "old page");
}

// A file that cannot be written whole leaves nothing behind: neither a part of it nor its
// temporary file.
TEST(NetworkOutputs, HalfWrittenFileRemoved) {
  TempDir dir;
  std::string data;
  for (int i = 0; i < 300; ++i) {
    data += "ST" + std::to_string(1000 + i) + ",JN58TD,1,438.3,60,(),a station with a comment\r\n";
  }
  dir.Write("NET.DAT", data);
  RunResult r = RunZorcheck(dir, {"--geojson", "net.geojson", "NET.DAT"}, [] {
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
    const rlimit limit{16384, 16384};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(r.status, 162);
  EXPECT_NE(r.out.find("No errors found\r\nRuntime error 162 at write net.geojson.\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"NET.DAT", "NET.ERR"}));
}

// A Ctrl-C ends the run at once while an output file waits: for a pipe's reader to come, or
// for a full pipe to be read.
// The report is made beside the GeoJSON's writing only where the run may use more than one
// thread: counted while the run waits for a full pipe to take more of the GeoJSON, early in a
// network whose report takes a while (a chain of 60,000 stations).
TEST(NetworkOutputs, ThreadsWhileTheGeoJsonIsWritten) {
#ifdef ZORCHECK_SMALL_READS
  GTEST_SKIP() << "reads of two bytes: the file takes too long to read";
#endif
  constexpr int kStations = 60000;
  const auto call = [](int i) { return "ST" + std::to_string(100000 + i); };
  std::string data;
  for (int i = 0; i < kStations; ++i) {
    data += call(i) + ",JN58TD,1,438.3,60,(";
    if (i > 0) data += call(i - 1);
    if (i > 0 && i + 1 < kStations) data += ",";
    if (i + 1 < kStations) data += call(i + 1);
    data += "),c\r\n";
  }
  const struct {
    const char* threads;
    bool several;
  } cases[] = {{"1", false}, {"3", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.threads);
    TempDir dir;
    dir.Write("NET.DAT", data);
    const std::string fifo = dir.path + "/out.geojson";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    int threads = 0;
    const std::vector<std::string> arguments = {"--threads", c.threads,     "--report",
                                                "--geojson", "out.geojson", "NET.DAT"};
    std::string screen;
    RunResult r = RunZorcheck(dir, arguments, nullptr, [&](pid_t pid, int screen_fd) {
      // The screen is taken as it comes, so that only the GeoJSON's pipe holds the run up.
      const int flags = fcntl(screen_fd, F_GETFL);
      fcntl(screen_fd, F_SETFL, flags | O_NONBLOCK);
      char buffer[65536];
      const auto take_screen = [&] {
        for (ssize_t n; (n = read(screen_fd, buffer, sizeof buffer)) > 0;) screen.append(buffer, n);
      };
      const int capacity = fcntl(fd, F_GETPIPE_SZ);
      int queued = 0;
      while (ioctl(fd, FIONREAD, &queued) == 0 && queued < capacity && ThreadsOf(pid) != 0) {
        take_screen();
      }
      threads = ThreadsOf(pid);
      for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {  // until the run closes it
        take_screen();
        if (n < 0) usleep(1000);
      }
      fcntl(screen_fd, F_SETFL, flags);
    });
    screen += r.out;
    close(fd);
    EXPECT_EQ(r.status, 0);
    EXPECT_GT(threads, 0) << "the run must have waited for the GeoJSON pipe";
    EXPECT_EQ(threads > 1, c.several) << threads << " threads";
    EXPECT_NE(screen.find("No errors found\r\n"), std::string::npos);
  }
}

// A run asked to end while it writes an output ends at once and leaves no half-written file:
// after Ctrl-C with status 255, after SIGTERM or SIGHUP by that signal.
TEST(NetworkOutputs, CtrlCWhileWriting) {
  std::string data;
  for (int i = 0; i < 2000; ++i) {
    data += "ST" + std::to_string(10000 + i) + ",JN58TD,1,438.3,60,(),a station with a comment\r\n";
  }
  const struct {
    int signal_number;
    int status;
  } cases[] = {{SIGINT, 255}, {SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP}};
  for (const auto& k : cases) {
    for (const bool reader : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(k.signal_number)) +
                   (reader ? ", full pipe" : ", no reader"));
      TempDir dir;
      dir.Write("NET.DAT", data);
      const std::string fifo = dir.path + "/out.geojson";
      ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
      const int fd = reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
      RunResult r =
          RunZorcheck(dir, {"--geojson", "out.geojson", "NET.DAT"}, nullptr, [&](pid_t pid, int) {
            WaitUntilIdle(pid);  // the run is done checking and waits on the pipe
            kill(pid, k.signal_number);
            usleep(1000 * 1000);
            kill(pid, SIGKILL);  // a run that did not end is killed: status 137
          });
      if (fd >= 0) close(fd);
      EXPECT_EQ(r.status, k.status);
      EXPECT_NE(r.out.find("No errors found\r\n"), std::string::npos);
      EXPECT_EQ(r.out.find("Runtime error"), std::string::npos);
      EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"NET.DAT", "NET.ERR", "out.geojson"}));
    }
  }
}

// A run ended by SIGTERM while it writes a regular output file removes the file it had begun;
// the one it would have replaced is kept.
TEST(NetworkOutputs, TerminatedWhileWritingKeepsNoHalfFile) {
  std::string data;
  for (int i = 0; i < 200000; ++i) {
    data +=
        "ST" + std::to_string(100000 + i) + ",JN58TD,1,438.3,60,(),a station with a comment\r\n";
  }
  TempDir dir;
  dir.Write("NET.DAT", data);
  ASSERT_EQ(RunZorcheck(dir, {"--geojson", "out.geojson", "NET.DAT"}).status, 0);
  const std::string before = dir.Read("out.geojson");
  const auto while_running = [&](pid_t pid, int screen) {
    // The screen is read meanwhile (its counter would fill the pipe); once the run has begun
    // its temporary file, it is held, asked to end and let go on.
    fcntl(screen, F_SETFL, O_NONBLOCK);
    char buffer[65536];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (dir.Entries().size() < 4 && std::chrono::steady_clock::now() < until) {
      while (read(screen, buffer, sizeof buffer) > 0) {
      }
    }
    kill(pid, SIGSTOP);
    kill(pid, SIGTERM);
    kill(pid, SIGCONT);
  };
  const RunResult r =
      RunZorcheck(dir, {"--geojson", "out.geojson", "NET.DAT"}, nullptr, while_running);
  if (r.status == 0) GTEST_SKIP() << "the run ended before the signal came";
  EXPECT_EQ(r.status, 128 + SIGTERM);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"NET.DAT", "NET.ERR", "out.geojson"}));
  EXPECT_EQ(dir.Read("out.geojson"), before);
}

// Which files an output may replace. Each row runs in a fresh directory holding what before
// lists (a name ending in " ->" followed by a target is a symbolic link); afterwards the
// directory holds exactly what after lists, with those bytes ("@page" and "@geojson": the
// outputs of a run over NET.DAT), and its links are still links to their targets.
TEST(NetworkOutputs, ReplacesOnlyItsOwnFiles) {
  using Files = std::vector<std::pair<std::string, std::string>>;
  TempDir reference;
  reference.Write("NET.DAT", kNet);
  ASSERT_EQ(RunZorcheck(reference, {"--map", "m.html", "--geojson", "g.json", "NET.DAT"}).status,
            0);
  const std::string page = reference.Read("m.html"), geojson = reference.Read("g.json");
  const std::string own_page = page.substr(0, 200) + "an older page";
  const std::string own_geojson = geojson.substr(0, 60) + "an older file";
  const std::string foreign = "<html>keep me</html>";
  const std::string link = " -> ";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    Files before;
    std::string out;  // the screen; "" for that of a run over NET.DAT
    int status;
    Files after;
  };
  const Files net = {{"NET.DAT", kNet}};
  const auto with = [&](Files files, const Files& more) {
    files.insert(files.end(), more.begin(), more.end());
    std::sort(files.begin(), files.end());
    return files;
  };
  const Files checked = with(net, {{"NET.ERR", reference.Read("NET.ERR")}});
  const Case cases[] = {
      {"a keeper's file at the map's name, the data file left out",
       {"--map", "mynet.dat"},
       {{"ZORBELT.DAT", kNet}, {"mynet.dat", kNet}},
       "Map file mynet.dat exists and was not written by zorcheck (use --force)\r\n",
       80,
       {{"ZORBELT.DAT", kNet}, {"mynet.dat", kNet}}},
      {"a keeper's file at the GeoJSON's name",
       {"--geojson", "g.json", "NET.DAT"},
       with(net, {{"g.json", foreign}}),
       "GeoJSON file g.json exists and was not written by zorcheck (use --force)\r\n",
       80,
       with(net, {{"g.json", foreign}})},
      {"zorcheck's own files replaced",
       {"--map", "m.html", "--geojson", "g.json", "NET.DAT"},
       with(net, {{"m.html", own_page}, {"g.json", own_geojson}}),
       "",
       0,
       with(checked, {{"m.html", page}, {"g.json", geojson}})},
      {"a GeoJSON file at the map's name is zorcheck's too",
       {"--map", "m.html", "NET.DAT"},
       with(net, {{"m.html", own_geojson}}),
       "",
       0,
       with(checked, {{"m.html", page}})},
      {"the mark past the first 256 bytes",
       {"--map", "m.html", "NET.DAT"},
       with(net, {{"m.html", std::string(256, ' ') + own_page}}),
       "Map file m.html exists and was not written by zorcheck (use --force)\r\n",
       80,
       with(net, {{"m.html", std::string(256, ' ') + own_page}})},
      {"--force",
       {"--force", "--map", "m.html", "--geojson=g.json", "NET.DAT"},
       with(net, {{"m.html", foreign}, {"g.json", foreign}}),
       "",
       0,
       with(checked, {{"m.html", page}, {"g.json", geojson}})},
      {"a link to a keeper's file",
       {"--map", "m.html", "NET.DAT"},
       with(net, {{"keep.html", foreign}, {"m.html" + link + "keep.html", ""}}),
       "Map file m.html exists and was not written by zorcheck (use --force)\r\n",
       80,
       with(net, {{"keep.html", foreign}, {"m.html" + link + "keep.html", ""}})},
      {"a link to zorcheck's own file: the file replaced, the link kept",
       {"--map", "m.html", "NET.DAT"},
       with(net, {{"old.html", own_page}, {"m.html" + link + "old.html", ""}}),
       "",
       0,
       with(checked, {{"old.html", page}, {"m.html" + link + "old.html", ""}})},
      {"a link to a keeper's file with --force",
       {"--force", "--geojson", "g.json", "NET.DAT"},
       with(net, {{"keep.json", foreign}, {"g.json" + link + "keep.json", ""}}),
       "",
       0,
       with(checked, {{"keep.json", geojson}, {"g.json" + link + "keep.json", ""}})},
      {"a dangling link: replaced by the file",
       {"--map", "m.html", "NET.DAT"},
       with(net, {{"m.html" + link + "nowhere", ""}}),
       "",
       0,
       with(checked, {{"m.html", page}})},
      {"--map=FILE", {"--map=m.html", "NET.DAT"}, net, "", 0, with(checked, {{"m.html", page}})},
      {"a device",
       {"--map", "/dev/null", "--geojson", "/dev/null", "NET.DAT"},
       net,
       "",
       0,
       checked},
      {"the data file's message first",
       {"--force", "--map", "NET.DAT", "NET.DAT"},
       net,
       "Map file NET.DAT would overwrite the data file\r\n",
       80,
       net},
      {"the error file's message before a keeper's file's",
       {"--map", "keep.html", "--geojson", "NET.ERR", "NET.DAT"},
       with(net, {{"keep.html", foreign}, {"NET.ERR", "old"}}),
       "GeoJSON file NET.ERR would overwrite the error file\r\n",
       80,
       with(net, {{"keep.html", foreign}, {"NET.ERR", "old"}})},
      {"the map's before the GeoJSON's",
       {"--geojson", "keep.json", "--map", "keep.html", "NET.DAT"},
       with(net, {{"keep.html", foreign}, {"keep.json", foreign}}),
       "Map file keep.html exists and was not written by zorcheck (use --force)\r\n",
       80,
       with(net, {{"keep.html", foreign}, {"keep.json", foreign}})},
      {"no data file",
       {"--map", "keep.html", "NET.DAT"},
       {{"keep.html", foreign}},
       "File NET.DAT not found\r\n",
       2,
       {{"keep.html", foreign}}},
      {"an option after --map",
       {"--map", "--report", "NET.DAT"},
       net,
       "Option --map needs a file name (try zorcheck --help)\r\n",
       64,
       net},
      {"--map=",
       {"--map=", "NET.DAT"},
       net,
       "Option --map needs a file name (try zorcheck --help)\r\n",
       64,
       net},
      {"--geojson last",
       {"--geojson"},
       net,
       "Option --geojson needs a file name (try zorcheck --help)\r\n",
       64,
       net},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [name, bytes] : c.before) {
      const size_t arrow = name.find(link);
      if (arrow == std::string::npos) {
        dir.Write(name, bytes);
      } else {
        ASSERT_EQ(symlink(name.substr(arrow + link.size()).c_str(),
                          (dir.path + "/" + name.substr(0, arrow)).c_str()),
                  0);
      }
    }
    RunResult r = RunZorcheck(dir, c.arguments);
    EXPECT_EQ(r.out, c.out.empty() ? kSummary : c.out);
    EXPECT_EQ(r.status, c.status);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : c.after) {
      const size_t arrow = name.find(link);
      names.push_back(name.substr(0, arrow));
      if (arrow != std::string::npos) {
        char target[256] = {};
        EXPECT_GT(readlink((dir.path + "/" + names.back()).c_str(), target, sizeof target - 1), 0)
            << names.back() << " is no longer a link";
        EXPECT_EQ(target, name.substr(arrow + link.size()));
      } else {
        EXPECT_EQ(dir.Read(name), bytes) << name;
      }
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.Entries(), names);
  }
}

TEST(NetworkOutputs, OptionWithoutItsValue) {
  for (const char* option : {"--title", "--tiles", "--attribution"}) {
    TempDir dir;
    dir.Write("NET.DAT", kNet);
    RunResult r = RunZorcheck(dir, {"--map", "net.html", option});
    EXPECT_EQ(r.out, std::string("Option ") + option + " needs a value (try zorcheck --help)\r\n");
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"NET.DAT"}));
  }
}

// The page's title as given, escaped; tiles asked for replace the land and borders built in.
TEST(NetworkOutputs, MapPageTitleAndTiles) {
  struct Case {
    std::vector<std::string> options;
    const char* title;
    const char* settings;
    bool world;
  } cases[] = {
      {{}, "<title>Relay map of NET.DAT</title>", "{\"tiles\":\"\",\"attribution\":\"\"}", true},
      {{"--title", "Alpine <relays> & links"},
       "<title>Alpine &lt;relays&gt; &amp; links</title>",
       "{\"tiles\":\"\",\"attribution\":\"\"}",
       true},
      // Not UTF-8: code page 437.
      {{"--title=Gr\374\337e"},
       "<title>Gr\342\201\277\342\226\200e</title>",
       "{\"tiles\":\"\",\"attribution\":\"\"}",
       true},
      {{"--tiles", "http://127.0.0.1:1/{z}/{x}/{y}.png", "--attribution", "\xc2\xa9 <t>"},
       "<title>Relay map of NET.DAT</title>",
       "{\"tiles\":\"http://127.0.0.1:1/{z}/{x}/{y}.png\",\"attribution\":\"\xc2\xa9 "
       "\\u003ct\\u003e\"}",
       false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("NET.DAT", kNet);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"--map", "net.html", "NET.DAT"});
    RunResult r = RunZorcheck(dir, arguments);
    EXPECT_EQ(r.status, 0);
    const std::string page = dir.Read("net.html");
    EXPECT_NE(page.find(c.title), std::string::npos) << c.title;
    const std::string settings = "<script type=\"application/json\" id=\"settings\">\n";
    const size_t at = page.find(settings) + settings.size();
    EXPECT_EQ(page.substr(at, page.find("\n</script>", at) - at), c.settings);
    const std::string geography = "<script type=\"application/json\" id=\"geography\">\n";
    const size_t world = page.find(geography) + geography.size();
    EXPECT_EQ(page.compare(world, 9, "{\"land\":[") == 0, c.world);
    EXPECT_EQ(page.compare(world, 5, "null\n") == 0, !c.world);
  }
}

// A network of one station more than the map page draws one by one gets the overview by
// Maidenhead square instead, the same on one thread and on four, and a line on the screen
// after the summary and the report; one station fewer gets the map page.
TEST(NetworkOutputs, OverviewPastTheMapPagesLimit) {
#ifdef ZORCHECK_SMALL_READS
  GTEST_SKIP() << "reads of two bytes: the file takes too long to read";
#endif
  constexpr int kLimit = 100000;
  // Station k stands in square k % 2000 of the fields AA to BJ; every 1000th links one way to
  // the next, the last to one without a record.
  const auto file = [](int stations) {
    std::string data;
    for (int k = 0; k < stations; ++k) {
      const int square = k % 2000;
      const char locator[] = {char('A' + square / 100 / 10), char('A' + square / 100 % 10),
                              char('0' + square / 10 % 10), char('0' + square % 10), 0};
      data.append("S").append(std::to_string(k)).append(",").append(locator).append(",1, ,,(");
      if (k % 1000 == 0) data.append("S").append(std::to_string(k + 1));
      data += "),x\r\n";
    }
    return data;
  };
  struct Case {
    int stations;
    bool overview;
  } cases[] = {{kLimit + 1, true}, {kLimit, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stations);
    const std::string data = file(c.stations);
    std::string pages[2];
    for (int k = 0; k < 2; ++k) {
      TempDir dir;
      dir.Write("NET.DAT", data);
      RunResult r = RunZorcheck(
          dir, {"--threads", k == 0 ? "1" : "4", "--report", "--map", "m.html", "NET.DAT"});
      EXPECT_EQ(r.status, 0);
      const std::string summary = "  (See NET.ERR for Details)\r\nNetwork report\r\n";
      EXPECT_NE(r.out.find(summary), std::string::npos);
      const std::string line = "\r\nMap m.html shows " + std::to_string(c.stations) +
                               " stations by Maidenhead square (more than 100000 stations)\r\n";
      EXPECT_EQ(r.out.size() >= line.size() &&
                    r.out.compare(r.out.size() - line.size(), line.size(), line) == 0,
                c.overview)
          << r.out.substr(r.out.size() - 200);
      pages[k] = dir.Read("m.html");
    }
    EXPECT_TRUE(pages[0] == pages[1]) << "the pages differ";
    EXPECT_EQ(pages[0].find("id=\"overview\"") != std::string::npos, c.overview);
    if (c.overview) {
      // 2000 squares of 50 or 51 stations; a fault at each one-way link's first station, and
      // one about the station without a record, which is on no square.
      EXPECT_NE(pages[0].find("\"placed\":100001,\"unplaced\":0,\"unrecorded\":1,\"faults\":101,"
                              "\"faultsOffMap\":1,"),
                std::string::npos);
      EXPECT_NE(pages[0].find("\"cells\":[\n[\"AA00\",51,50],\n[\"AA01\",50,0],\n"),
                std::string::npos);
      EXPECT_NE(pages[0].find(",\n[\"BA00\",50,50],\n"), std::string::npos);
      EXPECT_NE(pages[0].find(",\n[\"BJ99\",50,0]]}"), std::string::npos);
      EXPECT_EQ(pages[0].find("data-callsign"), std::string::npos);
    }
  }
}

// A network spread over a file that is checked on several threads: stations written against
// callsign order, their callsigns of 2 to 9 characters and some the beginning of others;
// links answered with their marks, one-way links, wrong marks and links to stations without
// a record; comments in UTF-8; each record followed by comment lines, so that the records
// lie in every chunk. change(i, record) may alter record i.
std::string ParallelNetwork(const std::function<void(int, std::string&)>& change) {
  constexpr int kStations = 1200;
#ifdef ZORCHECK_SMALL_READS
  const size_t padding = 0;  // reads of two bytes: several threads from 32 bytes on
#else
  const size_t padding = 3600;  // after each record: 16 reads of 256 KiB in all, and more
#endif
  const auto call = [](int i) {
    const std::string n = std::to_string(i);
    return i % 3 == 0 ? "D" + n : i % 3 == 1 ? "DB" + n : "DL" + std::string(7 - n.size(), '0') + n;
  };
  const auto mark = [](int i) {  // of the link from i to i + 1; none for every 7th
    return i % 7 == 0 ? std::string() : std::string(1, "!#$%&@"[i % 7 - 1]);
  };
  std::string data;
  for (int k = 0; k < kStations; ++k) {
    const int i = k * 7 % kStations;  // 7 and the count have no common factor
    std::string links;
    const auto link = [&](const std::string& to, const std::string& m) {
      links += (links.empty() ? "" : ",") + to + m;
    };
    if (i + 1 < kStations) link(call(i + 1), mark(i));
    if (i > 0) link(call(i - 1), (i - 1) % 13 == 0 ? "@" : mark(i - 1));  // 13th: wrong mark
    if (i % 10 == 0 && i + 5 < kStations) link(call(i + 5), "");          // one way
    if (i % 50 == 7) link("NR" + std::to_string(i), "#");                 // no record
    std::string record = call(i) + ",JN" + std::to_string(10 + i % 90) + "TD," +
                         std::to_string(1 + i % 4) + ",438." + std::to_string(100 + i % 900) + "," +
                         std::to_string(i % 60) + ",(" + links + ")," +
                         (i % 5 == 0 ? "caf\xC3\xA9 \xE2\x82\xAC" : "station") + "\r\n";
    change(i, record);
    data += record;
    for (size_t p = 0; p < padding; p += 100) data += "#" + std::string(97, 'x') + "\r\n";
  }
  return data;
}

// The same file checked on one thread and on four writes the same screen, error file, map
// page and GeoJSON, and ends with the same status; the GeoJSON lists the stations in callsign
// order, their comments as the file's encoding says.
TEST(NetworkOutputs, SameOutputsOnOneThreadAndOnFour) {
  const struct {
    const char* name;
    std::string data;
    const char* screen_end;
    std::vector<std::string> in_geojson;
  } cases[] = {
      {"cross-checked",
       ParallelNetwork([](int, std::string&) {}),
       " lines\r\n302 linklist errors found\r\n  (See NET.ERR for Details)\r\n",
       {"\"comment\":\"caf\xC3\xA9 \xE2\x82\xAC\""}},
      {"format errors",
       ParallelNetwork([](int i, std::string& record) {
         if (i == 600) record.replace(record.find("TD,") + 3, 1, "9");
       }),
       " lines\r\n1 errors found\r\n  (See NET.ERR for Details)\r\n",
       {"\"comment\":\"caf\xC3\xA9 \xE2\x82\xAC\""}},
      // Only a byte near the end is not UTF-8: the file is code page 437 all through.
      {"code page 437",
       ParallelNetwork([](int i, std::string& record) {
         if (i == 1193) record.replace(record.rfind("station"), 7, "M\x81nchen");
       }),
       " lines\r\n302 linklist errors found\r\n  (See NET.ERR for Details)\r\n",
       {"\"comment\":\"M\xC3\xBCnchen\"",
        "\"comment\":\"caf\xE2\x94\x9C\xE2\x8C\x90 \xCE\x93\xC3\xA9\xC2\xBC\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
#ifndef ZORCHECK_SMALL_READS
    ASSERT_GE(c.data.size(), size_t{16} << 18) << "checked on one thread";
#endif
    struct Outputs {
      RunResult run;
      std::string errors, map, geojson;
    } outputs[2];
    for (int k = 0; k < 2; ++k) {
      TempDir dir;
      dir.Write("NET.DAT", c.data);
      outputs[k].run = RunZorcheck(dir, {"--threads", k == 0 ? "1" : "4", "--report", "--map",
                                         "m.html", "--geojson", "g.geojson", "NET.DAT"});
      outputs[k].errors = dir.Read("NET.ERR");
      outputs[k].map = dir.Read("m.html");
      outputs[k].geojson = dir.Read("g.geojson");
    }
    const Outputs &one = outputs[0], &four = outputs[1];
    EXPECT_EQ(one.run.status, 0);
    EXPECT_EQ(four.run.status, one.run.status);
    const size_t report = one.run.out.find("\r\nNetwork report\r\n");
    ASSERT_NE(report, std::string::npos);
    EXPECT_EQ(one.run.out.rfind(c.screen_end, report), report + 2 - strlen(c.screen_end))
        << one.run.out.substr(report - 80, 82);
    EXPECT_TRUE(four.run.out == one.run.out) << "the screens differ";
    EXPECT_TRUE(four.errors == one.errors) << "the error files differ";
    EXPECT_TRUE(four.map == one.map) << "the map pages differ";
    EXPECT_TRUE(four.geojson == one.geojson) << "the GeoJSON files differ";
    for (const std::string& text : c.in_geojson) {
      EXPECT_NE(one.geojson.find(text), std::string::npos) << text;
    }
    // Every station with a record is placed, each once, in callsign order.
    std::vector<std::string> calls;
    const std::string key = "\"Point\"";
    for (size_t at = one.geojson.find(key); at != std::string::npos;
         at = one.geojson.find(key, at + 1)) {
      const size_t begin = one.geojson.find("\"callsign\":\"", at) + 12;
      calls.push_back(one.geojson.substr(begin, one.geojson.find('"', begin) - begin));
    }
    EXPECT_EQ(calls.size(), 1200u);
    EXPECT_TRUE(std::adjacent_find(calls.begin(), calls.end(), std::greater_equal<>()) ==
                calls.end())
        << "stations out of callsign order";
  }
}

}  // namespace
}  // namespace zorcheck
