// Whole runs of the real binary, each in a fresh temporary directory: standard output bytes,
// error file bytes and exit status, as a user sees them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace zorcheck {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

const char kThreeLines[] =
    "AAA1,JO40AB,1,144.800,25,(BBB2!),first\r\n"
    "BBB2,JO40AC,2,438.1,,(AAA1!,CCC3),second\r\n"
    "#old entry\r\n";

TEST(WholeRun, MissingDataFile) {
  TempDir dir;
  RunResult r = RunZorcheck(dir, {});
  EXPECT_EQ(r.out, "File ZORBELT.DAT not found\r\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(dir.Entries().empty());

  dir.Write("NET.ERR", "keep me");
  r = RunZorcheck(dir, {"net.dat"});
  EXPECT_EQ(r.out, "File NET.DAT not found\r\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(dir.Read("NET.ERR"), "keep me");
}

TEST(WholeRun, EmptyDataFile) {
  TempDir dir;
  dir.Write("ZORBELT.DAT", "");
  RunResult r = RunZorcheck(dir, {});
  EXPECT_EQ(r.out, "Processing ZORBELT.DAT\r\n0 records in 0 lines\r\nNo errors found\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.Read("ZORBELT.ERR"), "Linklist error list for ZORBELT.DAT\r\n\r\n");
}

// A new error file, and a new GeoJSON file, get the permissions of any new file of their
// user: 0666 less the umask.
TEST(WholeRun, NewFilePermissionsFollowTheUmask) {
  for (mode_t mask : {mode_t{022}, mode_t{0}}) {
    TempDir dir;
    dir.Write("ZORBELT.DAT", kThreeLines);
    RunResult r = RunZorcheck(dir, {"--geojson", "net.json"}, [mask] { umask(mask); });
    EXPECT_EQ(r.status, 0);
    for (const char* name : {"ZORBELT.ERR", "net.json"}) {
      struct stat st;
      ASSERT_EQ(stat((dir.path + "/" + name).c_str(), &st), 0) << name;
      EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << name << ", umask " << mask;
    }
  }
}

// With standard input closed the data file is opened as descriptor 0, and once it is closed
// the error file of the cross-check and then a GeoJSON file: descriptors as good as any other.
TEST(WholeRun, StandardInputClosed) {
  TempDir dir;
  dir.Write("ZORBELT.DAT", kThreeLines);
  RunResult r = RunZorcheck(dir, {}, [] { close(STDIN_FILENO); });
  EXPECT_EQ(r.out,
            "Processing ZORBELT.DAT\r\n1\r2\r3\r3 records in 3 lines\r\n"
            "1 linklist errors found\r\n  (See ZORBELT.ERR for Details)\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.Read("ZORBELT.ERR"),
            "Linklist error list for ZORBELT.DAT\r\n\r\n   0: CCC3: no entry\r\n");

  TempDir open_input;
  open_input.Write("ZORBELT.DAT", kThreeLines);
  const RunResult expected = RunZorcheck(open_input, {"--geojson", "net.json"});
  r = RunZorcheck(dir, {"--geojson", "net.json"}, [] { close(STDIN_FILENO); });
  EXPECT_EQ(r.out, expected.out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"ZORBELT.DAT", "ZORBELT.ERR", "net.json"}));
  EXPECT_EQ(dir.Read("net.json"), open_input.Read("net.json"));
  EXPECT_NE(dir.Read("net.json"), "");
}

TEST(WholeRun, ThreeLinesWithoutArgument) {
  TempDir dir;
  dir.Write("ZORBELT.DAT", kThreeLines);
  RunResult r = RunZorcheck(dir, {});
  EXPECT_EQ(r.out,
            "Processing ZORBELT.DAT\r\n1\r2\r3\r3 records in 3 lines\r\n"
            "1 linklist errors found\r\n  (See ZORBELT.ERR for Details)\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.Read("ZORBELT.ERR"),
            "Linklist error list for ZORBELT.DAT\r\n\r\n   0: CCC3: no entry\r\n");
  EXPECT_EQ(dir.Read("ZORBELT.DAT"), kThreeLines);
}

TEST(WholeRun, FormatErrorsGiveTheGeneralList) {
  TempDir dir;
  dir.Write("net.dat",
            "AAA1,JO40AB,1,144.800,25,(BBB2!),first\r\n"
            "\r\n"
            "bbb2,JO40AC,2,438.1,,(AAA1!,CCC3),second\r\n"
            "CCC3,JO40AD,5,,,(),x\r\n"
            "#DDD4,JO40AE,1,145.5,10,(EEE5,BAD/6),y\r\n"
            "#just a comment\r\n"
            "EEE5,JO40AF,1,145.5,10,(DDD4) no comma\r\n");
  RunResult r = RunZorcheck(dir, {"net.dat"});
  EXPECT_EQ(r.out,
            "Processing NET.DAT\r\n1\r2\r3\r4\r5\r6\r7\r7 records in 7 lines\r\n"
            "4 errors found\r\n  (See NET.ERR for Details)\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.Read("NET.ERR"),
            "General error list for NET.DAT\r\n\r\n"
            "   2: ',' missing\r\n"
            "   4: Wrong type value 5\r\n"
            "   5: Invalid Linklist callsign BAD/6\r\n"
            "   7: ',' missing\r\n");
}

// Small clean data files and the linklist error list each one leaves.
TEST(WholeRun, CrossCheckCases) {
  struct Case {
    const char* name;
    std::string data;
    std::string errors;
  } cases[] = {
      {"answered", "AAA1,L,1, ,,(BBB2),a\r\nBBB2,L,1, ,,(AAA1),b\r\n", ""},
      {"one-sided", "AAA1,L,1, ,,(BBB2),a\r\nBBB2,L,1, ,,(),b\r\n",
       "   1: AAA1: not in BBB2's linklist\r\n"},
      {"other marks", "AAA1,L,1, ,,(BBB2!),a\r\nBBB2,L,1, ,,(AAA1#),b\r\n",
       "   1: AAA1: wrong linktyp to BBB2\r\n   2: BBB2: wrong linktyp to AAA1\r\n"},
      {"mark on one side", "AAA1,L,1, ,,(BBB2!),a\r\nBBB2,L,1, ,,(AAA1),b\r\n",
       "   1: AAA1: wrong linktyp to BBB2\r\n   2: BBB2: wrong linktyp to AAA1\r\n"},
      {"no record", "AAA1,L,1, ,,(CCC3),a\r\n", "   0: CCC3: no entry\r\n"},
      {"first answer only", "BBB2,L,1, ,,(AAA1!,AAA1),b\r\nAAA1,L,1, ,,(BBB2),a\r\n",
       "   2: AAA1: wrong linktyp to BBB2\r\n   1: BBB2: wrong linktyp to AAA1\r\n"},
      {"empty callsign", "AAA1,L,1, ,,(BBB2, ,),a\r\nBBB2,L,1, ,,(AAA1),b\r\n",
       "   0: : no entry\r\n"},
      {"empty callsign from a comment line", "# ,L,1, ,,(AAA1),e\r\nAAA1,L,1, ,,(AAA1, ,),a\r\n",
       ""},
      {"self-link", "AAA1,L,1, ,,(AAA1),a\r\n", ""},
      {"self-link twice", "AAA1,L,1, ,,(AAA1!,AAA1@),a\r\n",
       "   1: AAA1: wrong linktyp to AAA1\r\n"},
      {"only comment lines", "#nothing here\r\n", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("NET.DAT", c.data);
    RunResult r = RunZorcheck(dir, {"net.dat"});
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(dir.Read("NET.ERR"), "Linklist error list for NET.DAT\r\n\r\n" + c.errors) << c.name;
    int count = 0;
    for (size_t at = c.errors.find("\r\n"); at != std::string::npos;
         at = c.errors.find("\r\n", at + 1)) {
      ++count;
    }
    std::string summary =
        count == 0
            ? "No errors found\r\n"
            : std::to_string(count) + " linklist errors found\r\n  (See NET.ERR for Details)\r\n";
    EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), summary.size())), summary)
        << c.name;
  }
}

