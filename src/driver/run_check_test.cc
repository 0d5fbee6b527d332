#include "driver/run_check.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/fake_platform.h"

namespace zorcheck {
namespace {

struct Result {
  int status;
  std::string screen;
};

Result RunZorcheck(FakePlatform& platform, const char* argument = nullptr) {
  Arguments arguments;
  if (argument) {
    arguments.HasArgument = true;
    arguments.First = argument;
  }
  int status = RunCheck(arguments, platform);
  return {status, platform.ScreenText()};
}

TEST(RunCheck, MissingDataFile) {
  FakePlatform platform;
  Result r = RunZorcheck(platform);
  EXPECT_EQ(r.status, 0);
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
  Result r = RunZorcheck(platform, "net.dat");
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
  Result r = RunZorcheck(same_name, "net.errors");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.screen, "Error file NET.ERR would overwrite the data file\r\n");
  EXPECT_EQ(same_name.files["NET.ERR"], "AAA1,JO40AB,1,,,(),x\r\n");
  EXPECT_EQ(same_name.error_file_creations, 0);

  FakePlatform linked;
  linked.files["NET.DAT"] = "AAA1,JO40AB,1, ,,(),x\r\n";
  linked.links_to_input["NET.ERR"] = true;
  r = RunZorcheck(linked, "net.dat");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.screen, "Error file NET.ERR would overwrite the data file\r\n");
  EXPECT_EQ(linked.error_file_creations, 0);
}

TEST(RunCheck, CountsPast32767) {
  FakePlatform platform;
  std::string data;
  for (int i = 0; i < 40000; ++i) data += "#\r\n";
  data += "A/1,x\r\n";
  platform.files["BIG.DAT"] = data;
  Result r = RunZorcheck(platform, "big.dat");
  EXPECT_NE(r.screen.find("\r40001\r40001 records in 40001 lines\r\n1 errors found\r\n"),
            std::string::npos);
  EXPECT_EQ(platform.files["BIG.ERR"],
            "General error list for BIG.DAT\r\n\r\n40001: Invalid callsign A/1\r\n");
}

}  // namespace
}  // namespace zorcheck
