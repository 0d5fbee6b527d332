/*
 * Compares the input and error names formed from an argument with a table of expected pairs, in
 * one loop.
 */
#include "driver/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace zorcheck {
namespace {

TEST(MakeFileNames, FormsEightPlusThreeNames) {
  // argument is a std::string so that a case can build it: 300 letters and ".dat" lose the dot
  // when cut to 255 characters, which is why that case expects no extension.
  struct Case {
    bool has_argument;
    std::string argument;
    const char* input;
    const char* error;
  } cases[] = {
      {false, "", "ZORBELT.DAT", "ZORBELT.ERR"},
      {true, "net.dat", "NET.DAT", "NET.ERR"},
      {true, "network", "NETWORK", "NETWORK.ERR"},
      {true, "longfilename.text", "LONGFILE.TEX", "LONGFILE.ERR"},
      {true, "verylongname", "VERYLONG", "VERYLONG.ERR"},
      {true, ".dat", ".DAT", ".ERR"},
      {true, "sub.dir\\net.dat", "SUB.DIR", "SUB.ERR"},
      {true, "a.b", "A.B", "A.ERR"},
      {true, "\"net.dat\"", "\"NET.DAT", "\"NET.ERR"},
      {true, "net.err", "NET.ERR", "NET.ERR"},
      {true, "net.errors", "NET.ERR", "NET.ERR"},
      {true, "data/net.dat", "DATA/NET.DAT", "DATA/NET.ERR"},
      {true, "n\xe4t.d\xe4t", "N\xe4T.D\xe4T", "N\xe4T.ERR"},
      {true, "", "", ".ERR"},
      {true, std::string(300, 'a') + ".dat", "AAAAAAAA", "AAAAAAAA.ERR"},
  };
  // The argument is printed with a failure, as the cases have no names of their own.
  for (const Case& c : cases) {
    FileNames names = MakeFileNames(c.has_argument, c.argument);
    EXPECT_EQ(names.InputName.View(), c.input) << c.argument;
    EXPECT_EQ(names.ErrorName.View(), c.error) << c.argument;
  }
}

}  // namespace
}  // namespace zorcheck