TEST(WholeRun, NamesAreFoundIgnoringCase) {
  TempDir dir;
  dir.Write("net.dat", kThreeLines);
  RunResult r = RunZorcheck(dir, {"NET.DAT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.Read("NET.ERR").substr(0, 24), "Linklist error list for ");

  // An existing error file is reused under its own spelling.
  TempDir reuse;
  reuse.Write("Net.Dat", kThreeLines);
  reuse.Write("net.err", "old");
  RunZorcheck(reuse, {"net.dat"});
  EXPECT_EQ(reuse.Entries(), (std::vector<std::string>{"Net.Dat", "net.err"}));
  EXPECT_EQ(reuse.Read("net.err").substr(0, 24), "Linklist error list for ");

  // Directories of the path are found the same way; "\" separates like "/".
  TempDir sub;
  sub.MakeDir("Data");
  sub.Write("Data/net.d", kThreeLines);
  r = RunZorcheck(sub, {"data\\net.d"});
  EXPECT_EQ(r.out.substr(0, 23), "Processing data\\NET.D\r\n");
  EXPECT_EQ(sub.Read("Data/NET.ERR").substr(0, 24), "Linklist error list for ");
}

TEST(WholeRun, ADirectoryIsNoDataFile) {
  TempDir dir;
  dir.MakeDir("ZORBELT.DAT");
  RunResult r = RunZorcheck(dir, {});
  EXPECT_EQ(r.out, "File ZORBELT.DAT not found\r\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"ZORBELT.DAT"});
}

TEST(WholeRun, RefusesToOverwriteTheDataFile) {
  const std::string refusal = "Error file NET.ERR would overwrite the data file\r\n";
  TempDir same_name;
  same_name.Write("net.err", kThreeLines);
  RunResult r = RunZorcheck(same_name, {"net.err"});
  EXPECT_EQ(r.out, refusal);
  EXPECT_EQ(r.status, 80);
  EXPECT_EQ(same_name.Read("net.err"), kThreeLines);

  TempDir symlinked;
  symlinked.Write("NET.DAT", kThreeLines);
  ASSERT_EQ(symlink("NET.DAT", (symlinked.path + "/NET.ERR").c_str()), 0);
  r = RunZorcheck(symlinked, {"net.dat"});
  EXPECT_EQ(r.out, refusal);
  EXPECT_EQ(r.status, 80);
  EXPECT_EQ(symlinked.Read("NET.DAT"), kThreeLines);

  TempDir hard_linked;
  hard_linked.Write("NET.DAT", kThreeLines);
  ASSERT_EQ(link((hard_linked.path + "/NET.DAT").c_str(), (hard_linked.path + "/net.err").c_str()),
            0);
  r = RunZorcheck(hard_linked, {"net.dat"});
  EXPECT_EQ(r.out, refusal);
  EXPECT_EQ(r.status, 80);
  EXPECT_EQ(hard_linked.Read("NET.DAT"), kThreeLines);
}

// Failures of the machine: each row prepares a fresh directory holding the three-line data
// file, runs the binary and compares the screen and the status. In every row the data file
// stays byte-identical, and the error file never holds a list that claims success.
TEST(WholeRun, FaultTable) {
  signal(SIGPIPE, SIG_IGN);  // a row that ends the run early must not end the test with it
  const std::string many_stations = [] {
    std::string data;
    for (int i = 0; i < 400000; ++i) {
      data += 'S';
      data += std::to_string(i);
      data += ",JO40AB,1, ,,(),x\r\n";
    }
    return data;
  }();
  struct Case {
    const char* name;
    std::string data;
    std::function<void(TempDir&)> prepare;
    std::function<void()> in_child;  // limits set before the binary starts
    std::function<void(pid_t, TempDir&)> while_running;
    std::string out;  // the screen, or its last line when starting with "..."
    int status;
    bool skip = false;  // where this machine cannot show the failure
  } cases[] = {
      {"error file on a full device", kThreeLines,
       [](TempDir& d) { ASSERT_EQ(symlink("/dev/full", (d.path + "/ZORBELT.ERR").c_str()), 0); },
       nullptr, nullptr,
       "Processing ZORBELT.DAT\r\n1\r2\r3\rRuntime error 101 at write ZORBELT.ERR.\r\n", 101},
      {"error file is a directory", kThreeLines, [](TempDir& d) { d.MakeDir("ZORBELT.ERR"); },
       nullptr, nullptr, "Runtime error 005 at create ZORBELT.ERR.\r\n", 5},
      {"error file in a read-only directory", kThreeLines,
       [](TempDir& d) { ASSERT_EQ(chmod(d.path.c_str(), 0555), 0); }, nullptr, nullptr,
       "Runtime error 005 at create ZORBELT.ERR.\r\n", 5,
       geteuid() == 0},  // permissions do not bind root
      {"data file is a directory", "", [](TempDir& d) { d.MakeDir("ZORBELT.DAT"); }, nullptr,
       nullptr, "File ZORBELT.DAT not found\r\n", 2},
      {"read error in the data file", "",
       [](TempDir& d) {
         ASSERT_EQ(symlink("/proc/self/mem", (d.path + "/ZORBELT.DAT").c_str()), 0);
       },
       nullptr, nullptr, "Processing ZORBELT.DAT\r\nRuntime error 162 at read ZORBELT.DAT.\r\n",
       162},
      {"out of memory", many_stations, nullptr,
       [] {
         rlimit limit{48 << 20, 48 << 20};
         setrlimit(RLIMIT_AS, &limit);
       },
       nullptr, "...Runtime error 203 at memory.\r\n", 203, kSanitized},  // sanitizers need room
  };
  for (const Case& c : cases) {
    if (c.skip) continue;
    TempDir dir;
    const std::string data_name = "ZORBELT.DAT";
    if (!c.data.empty()) dir.Write(data_name, c.data);
    if (c.prepare) c.prepare(dir);
    const std::vector<std::string> arguments;
    std::function<void(pid_t, int)> parent;
    if (c.while_running) parent = [&](pid_t pid, int) { c.while_running(pid, dir); };
    RunResult r = RunZorcheck(dir, arguments, c.in_child, parent);
    if (c.out.rfind("...", 0) == 0) {
      std::string tail = c.out.substr(3);
      ASSERT_GE(r.out.size(), tail.size()) << c.name;
      EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << c.name;
      EXPECT_EQ(r.out.find("errors found"), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(r.out, c.out) << c.name;
    }
    EXPECT_EQ(r.status, c.status) << c.name;
    if (!c.data.empty()) {
      EXPECT_EQ(dir.Read(data_name), c.data) << c.name;
    }
    if (std::filesystem::is_regular_file(
            std::filesystem::symlink_status(dir.path + "/ZORBELT.ERR"))) {
      EXPECT_EQ(dir.Read("ZORBELT.ERR").find("Linklist error list"), std::string::npos) << c.name;
    }
  }
}

// Every file below root, directories with a trailing "/", symlinks as "name -> target".
std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> entries;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    std::string name = e.path().string().substr(root.size() + 1);
    if (e.is_symlink()) {
      name += " -> " + std::filesystem::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      name += "/";
    }
    entries.push_back(name);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The screen of a clean run over a data file of n comment lines.
std::string CleanScreen(const std::string& input_name, int n) {
  std::string out = "Processing " + input_name + "\r\n";
  for (int i = 1; i <= n; ++i) out += std::to_string(i) + "\r";
  return out + std::to_string(n) + " records in " + std::to_string(n) +
         " lines\r\nNo errors found\r\n";
}

std::string CommentLines(int n) {
  std::string data;
  for (int i = 0; i < n; ++i) data += "#\r\n";
  return data;
}

// Sets up a directory from a list of entries: "name/" a directory, "name:N" a data file of N
// comment lines, "name:-" a dangling symbolic link.
void Populate(const TempDir& dir, const std::vector<std::string>& entries) {
  for (const std::string& e : entries) {
    if (e.back() == '/') {
      dir.MakeDir(e.substr(0, e.size() - 1));
      continue;
    }
    const size_t colon = e.rfind(':');
    const std::string name = e.substr(0, colon), count = e.substr(colon + 1);
    if (count == "-") {
      ASSERT_EQ(symlink("nowhere", (dir.path + "/" + name).c_str()), 0) << e;
    } else {
      dir.Write(name, CommentLines(std::stoi(count)));
    }
  }
}

// Which file is checked and where the error file goes. Each data file holds a different
// number of comment lines, so the screen tells which one was read. "@" in an argument or a
// name stands for the temporary directory's absolute path.
TEST(WholeRun, NamesOnAPath) {
  const std::string d200(200, 'd');
  struct Case {
    const char* name;
    std::vector<std::string> entries;  // as Populate takes them
    std::string cwd;                   // below the temporary directory
    std::string argument;
    std::string input_name;  // as the screen shows it
    int lines;               // of the file checked
    std::string error_file;  // the error file created, from the temporary directory
  } cases[] = {
      {"subdirectory",
       {"maps/", "maps/alps.dat:1"},
       "",
       "maps/alps.dat",
       "maps/ALPS.DAT",
       1,
       "maps/ALPS.ERR"},
      {"dot first",
       {"maps/", "maps/alps.dat:1"},
       "",
       "./maps/alps.dat",
       "./maps/ALPS.DAT",
       1,
       "maps/ALPS.ERR"},
      {"parent directory", {"sub/", "fmt.dat:2"}, "sub", "../fmt.dat", "../FMT.DAT", 2, "FMT.ERR"},
      {"absolute",
       {"maps/", "maps/alps.dat:1"},
       "",
       "@/maps/alps.dat",
       "@/maps/ALPS.DAT",
       1,
       "maps/ALPS.ERR"},
      {"dots in a directory, backslash",
       {"sub.dir/", "sub.dir/NET.DAT:2"},
       "",
       "sub.dir\\net.dat",
       "sub.dir\\NET.DAT",
       2,
       "sub.dir/NET.ERR"},
      {"directory found ignoring case",
       {"data/", "data/net.dat:1"},
       "",
       "DATA/Net.Dat",
       "DATA/NET.DAT",
       1,
       "data/NET.ERR"},
      {"first case variant in byte order",
       {"net.dat:1", "Net.dat:2", "NET.dat:3", "nET.dat:4"},
       "",
       "NeT.dAt",
       "NET.DAT",
       3,
       "NET.ERR"},
      {"long name",
       {"relaymap-2026.dat:2"},
       "",
       "relaymap-2026.dat",
       "RELAYMAP-2026.DAT",
       2,
       "RELAYMAP-2026.ERR"},
      {"8.3 name without the long one",
       {"RELAYMAP.DAT:1"},
       "",
       "relaymap-2026.dat",
       "RELAYMAP.DAT",
       1,
       "RELAYMAP.ERR"},
      {"long and 8.3 names side by side",
       {"relaymap.dat:1", "relaymap-2026.dat:2"},
       "",
       "relaymap-2026.dat",
       "RELAYMAP-2026.DAT",
       2,
       "RELAYMAP-2026.ERR"},
      {"long name that is a directory",
       {"relaymap-2026.dat/", "RELAYMAP.DAT:1"},
       "",
       "relaymap-2026.dat",
       "RELAYMAP.DAT",
       1,
       "RELAYMAP.ERR"},
      {"long name that is a dangling link",
       {"relaymap-2026.dat:-", "RELAYMAP.DAT:1"},
       "",
       "relaymap-2026.dat",
       "RELAYMAP.DAT",
       1,
       "RELAYMAP.ERR"},
      {"long name in a long directory",
       {d200 + "/", d200 + "/stations.of.the.alps:3"},
       "",
       d200 + "/stations.of.the.alps",
       d200 + "/STATIONS.OF.THE.ALPS",
       3,
       d200 + "/STATIONS.ERR"},
      {"net.errors as a file", {"net.errors:1"}, "", "net.errors", "NET.ERRORS", 1, "NET.ERR"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto at = [&](std::string text) {
      for (size_t i; (i = text.find('@')) != std::string::npos;) text.replace(i, 1, dir.path);
      return text;
    };
    Populate(dir, c.entries);
    std::vector<std::string> expected = Tree(dir.path);
    const std::string cwd = dir.path + "/" + c.cwd;
    RunResult r = RunZorcheck(dir, {at(c.argument)}, [&] {
      if (chdir(cwd.c_str()) != 0) _exit(122);
    });
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.out, CleanScreen(at(c.input_name), c.lines)) << c.name;
    EXPECT_EQ(dir.Read(c.error_file), "Linklist error list for " + at(c.input_name) + "\r\n\r\n")
        << c.name;
    expected.push_back(c.error_file);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Tree(dir.path), expected) << c.name << ": only the error file created";
  }
}

// Arguments that name no data file, or one that must not be opened: a defined message and
// status, and nothing created.
TEST(WholeRun, NamesThatOpenNoFile) {
  const std::string a300(300, 'a');
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    std::string argument;
    std::string out;
    int status;
  } cases[] = {
      {"net.errors cut to the data file",
       {"net.err:1"},
       "net.errors",
       "Error file NET.ERR would overwrite the data file\r\n",
       80},
      {"empty argument", {"ZORBELT.DAT:1"}, "", "File  not found\r\n", 2},
      {"slash alone", {}, "/", "File / not found\r\n", 2},
      {"backslash alone", {}, "\\", "File \\ not found\r\n", 2},
      {"trailing separator", {"maps/"}, "maps/", "File maps/ not found\r\n", 2},
      {"path through a file", {"plain:1"}, "plain/net.dat", "File plain/NET.DAT not found\r\n", 3},
      {"argument past 255 bytes", {a300 + ":1"}, a300, "File AAAAAAAA not found\r\n", 2},
      {"binary bytes",
       {},
       "\x01\xff\t\x7f.\x80\x1b",
       "File \x01\xff\t\x7f.\x80\x1b not found\r\n",
       2},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Populate(dir, c.entries);
    std::vector<std::string> before = Tree(dir.path);
    RunResult r = RunZorcheck(dir, {c.argument});
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(Tree(dir.path), before) << c.name << ": nothing created";
  }
}

// A long name reaches the run-time error stop's location whole.
TEST(WholeRun, LongNameInARuntimeErrorStop) {
  TempDir dir;
  const std::string long_dir = std::string(230, 'd');
  dir.MakeDir(long_dir);
  dir.Write(long_dir + "/net.dat", kThreeLines);
  dir.MakeDir(long_dir + "/NET.ERR");
  RunResult r = RunZorcheck(dir, {long_dir + "/net.dat"});
  EXPECT_EQ(r.out, "Runtime error 005 at create " + long_dir + "/NET.ERR.\r\n");
  EXPECT_EQ(r.status, 5);
}

// True if the child pid has ended (is a zombie, not yet waited for) within ms milliseconds.
bool EndsWithin(pid_t pid, int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') {
      return true;
    }
    usleep(10 * 1000);
  }
  return false;
}

