// The run state that the driver, the parser, the cross-check and the error report share.
// One instance for the run, owned by the driver and passed to the others by reference.
#ifndef ZORCHECK_COMMON_RUN_STATE_H_
#define ZORCHECK_COMMON_RUN_STATE_H_

#include <cstdint>

#include "common/output.h"
#include "common/short_text.h"

namespace zorcheck {

class ReportedFaults;  // report/report.h

// File names as formed from the argument: a directory part and an 8.3 or a long name.
using FileName = ShortText<kMaxTextLength>;

struct RunState {
  FileName InputName;
  FileName ErrorName;
  // The current list of the error file; ReportError writes here.
  Output* ErrorFile = nullptr;
  // Where given (the map page lists them), ReportError adds each fault here too.
  ReportedFaults* Faults = nullptr;
  // Counters are 64-bit: a file past 32767 lines or faults is numbered on without wrapping.
  int64_t LineNo = 0;          // lines read so far
  int64_t RecordCount = 0;     // lines handed to the parser
  int64_t ErrorCount = 0;      // lines written to the current error list; only ReportError adds
  bool IsCommentLine = false;  // the line last read began with "#"
};

}  // namespace zorcheck

#endif  // ZORCHECK_COMMON_RUN_STATE_H_
