// Whole runs of the real binary, each in a fresh temporary directory: standard output bytes,
// error file bytes and exit status, as a user sees them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace zorcheck {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// Address sanitizer reserves far more address space than the memory row allows, so that row is
// skipped under it. GCC announces it with the macro, Clang through __has_feature.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// AAA1 and BBB2 name each other with the same mark, and CCC3 has no record, so the cross-check
// finds one fault.
const char kThreeLines[] =
    "AAA1,JO40AB,1,144.800,25,(BBB2!),first\r\n"
    "BBB2,JO40AC,2,438.1,,(AAA1!,CCC3),second\r\n"
    "#old entry\r\n";

TEST(WholeRun, MissingDataFile) {
  TempDir dir;
  RunResult r = RunZorcheck(dir, {});
  EXPECT_EQ(r.out, "File ZORBELT.DAT not found\r\n");
  EXPECT_EQ(r.status, 0);
  // A missing data file leaves status 0 and must not leave an error file behind.
  EXPECT_TRUE(dir.Entries().empty());

  // The error file of an earlier run has to survive, so it may not be truncated before the data
  // file is found.
  dir.Write("NET.ERR", "keep me");
  r = RunZorcheck(dir, {"net.dat"});
  EXPECT_EQ(r.out, "File NET.DAT not found\r\n");
  EXPECT_EQ(dir.Read("NET.ERR"), "keep me");
}

TEST(WholeRun, EmptyDataFile) {
  TempDir dir;
  dir.Write("ZORBELT.DAT", "");
  RunResult r = RunZorcheck(dir, {});
  EXPECT_EQ(r.out, "Processing ZORBELT.DAT\r\n0 records in 0 lines\r\nNo errors found\r\n");
  EXPECT_EQ(r.status, 0);
  // The header and its empty line are written even when there is nothing to list.
  EXPECT_EQ(dir.Read("ZORBELT.ERR"), "Linklist error list for ZORBELT.DAT\r\n\r\n");
}

TEST(WholeRun, ThreeLinesWithoutArgument) {
  TempDir dir;
  dir.Write("ZORBELT.DAT", kThreeLines);
  RunResult r = RunZorcheck(dir, {});
  EXPECT_EQ(r.out,
            "Processing ZORBELT.DAT\r\n1\r2\r3\r3 records in 3 lines\r\n"
            "1 linklist errors found\r\n  (See ZORBELT.ERR for Details)\r\n");
  EXPECT_EQ(r.status, 0);
  // CCC3 has no line in the data, and its fault carries the number 0.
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
  // Only the general list is written: BBB2 names CCC3, whose own list is empty, yet no linklist
  // fault appears.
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
    // A new directory for each row, so that no error file is carried over.
    TempDir dir;
    dir.Write("NET.DAT", c.data);
    RunResult r = RunZorcheck(dir, {"net.dat"});
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(dir.Read("NET.ERR"), "Linklist error list for NET.DAT\r\n\r\n" + c.errors) << c.name;
    // Every error line ends in CR LF, so counting those pairs gives the number the summary must
    // show. The plural stays for one: "1 linklist errors found".
    int count = 0;
    for (size_t at = c.errors.find("\r\n"); at != std::string::npos;
         at = c.errors.find("\r\n", at + 1)) {
      ++count;
    }
    std::string summary =
        count == 0
            ? "No errors found\r\n"
            : std::to_string(count) + " linklist errors found\r\n  (See NET.ERR for Details)\r\n";
    // Just the end is compared, as the text before it differs by row. std::min keeps the start
    // from wrapping when the output is shorter than the summary.
    EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), summary.size())), summary)
        << c.name;
  }
}