// Exit statuses and options. Each row runs in a fresh directory; the files there afterwards
// are those the row names (the data files unchanged).
TEST(WholeRun, ExitStatusesAndOptions) {
  signal(SIGPIPE, SIG_IGN);
  const std::string clean = "AAA1,L,1, ,,(BBB2),a\r\nBBB2,L,1, ,,(AAA1),b\r\n";
  const std::string format_errors = "AAA1,L,7, ,,(),a\r\n";
  const std::string link_errors = "AAA1,L,1, ,,(BBB2),a\r\n";
  const std::string fed = "A/1,x\r\nBBB2,L,7, ,,(),b\r\n#c\r\n";
  auto usage = [](const std::string& out) {
    EXPECT_EQ(out.rfind("Usage: zorcheck [OPTION]... [DATAFILE]\n", 0), 0u) << out;
    const std::string end = "\nSee zorcheck(1).\n";
    EXPECT_TRUE(out.size() > end.size() && out.substr(out.size() - end.size()) == end) << out;
    EXPECT_EQ(out.find('\r'), std::string::npos);
    for (const char* part : {"--strict", "--version", "255"}) {
      EXPECT_NE(out.find(part), std::string::npos) << part;
    }
  };
  // Feeds the FIFO ZORBELT.DAT and holds it open while the lines are read, then interrupts:
  // the run, blocked in its next read, must end before the FIFO is closed.
  auto interrupt_fed = [&](pid_t pid, TempDir& d) {
    int fd = open((d.path + "/ZORBELT.DAT").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, fed.data(), fed.size()), static_cast<ssize_t>(fed.size()));
    usleep(300 * 1000);
    kill(pid, SIGINT);
    EXPECT_TRUE(EndsWithin(pid, 2000)) << "a blocked read must see the Ctrl-C";
    close(fd);
  };
  auto interrupt_waiting = [](pid_t pid, TempDir& d) {
    usleep(200 * 1000);  // the open of the FIFO waits for a writer
    kill(pid, SIGINT);
    EXPECT_TRUE(EndsWithin(pid, 2000)) << "a blocked open must see the Ctrl-C";
    // Should it still wait, a writer that comes and goes lets it go on, rather than hang.
    int fd = open((d.path + "/ZORBELT.DAT").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  };
  auto fifo = [](TempDir& d) { ASSERT_EQ(mkfifo((d.path + "/ZORBELT.DAT").c_str(), 0644), 0); };
  using Files = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    Files files;  // data files written first
    std::function<void(TempDir&)> prepare;
    std::function<void(pid_t, TempDir&)> while_running;
    std::string out;
    std::function<void(const std::string&)> check_out;  // instead of out
    int status;
    Files after;  // files made by the run, with their contents
  } cases[] = {
      {"missing", {"net.dat"}, {}, nullptr, nullptr, "File NET.DAT not found\r\n", nullptr, 2, {}},
      {"missing directory",
       {"nodir/net.dat"},
       {},
       nullptr,
       nullptr,
       "File nodir/NET.DAT not found\r\n",
       nullptr,
       3,
       {}},
      {"directory as data file",
       {"net.dat"},
       {},
       [](TempDir& d) { d.MakeDir("NET.DAT"); },
       nullptr,
       "File NET.DAT not found\r\n",
       nullptr,
       2,
       {}},
      {"dangling link as data file",
       {"net.dat"},
       {},
       [](TempDir& d) { ASSERT_EQ(symlink("gone", (d.path + "/NET.DAT").c_str()), 0); },
       nullptr,
       "File NET.DAT not found\r\n",
       nullptr,
       2,
       {}},
      {"data file a link loop",
       {"net.dat"},
       {},
       [](TempDir& d) { ASSERT_EQ(symlink("NET.DAT", (d.path + "/NET.DAT").c_str()), 0); },
       nullptr,
       "File NET.DAT not found\r\n",
       nullptr,
       162,
       {}},
      {"unreadable",
       {"net.dat"},
       {{"NET.DAT", clean}},
       [](TempDir& d) { ASSERT_EQ(chmod((d.path + "/NET.DAT").c_str(), 0), 0); },
       nullptr,
       "File NET.DAT not found\r\n",
       nullptr,
       5,
       {}},
      {"refusal",
       {"net.err"},
       {{"net.err", clean}},
       nullptr,
       nullptr,
       "Error file NET.ERR would overwrite the data file\r\n",
       nullptr,
       80,
       {}},
      {"--strict clean",
       {"--strict", "net.dat"},
       {{"NET.DAT", clean}},
       nullptr,
       nullptr,
       "Processing NET.DAT\r\n1\r2\r2 records in 2 lines\r\nNo errors found\r\n",
       nullptr,
       0,
       {{"NET.ERR", "Linklist error list for NET.DAT\r\n\r\n"}}},
      {"--strict format errors",
       {"--strict", "net.dat"},
       {{"NET.DAT", format_errors}},
       nullptr,
       nullptr,
       "Processing NET.DAT\r\n1\r1 records in 1 lines\r\n1 errors found\r\n"
       "  (See NET.ERR for Details)\r\n",
       nullptr,
       1,
       {{"NET.ERR", "General error list for NET.DAT\r\n\r\n   1: Wrong type value 7\r\n"}}},
      {"--strict link errors",
       {"--strict", "net.dat"},
       {{"NET.DAT", link_errors}},
       nullptr,
       nullptr,
       "Processing NET.DAT\r\n1\r1 records in 1 lines\r\n1 linklist errors found\r\n"
       "  (See NET.ERR for Details)\r\n",
       nullptr,
       1,
       {{"NET.ERR", "Linklist error list for NET.DAT\r\n\r\n   0: BBB2: no entry\r\n"}}},
      {"errors without --strict",
       {"net.dat"},
       {{"NET.DAT", format_errors}},
       nullptr,
       nullptr,
       "Processing NET.DAT\r\n1\r1 records in 1 lines\r\n1 errors found\r\n"
       "  (See NET.ERR for Details)\r\n",
       nullptr,
       0,
       {{"NET.ERR", "General error list for NET.DAT\r\n\r\n   1: Wrong type value 7\r\n"}}},
      {"--help", {"--help"}, {{"ZORBELT.DAT", clean}}, nullptr, nullptr, "", usage, 0, {}},
      {"-h", {"-h", "net.dat"}, {{"NET.DAT", clean}}, nullptr, nullptr, "", usage, 0, {}},
      {"--version",
       {"--version"},
       {{"ZORBELT.DAT", clean}},
       nullptr,
       nullptr,
       "zorcheck " ZORCHECK_VERSION "\n",
       nullptr,
       0,
       {}},
      {"-- before a name with a hyphen",
       {"--", "-n.dat"},
       {{"-N.DAT", clean}},
       nullptr,
       nullptr,
       "Processing -N.DAT\r\n1\r2\r2 records in 2 lines\r\nNo errors found\r\n",
       nullptr,
       0,
       {{"-N.ERR", "Linklist error list for -N.DAT\r\n\r\n"}}},
      {"unknown option",
       {"--bogus", "net.dat"},
       {{"NET.DAT", clean}},
       nullptr,
       nullptr,
       "Unknown option --bogus (try zorcheck --help)\r\n",
       nullptr,
       64,
       {}},
      {"--threads 1",
       {"--threads", "1", "net.dat"},
       {{"NET.DAT", link_errors}},
       nullptr,
       nullptr,
       "Processing NET.DAT\r\n1\r1 records in 1 lines\r\n1 linklist errors found\r\n"
       "  (See NET.ERR for Details)\r\n",
       nullptr,
       0,
       {{"NET.ERR", "Linklist error list for NET.DAT\r\n\r\n   0: BBB2: no entry\r\n"}}},
      {"--threads=3 with --strict",
       {"--threads=3", "--strict", "net.dat"},
       {{"NET.DAT", format_errors}},
       nullptr,
       nullptr,
       "Processing NET.DAT\r\n1\r1 records in 1 lines\r\n1 errors found\r\n"
       "  (See NET.ERR for Details)\r\n",
       nullptr,
       1,
       {{"NET.ERR", "General error list for NET.DAT\r\n\r\n   1: Wrong type value 7\r\n"}}},
      {"--threads without a count",
       {"--threads", "net.dat"},
       {{"NET.DAT", clean}},
       nullptr,
       nullptr,
       "Bad value for option --threads (try zorcheck --help)\r\n",
       nullptr,
       64,
       {}},
      {"--threads=0",
       {"--threads=0", "net.dat"},
       {{"NET.DAT", clean}},
       nullptr,
       nullptr,
       "Bad value for option --threads=0 (try zorcheck --help)\r\n",
       nullptr,
       64,
       {}},
      {"options after the data file ignored",
       {"net.dat", "--bogus", "--help", "--strict"},
       {{"NET.DAT", format_errors}},
       nullptr,
       nullptr,
       "Processing NET.DAT\r\n1\r1 records in 1 lines\r\n1 errors found\r\n"
       "  (See NET.ERR for Details)\r\n",
       nullptr,
       0,
       {{"NET.ERR", "General error list for NET.DAT\r\n\r\n   1: Wrong type value 7\r\n"}}},
      {"Ctrl-C while reading",
       {},
       {},
       fifo,
       interrupt_fed,
       "Processing ZORBELT.DAT\r\n1\r2\r3\r",
       nullptr,
       255,
       {{"ZORBELT.ERR",
         "General error list for ZORBELT.DAT\r\n\r\n"
         "   1: Invalid callsign A/1\r\n   2: Wrong type value 7\r\n"}}},
      {"Ctrl-C while opening", {}, {}, fifo, interrupt_waiting, "", nullptr, 255, {}},
  };
  for (const Case& c : cases) {
    // Permissions do not bind root.
    if (std::string(c.name) == "unreadable" && geteuid() == 0) continue;
    TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
    if (c.prepare) c.prepare(dir);
    std::vector<std::string> expected = Tree(dir.path);
    std::function<void(pid_t, int)> parent;
    if (c.while_running) parent = [&](pid_t pid, int) { c.while_running(pid, dir); };
    RunResult r = RunZorcheck(dir, c.arguments, nullptr, parent);
    if (c.check_out) {
      c.check_out(r.out);
    } else {
      EXPECT_EQ(r.out, c.out) << c.name;
    }
    EXPECT_EQ(r.status, c.status) << c.name;
    for (const auto& [name, bytes] : c.files) EXPECT_EQ(dir.Read(name), bytes) << c.name;
    for (const auto& [name, bytes] : c.after) {
      EXPECT_EQ(dir.Read(name), bytes) << c.name;
      expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Tree(dir.path), expected) << c.name;
  }
}

