// The cross-check, the second pass: walks the directory in callsign order and reports every
// station without a record of its own, every link the linked station does not answer with a
// link back, and every link whose answer carries another link type.
//
// It runs only after a first pass without faults, so every link entry has a target; an
// entry without one is passed over all the same.
#ifndef ZORCHECK_LINKCHECK_LINK_CHECK_H_
#define ZORCHECK_LINKCHECK_LINK_CHECK_H_

#include "common/run_state.h"
#include "directory/directory.h"

namespace zorcheck {

// Reports through ReportError at each station's EntryLine, which it stores in run.LineNo.
void CheckLinks(Directory& directory, RunState& run);

}  // namespace zorcheck

#endif  // ZORCHECK_LINKCHECK_LINK_CHECK_H_