TEST(WholeRun, NamesAreFoundIgnoringCase) {
  TempDir dir;
  dir.Write("net.dat", kThreeLines);
  RunResult r = RunZorcheck(dir, {"NET.DAT"});
  EXPECT_EQ(r.status, 0);
  // 24 is the length of the header text with its last blank; the file name after it is not
  // compared.
  EXPECT_EQ(dir.Read("NET.ERR").substr(0, 24), "Linklist error list for ");

  // An existing error file is reused under its own spelling.
  TempDir reuse;
  reuse.Write("Net.Dat", kThreeLines);
  reuse.Write("net.err", "old");
  RunZorcheck(reuse, {"net.dat"});
  // The exact list also shows that no NET.ERR was created beside net.err.
  EXPECT_EQ(reuse.Entries(), (std::vector<std::string>{"Net.Dat", "net.err"}));
  EXPECT_EQ(reuse.Read("net.err").substr(0, 24), "Linklist error list for ");

  // Directories of the path are found the same way; "\" separates like "/".
  TempDir sub;
  sub.MakeDir("Data");
  sub.Write("Data/net.d", kThreeLines);
  r = RunZorcheck(sub, {"data\\net.d"});
  // The screen shows the name in capitals with the backslash it was given, while the error file
  // lands in Data, beside the data file.
  EXPECT_EQ(r.out.substr(0, 23), "Processing DATA\\NET.D\r\n");
  EXPECT_EQ(sub.Read("Data/NET.ERR").substr(0, 24), "Linklist error list for ");
}