// A reader that goes away, as head -c 10 does: the next screen write fails, and the run
// stops with run-time error 162 (its message cannot reach the pipe either), not by SIGPIPE.
TEST(WholeRun, ClosedPipeOnTheScreen) {
  TempDir dir;
  dir.Write("BIG.DAT", CommentLines(100000));  // far more counter text than a pipe holds
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    signal(SIGPIPE, SIG_DFL);
    if (chdir(dir.path.c_str()) != 0) _exit(120);
    execl(ZORCHECK_BINARY, ZORCHECK_BINARY, "big.dat", static_cast<char*>(nullptr));
    _exit(121);
  }
  close(fds[1]);
  char head[10];
  EXPECT_EQ(read(fds[0], head, sizeof head), static_cast<ssize_t>(sizeof head));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 162);
  EXPECT_EQ(std::string(head, sizeof head), "Processing");
  EXPECT_EQ(dir.Read("BIG.DAT"), CommentLines(100000));
}

// What a terminal shows up to the end of the first line, or to the program's end when
// line_only is false; what has come when no more comes for timeout_ms.
std::string ReadTerminal(int master, bool line_only, int timeout_ms) {
  std::string text;
  char buffer[4096];
  pollfd ready{master, POLLIN, 0};
  while (!(line_only && text.find('\n') != std::string::npos) && poll(&ready, 1, timeout_ms) > 0) {
    const ssize_t n = read(master, buffer, line_only ? 1 : sizeof buffer);
    if (n <= 0) break;  // EIO: the program ended
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// On a terminal each line shows as it ends: the Processing line is there while the data file
// (a FIFO) has not yet given a byte. The terminal is raw, so the bytes arrive unchanged.
TEST(WholeRun, TerminalShowsEachLineAsItEnds) {
  TempDir dir;
  const std::string fifo = dir.path + "/NET.DAT";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  termios mode;
  ASSERT_EQ(tcgetattr(terminal, &mode), 0);
  cfmakeraw(&mode);
  ASSERT_EQ(tcsetattr(terminal, TCSANOW, &mode), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(terminal, STDOUT_FILENO);
    close(terminal);
    close(master);
    if (chdir(dir.path.c_str()) != 0) _exit(120);
    execl(ZORCHECK_BINARY, ZORCHECK_BINARY, "net.dat", static_cast<char*>(nullptr));
    _exit(121);
  }
  close(terminal);
  const int writer = open(fifo.c_str(), O_WRONLY);  // waits for the run to open it
  ASSERT_GE(writer, 0);
  EXPECT_EQ(ReadTerminal(master, true, 5000), "Processing NET.DAT\r\n");
  EXPECT_EQ(write(writer, kThreeLines, sizeof kThreeLines - 1),
            static_cast<ssize_t>(sizeof kThreeLines - 1));
  close(writer);
  EXPECT_EQ(ReadTerminal(master, false, 10000),
            "1\r2\r3\r3 records in 3 lines\r\n1 linklist errors found\r\n"
            "  (See NET.ERR for Details)\r\n");
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(dir.Read("NET.ERR"), "Linklist error list for NET.DAT\r\n\r\n   0: CCC3: no entry\r\n");
}

// Runs the binary in dir, and counts its threads where it waits for the screen pipe to take
// more: midway through a first pass whose screen text overfills the pipe (0 if it ended first).
RunResult RunCountingThreads(const TempDir& dir, const std::vector<std::string>& arguments,
                             int& threads) {
  return RunZorcheck(dir, arguments, nullptr, [&](pid_t pid, int screen) {
    // Until the pipe is full: the run then waits in a write, its threads all there.
    const int capacity = fcntl(screen, F_GETPIPE_SZ);
    int queued = 0;
    while (ioctl(screen, FIONREAD, &queued) == 0 && queued < capacity && ThreadsOf(pid) != 0) {
    }
    threads = ThreadsOf(pid);
  });
}

// A data file of comment lines, bytes long (3 at least).
std::string CommentFile(size_t bytes) {
  std::string data;
  while (data.size() < bytes) {
    const size_t left = bytes - data.size();
    const size_t length = left < 103 ? left : 100;
    data += '#';
    data.append(length - 3, 'x');
    data += "\r\n";
  }
  return data;
}

// Whether the process may use two cores or more: CPUs in its mask, no CPU quota below two.
bool TwoCoresUsable() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) < 2) return false;
  std::ifstream quota("/sys/fs/cgroup/cpu.max");
  long long max = 0, period = 0;
  return !(quota >> max >> period) || max >= 2 * period;
}

