// zorcheck: checks the station data file of a packet-radio relay map.
//   zorcheck [OPTION]... [DATAFILE]    (default ZORBELT.DAT; findings go to the same name
//                                       with .ERR; zorcheck --help lists the options)
#include <vector>

#include "driver/run_check.h"
#include "platform/posix_platform.h"

int main(int argc, char** argv) {
  zorcheck::PosixPlatform platform;
  platform.InstallHandlers();
  std::vector<zorcheck::TextView> arguments(argv + 1, argv + argc);
  return zorcheck::RunCommandLine(arguments, platform);
}
