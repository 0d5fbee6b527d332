/*
 * Checks the names formed from a data file argument, with a set of strings in place of the disk.
 * One loop runs a table of arguments, existing files and expected pairs, covering absent and empty
 * arguments, both separators, cuts and long paths. A second test records what the callback is
 * asked, which the table's results cannot show.
 */
#include "cli/file_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zorcheck {
namespace {

TEST(MakeFileNames, FormsNamesOnAPath) {
  // 240 letters and the slash make 241 characters, so even with network.list the uncut name has
  // 253 and fits in 255; the last component is then cut just as on a short path.
  const std::string long_dir = std::string(240, 'd') + "/";
  struct Case {
    bool has_argument;
    std::string argument;
    std::vector<std::string> files;  // existing files, as formed
    std::string input;
    std::string error;
  } cases[] = {
      {false, "", {}, "ZORBELT.DAT", "ZORBELT.ERR"},
      {true, "net.dat", {}, "NET.DAT", "NET.ERR"},
      {true, "network", {}, "NETWORK", "NETWORK.ERR"},
      {true, "longfilename.text", {}, "LONGFILE.TEX", "LONGFILE.ERR"},
      {true, "relaymap.dat", {}, "RELAYMAP.DAT", "RELAYMAP.ERR"},
      {true, "relaymaps.dat", {}, "RELAYMAP.DAT", "RELAYMAP.ERR"},
      {true, "verylongname", {}, "VERYLONG", "VERYLONG.ERR"},
      {true, ".dat", {}, ".DAT", ".ERR"},
      {true, "a.b", {}, "A.B", "A.ERR"},
      {true, "\"net.dat\"", {}, "\"NET.DAT", "\"NET.ERR"},
      {true, "net.err", {}, "NET.ERR", "NET.ERR"},
      {true, "net.errors", {}, "NET.ERR", "NET.ERR"},
      {true, "n\xe4t.d\xe4t", {}, "N\xe4T.D\xe4T", "N\xe4T.ERR"},
      {true, "", {}, "", ".ERR"},
      {true, std::string(300, 'a') + ".dat", {}, "AAAAAAAA", "AAAAAAAA.ERR"},
      // The directory part is kept as written; dots in it start no extension.
      {true, "./maps/alps.dat", {}, "./maps/ALPS.DAT", "./maps/ALPS.ERR"},
      {true, "sub.dir\\net.dat", {}, "sub.dir\\NET.DAT", "sub.dir\\NET.ERR"},
      {true, "data/net.dat", {}, "data/NET.DAT", "data/NET.ERR"},
      {true, "../fmt.dat", {}, "../FMT.DAT", "../FMT.ERR"},
      {true, "/srv/Relay.Map/net.dat", {}, "/srv/Relay.Map/NET.DAT", "/srv/Relay.Map/NET.ERR"},
      {true, "a\\b/c.d/x", {}, "a\\b/c.d/X", "a\\b/c.d/X.ERR"},
      {true, "maps/", {}, "maps/", "maps/.ERR"},
      {true, "/", {}, "/", "/.ERR"},
      {true, "//\\", {}, "//\\", "//\\.ERR"},
      // The uncut name where such a file exists, else the 8.3 name.
      {true, "relaymap-2026.dat", {}, "RELAYMAP.DAT", "RELAYMAP.ERR"},
      {true, "relaymap-2026.dat", {"RELAYMAP-2026.DAT"}, "RELAYMAP-2026.DAT", "RELAYMAP-2026.ERR"},
      {true,
       "relaymap-2026.dat",
       {"RELAYMAP-2026.DAT", "RELAYMAP.DAT"},
       "RELAYMAP-2026.DAT",
       "RELAYMAP-2026.ERR"},
      {true, "relaymap-2026.dat", {"RELAYMAP.DAT"}, "RELAYMAP.DAT", "RELAYMAP.ERR"},
      {true, "maps/alps.data", {"maps/ALPS.DATA"}, "maps/ALPS.DATA", "maps/ALPS.ERR"},
      {true, "longfilename.text", {"LONGFILENAME.TEXT"}, "LONGFILENAME.TEXT", "LONGFILENAME.ERR"},
      {true, "verylongname", {"VERYLONGNAME"}, "VERYLONGNAME", "VERYLONGNAME.ERR"},
      {true, "net.errors", {"NET.ERRORS"}, "NET.ERRORS", "NET.ERR"},
      {true, "a.tar.gz", {"A.TAR.GZ"}, "A.TAR.GZ", "A.ERR"},
      // Names of up to 255 characters.
      {true, long_dir + "n.dat", {}, long_dir + "N.DAT", long_dir + "N.ERR"},
      {true, long_dir + "network.list", {}, long_dir + "NETWORK.LIS", long_dir + "NETWORK.ERR"},
  };
  // Two rows to trace: the quoted argument loses its closing quote because the extension is cut to
  // 4 characters from the dot, while the opening quote stays in the name part; 300 letters before
  // .dat are cut to 255 first, so the dot is gone and no extension is left.
  for (const Case& c : cases) {
    const std::set<std::string> files(c.files.begin(), c.files.end());
    FileNames names = MakeFileNames(c.has_argument, c.argument, [&](TextView name) {
      // The lookup is exact, so a row must list its files as formed, with the last component
      // upper-cased.
      return files.count(std::string(name)) > 0;
    });
    EXPECT_EQ(names.input_name.View(), c.input) << c.argument;
    EXPECT_EQ(names.error_name.View(), c.error) << c.argument;
  }
}

TEST(MakeFileNames, AsksOnlyAboutAnUncutNameThatDiffers) {
  std::vector<std::string> asked;
  auto record = [&](TextView name) {
    asked.emplace_back(name);
    return false;
  };
  MakeFileNames(false, "", record);
  MakeFileNames(true, "net.dat", record);
  MakeFileNames(true, "maps/net.dat", record);
  EXPECT_TRUE(asked.empty());
  // NETWORK fits in 8 characters, but .LIST is one longer than the 4 allowed with its dot, so the
  // names differ and the callback is asked, directory included.
  MakeFileNames(true, "maps/network.list", record);
  EXPECT_EQ(asked, std::vector<std::string>{"maps/NETWORK.LIST"});
}

}  // namespace
}  // namespace zorcheck