// The threads a run is checked on: --threads N, by default one for each core; one for a file
// of less than 4 MB. Screen and error file are the same whatever the threads.
TEST(WholeRun, ThreadsOfARun) {
#ifdef ZORCHECK_SMALL_READS
  GTEST_SKIP() << "reads of two bytes: several threads from 32 bytes on";
#endif
  const size_t several = 4 << 20;
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    size_t bytes;
    bool on_several;
  } cases[] = {
      {"--threads 1", {"--threads", "1", "big.dat"}, several, false},
      {"--threads 2", {"--threads", "2", "big.dat"}, several, true},
      {"--threads 2, a byte less", {"--threads", "2", "big.dat"}, several - 1, false},
      {"--threads 2 --report", {"--threads", "2", "--report", "big.dat"}, several, true},
      {"default", {"big.dat"}, several, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.arguments.size() == 1 && !TwoCoresUsable()) continue;
    TempDir dir;
    const std::string data = CommentFile(c.bytes);
    dir.Write("BIG.DAT", data);
    int threads = 0;
    RunResult r = RunCountingThreads(dir, c.arguments, threads);
    EXPECT_EQ(r.status, 0);
    EXPECT_GT(threads, 0) << "the run must have waited for the screen pipe";
    EXPECT_EQ(threads > 1, c.on_several) << threads << " threads";
    const size_t lines = std::count(data.begin(), data.end(), '\n');
    std::string screen = "Processing BIG.DAT\r\n";
    for (size_t i = 1; i <= lines; ++i) screen += std::to_string(i) + "\r";
    screen += std::to_string(lines) + " records in " + std::to_string(lines) +
              " lines\r\nNo errors found\r\n";
    EXPECT_EQ(r.out.substr(0, screen.size()), screen);  // then the report, if asked for
    EXPECT_EQ(dir.Read("BIG.ERR"), "Linklist error list for BIG.DAT\r\n\r\n");
  }
}

}  // namespace
}  // namespace zorcheck
