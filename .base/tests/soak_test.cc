// Soak: large data files of random bytes and random near-valid records, and a large clean
// network with random links. Each run must end normally with a well-formed error file whose
// count matches the screen, and the run on one thread (--threads 1) must write the same
// screen and error file as the run on every core. Labelled "soak", so quick runs can leave
// it out (ctest -LE soak).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "e2e_support.h"
#include "error_file_check.h"

namespace zorcheck {
namespace {

std::string CallOf(uint32_t i) {
  std::string call = "DB0";
  for (int k = 0; k < 4; ++k, i /= 26) call += static_cast<char>('A' + i % 26);
  return call;
}

std::string Record(std::mt19937& random, uint32_t stations) {
  std::string line = CallOf(random() % stations) + ",JN58TD," + std::to_string(1 + random() % 4) +
                     ",438.300," + std::to_string(random() % 100) + ",(";
  for (int k = random() % 5; k > 0; --k) {
    line += CallOf(random() % stations);
    if (random() % 3 == 0) line += "!#$%&@"[random() % 6];
    if (k > 1) line += ',';
  }
  return line + "),a comment, with a comma";
}

// The same run on one thread writes the same.
void ExpectOneThreadWritesTheSame(const TempDir& dir, const RunResult& r) {
  const std::string errors = dir.Read("SOAK.ERR");
  RunResult one = RunZorcheck(dir, {"--threads", "1", "soak.dat"});
  EXPECT_EQ(one.status, r.status);
  EXPECT_TRUE(one.out == r.out) << "the screens differ";
  EXPECT_TRUE(dir.Read("SOAK.ERR") == errors) << "the error files differ";
}

// Checks a finished run and returns the number of error lines.
long CheckRun(const TempDir& dir, const RunResult& r) {
  EXPECT_EQ(r.status, 0);
  long lines = 0;
  std::string file = dir.Read("SOAK.ERR");
  EXPECT_EQ(ErrorFileProblem(file, "SOAK.DAT", lines), "");
  std::string summary = lines == 0 ? "No errors found\r\n" : "  (See SOAK.ERR for Details)\r\n";
  EXPECT_TRUE(EndsWith(r.out, summary)) << r.out.substr(r.out.size() - 200);
  if (lines > 0) {
    const char* kind =
        StartsWith(file, "General") ? " errors found\r\n" : " linklist errors found\r\n";
    EXPECT_NE(r.out.find("\r\n" + std::to_string(lines) + kind), std::string::npos);
  }
  return lines;
}

TEST(Soak, RandomBytesAndNearValidRecords) {
  std::mt19937 random(20261222);
  std::string data;
  const char kAlphabet[] = "AB01-,(). !#$%&@\t\v\"x\xe4";
  for (int i = 0; i < 300000; ++i) {
    std::string line = Record(random, 50000);
    switch (random() % 4) {
      case 0:  // random bytes, any but the end-of-file mark 26 and the line ends CR and LF
        line.assign(random() % 300, ' ');
        for (char& c : line) {
          do c = static_cast<char>(random() % 256);
          while (c == 26 || c == '\r' || c == '\n');
        }
        break;
      case 1:  // a few characters changed
        for (int k = random() % 4; k > 0 && !line.empty(); --k) {
          line[random() % line.size()] = kAlphabet[random() % (sizeof kAlphabet - 1)];
        }
        break;
      case 2:  // cut short
        line.resize(random() % (line.size() + 1));
        break;
      default:
        break;
    }
    // An empty line ended by LF right after a CR would join that CR's line end.
    uint32_t end = random() % 10;
    if (end == 1 && line.empty() && !data.empty() && data.back() == '\r') end = 2;
    data += line + (end == 0 ? "\r" : end == 1 ? "\n" : "\r\n");
  }
  TempDir dir;
  dir.Write("SOAK.DAT", data);
  RunResult r = RunZorcheck(dir, {"soak.dat"});
  EXPECT_GT(CheckRun(dir, r), 10000);
  EXPECT_NE(r.out.find("300000 records in 300000 lines\r\n"), std::string::npos);
  EXPECT_EQ(dir.Read("SOAK.DAT"), data);
  ExpectOneThreadWritesTheSame(dir, r);
}

TEST(Soak, LargeCleanNetwork) {
  std::mt19937 random(7);
  std::string data;
  for (uint32_t i = 0; i < 200000; ++i) {
    std::string line = Record(random, 200000);
    data += CallOf(i) + line.substr(line.find(',')) + "\r\n";  // each callsign once
  }
  TempDir dir;
  dir.Write("SOAK.DAT", data);
  RunResult r = RunZorcheck(dir, {"soak.dat"});
  EXPECT_GT(CheckRun(dir, r), 1000);
  EXPECT_TRUE(StartsWith(dir.Read("SOAK.ERR"), "Linklist error list for SOAK.DAT"));
  ExpectOneThreadWritesTheSame(dir, r);
}

}  // namespace
}  // namespace zorcheck
