#include "driver/posix_platform.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zorcheck {
namespace {

TEST(RuntimeErrorNumber, MapsErrnoToDosNumbers) {
  struct Case {
    int error;
    bool creating;
    int number;
  } cases[] = {
      {ENOENT, false, 2}, {ENOENT, true, 3},    {ENOTDIR, false, 3},  {ENOTDIR, true, 3},
      {EMFILE, false, 4}, {ENFILE, false, 4},   {EACCES, false, 5},   {EPERM, true, 5},
      {EISDIR, true, 5},  {ENOSPC, false, 101}, {EDQUOT, false, 101}, {EROFS, true, 150},
      {EIO, false, 162},  {EPIPE, false, 162},  {ELOOP, false, 162},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RuntimeErrorNumber(c.error, c.creating), c.number)
        << c.error << (c.creating ? " creating" : "");
  }
}

// The error file holds what was handed over, byte for byte; a write of a single byte too.
TEST(PosixPlatform, ErrorFileHoldsWhatWasHandedOver) {
  char pattern[] = "/tmp/zorcheck-error-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  for (const std::string text : {"x", "  1: Locator too long\r\n"}) {
    PosixPlatform platform;
    platform.CreateErrorFile(dir + "/NET.ERR");
    platform.ErrorOutput().Put(text);
    platform.CloseErrorFile();
    std::ifstream in(dir + "/NET.ERR", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  }
  std::filesystem::remove_all(dir);
}

class FindDosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zorcheck-names-XXXXXX";
    root_ = mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void File(const std::string& name) { std::ofstream(root_ + "/" + name) << name; }
  void Dir(const std::string& name) { mkdir((root_ + "/" + name).c_str(), 0755); }
  // The path found for name under the root, or "error N".
  std::string Find(const std::string& name) {
    std::string path;
    int error = FindDosPath(root_ + name, path);
    if (error != 0) return "error " + std::to_string(error);
    return path.substr(0, root_.size()) == root_ ? path.substr(root_.size()) : path;
  }
  std::string root_;
};

TEST_F(FindDosPathTest, FindsEachComponentExactlyThenIgnoringCase) {
  Dir("Maps");
  Dir("Maps/sub.dir");
  File("Maps/sub.dir/alps.dat");
  File("plain");
  File("zz.dat");
  // Case variants side by side, made in an order that is not byte order; with so many, the
  // first in byte order is not by chance the last or the first the directory lists.
  Dir("Case");
  for (const char* variant :
       {"net.dat", "Net.dat", "NET.dat", "nET.DAT", "NeT.dAt", "neT.dAT", "nEt.dAt", "NEt.daT",
        "nET.dat", "Net.DAT", "net.Dat", "NeT.Dat", "nEt.DAT", "NET.dAt", "neT.daT", "Net.daT"}) {
    File(std::string("Case/") + variant);
  }
  struct Case {
    std::string name;
    std::string found;
  } cases[] = {
      {"/Maps/sub.dir/alps.dat", "/Maps/sub.dir/alps.dat"},
      {"/MAPS/SUB.DIR/ALPS.DAT", "/Maps/sub.dir/alps.dat"},
      {"\\maps\\Sub.Dir\\ALPS.DAT", "/Maps/sub.dir/alps.dat"},
      {"/maps\\sub.dir/ALPS.dat", "/Maps/sub.dir/alps.dat"},
      {"//maps//sub.dir/alps.dat", "/Maps/sub.dir/alps.dat"},
      {"/PLAIN", "/plain"},
      {"/ZZ.DAT", "/zz.dat"},  // every letter folds, the last one too
      // The exact name first; otherwise the first match in byte order (upper case first).
      {"/Case/Net.dat", "/Case/Net.dat"},
      {"/Case/NET.DAT", "/Case/NET.dAt"},
      {"/CASE/net.DAT", "/Case/NET.dAt"},
      {"/Case/NET.DAt", "/Case/NET.dAt"},
      // A missing last component is ENOENT; a missing or non-directory one before it ENOTDIR.
      {"/Maps/missing.dat", "error " + std::to_string(ENOENT)},
      {"/Maps/sub.dir/blps.dat", "error " + std::to_string(ENOENT)},  // every character counts
      {"/Nowhere/alps.dat", "error " + std::to_string(ENOTDIR)},
      {"/plain/alps.dat", "error " + std::to_string(ENOTDIR)},
      {"/Maps/sub.dir/alps.dat/x", "error " + std::to_string(ENOTDIR)},
      // A trailing separator names the directory itself.
      {"/Maps/", "/Maps"},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.name), c.found) << c.name;
}

TEST(FindDosPath, EmptyAndSeparatorOnlyNames) {
  struct Case {
    std::string name;
    int error;
    std::string path;
  } cases[] = {
      {"", ENOENT, ""},  {"/", 0, "/"},       {"\\", 0, "/"},
      {"//\\/", 0, "/"}, {"/tmp", 0, "/tmp"}, {"\\TMP", 0, "/tmp"},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(FindDosPath(c.name, path), c.error) << c.name;
    if (c.error == 0) {
      EXPECT_EQ(path, c.path) << c.name;
    }
  }
}

}  // namespace
}  // namespace zorcheck