TEST(WholeRun, ADirectoryIsNoDataFile) {
  TempDir dir;
  dir.MakeDir("ZORBELT.DAT");
  RunResult r = RunZorcheck(dir, {});
  EXPECT_EQ(r.out, "File ZORBELT.DAT not found\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"ZORBELT.DAT"});
}

TEST(WholeRun, RefusesToOverwriteTheDataFile) {
  const std::string refusal = "Error file NET.ERR would overwrite the data file\r\n";
  // The error file's name is the data file's name with the ending ERR, so here both are the same
  // file.
  TempDir same_name;
  same_name.Write("net.err", kThreeLines);
  RunResult r = RunZorcheck(same_name, {"net.err"});
  EXPECT_EQ(r.out, refusal);
  EXPECT_EQ(r.status, 1);
  // Unchanged contents show that the refusal comes before the file is opened for writing.
  EXPECT_EQ(same_name.Read("net.err"), kThreeLines);

  TempDir symlinked;
  symlinked.Write("NET.DAT", kThreeLines);
  // The target is relative, so it is resolved from the directory that holds the link. The two
  // names differ, and only following the link shows that they meet.
  ASSERT_EQ(symlink("NET.DAT", (symlinked.path + "/NET.ERR").c_str()), 0);
  r = RunZorcheck(symlinked, {"net.dat"});
  EXPECT_EQ(r.out, refusal);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(symlinked.Read("NET.DAT"), kThreeLines);

  TempDir hard_linked;
  hard_linked.Write("NET.DAT", kThreeLines);
  // With a hard link both names are ordinary files, so neither spelling nor link target tells; the
  // device and inode numbers do. The small letters also need the search that ignores case.
  ASSERT_EQ(link((hard_linked.path + "/NET.DAT").c_str(), (hard_linked.path + "/net.err").c_str()),
            0);
  r = RunZorcheck(hard_linked, {"net.dat"});
  EXPECT_EQ(r.out, refusal);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(hard_linked.Read("NET.DAT"), kThreeLines);
}

// Failures of the machine: each row prepares a fresh directory holding the three-line data
// file, runs the binary and compares the screen and the status. In every row the data file
// stays byte-identical, and the error file never holds a list that claims success.
TEST(WholeRun, FaultTable) {
  signal(SIGPIPE, SIG_IGN);  // a row that ends the run early must not end the test with it
  // About 10 MB of distinct callsigns, to be read under a limit of 48 MiB.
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
    // Empty where prepare makes ZORBELT.DAT itself or no contents can be compared afterwards.
    std::string data;
    // Runs after the data file is written and before the binary starts; this and the next two may
    // be null.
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
       nullptr, "File ZORBELT.DAT not found\r\n", 0},
      {"read error in the data file", "",
       [](TempDir& d) {
         // Opening this succeeds, but reading at offset 0 fails since nothing is mapped there, so
         // the error comes from the read and not from the open.
         ASSERT_EQ(symlink("/proc/self/mem", (d.path + "/ZORBELT.DAT").c_str()), 0);
       },
       nullptr, nullptr, "Processing ZORBELT.DAT\r\nRuntime error 162 at read ZORBELT.DAT.\r\n",
       162},
      {"out of memory", many_stations, nullptr,
       [] {
         // 48 << 20 bytes is 48 MiB, for the soft and the hard limit; exec keeps it, so it binds
         // the binary.
         rlimit limit{48 << 20, 48 << 20};
         setrlimit(RLIMIT_AS, &limit);
       },
       nullptr, "...Runtime error 203 at memory.\r\n", 203, kSanitized},  // sanitizers need room
      {"interrupted", "",
       [](TempDir& d) { ASSERT_EQ(mkfifo((d.path + "/ZORBELT.DAT").c_str(), 0644), 0); }, nullptr,
       [](pid_t pid, TempDir& d) {
         // Feed a few lines, wait until they are read, then interrupt.
         int fd = open((d.path + "/ZORBELT.DAT").c_str(), O_WRONLY);
         // Opening a FIFO for writing waits for a reader, so by now the binary has opened its data
         // file.
         ASSERT_GE(fd, 0);
         // sizeof counts the closing NUL, which must not reach the data.
         ASSERT_EQ(write(fd, kThreeLines, sizeof kThreeLines - 1), (ssize_t)sizeof kThreeLines - 1);
         // Nothing tells the test that the lines were read, so it allows a fixed time.
         usleep(200 * 1000);
         kill(pid, SIGINT);
         // The FIFO stays open past the signal; closed earlier, it would give the binary an end of
         // file and a chance to finish normally.
         usleep(100 * 1000);
         close(fd);
       },
       "", 255},
  };
  for (const Case& c : cases) {
    if (c.skip) continue;
    TempDir dir;
    const std::string data_name = "ZORBELT.DAT";
    if (!c.data.empty()) dir.Write(data_name, c.data);
    // A failed ASSERT in prepare leaves the lambda alone; the failure is recorded and the row
    // still runs.
    if (c.prepare) c.prepare(dir);
    const std::vector<std::string> arguments;
    std::function<void(pid_t)> parent;
    // Stays empty for rows without a hook, because a wrapper around a null function would throw
    // when called.
    if (c.while_running) parent = [&](pid_t pid) { c.while_running(pid, dir); };
    RunResult r = RunZorcheck(dir, arguments, c.in_child, parent);
    // rfind at position 0 can match at the start alone, so this tests for a prefix.
    if (c.out.rfind("...", 0) == 0) {
      std::string tail = c.out.substr(3);
      // Stops here on a shorter output, where the subtraction below would wrap.
      ASSERT_GE(r.out.size(), tail.size()) << c.name;
      EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << c.name;
      // A run that failed must not have printed a summary before its error.
      EXPECT_EQ(r.out.find("errors found"), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(r.out, c.out) << c.name;
    }
    EXPECT_EQ(r.status, c.status) << c.name;
    if (!c.data.empty()) {
      EXPECT_EQ(dir.Read(data_name), c.data) << c.name;
    }
    // symlink_status does not follow links, so the row with /dev/full is passed over; reading that
    // device would never end. Directories and a missing error file are passed over too.
    if (std::filesystem::is_regular_file(
            std::filesystem::symlink_status(dir.path + "/ZORBELT.ERR"))) {
      EXPECT_EQ(dir.Read("ZORBELT.ERR").find("Linklist error list"), std::string::npos) << c.name;
    }
  }
}

}  // namespace
}  // namespace zorcheck
