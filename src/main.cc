// zorcheck: checks the station data file of a packet-radio relay map.
//   zorcheck [DATAFILE]    (default ZORBELT.DAT; findings go to the same name with .ERR)
#include "driver/posix_platform.h"
#include "driver/run_check.h"

int main(int argc, char** argv) {
  zorcheck::PosixPlatform platform;
  platform.InstallHandlers();
  zorcheck::Arguments arguments;
  arguments.HasArgument = argc > 1;
  if (arguments.HasArgument) arguments.First = argv[1];
  return zorcheck::RunCheck(arguments, platform);
}
