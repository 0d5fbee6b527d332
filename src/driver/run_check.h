// RunCheck, the main procedure: names the files, reads the data file line by line into the
// parser, runs the cross-check when the first pass found nothing, and prints the summary.
// The only place that opens, truncates or closes a file (through the platform).
#ifndef ZORCHECK_DRIVER_RUN_CHECK_H_
#define ZORCHECK_DRIVER_RUN_CHECK_H_

#include "common/short_text.h"
#include "driver/platform.h"

namespace zorcheck {

struct Arguments {
  bool HasArgument = false;
  TextView First;  // the first argument, when there is one
};

// Returns the exit status of a run that ends normally: 0, or 1 when the error file would
// overwrite the data file. Run-time error stops end the process inside the platform.
int RunCheck(const Arguments& arguments, Platform& platform);

}  // namespace zorcheck

#endif  // ZORCHECK_DRIVER_RUN_CHECK_H_
