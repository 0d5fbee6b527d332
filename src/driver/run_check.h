// RunCheck, the main procedure: names the files, reads the data file line by line into the
// parser, runs the cross-check when the first pass found nothing, and prints the summary.
// The only place that opens, truncates or closes a file (through the platform).
#ifndef ZORCHECK_DRIVER_RUN_CHECK_H_
#define ZORCHECK_DRIVER_RUN_CHECK_H_

#include <span>

#include "cli/options.h"
#include "common/short_text.h"
#include "platform/platform.h"

namespace zorcheck {

// Does what the command line (without the program name) asks for and returns the exit
// status: prints the usage text or the version, names an unknown option, or runs the check.
int RunCommandLine(std::span<const TextView> arguments, Platform& platform);

// The check of a run request. Returns the exit status when the run ends normally or cannot
// open the data file; run-time error stops and Ctrl-C end the process inside the platform.
int RunCheck(const CommandLine& line, Platform& platform);

}  // namespace zorcheck

#endif  // ZORCHECK_DRIVER_RUN_CHECK_H_
