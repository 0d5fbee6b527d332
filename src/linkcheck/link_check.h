// The cross-check, the second pass: reports, in callsign order, every station without a
// record of its own, every link the linked station does not answer with a link back, and
// every link whose answer carries another link type.
//
// It runs only after a first pass without faults, so every link entry has a target; an
// entry without one is passed over all the same.
//
// The walk visits the stations in the order they were made, which keeps it near in memory;
// only the faults it finds are put into callsign order. Finding and reporting are apart, so
// that the driver can find the faults, and take all the memory that needs, before it
// rewrites the error file.
#ifndef ZORCHECK_LINKCHECK_LINK_CHECK_H_
#define ZORCHECK_LINKCHECK_LINK_CHECK_H_

#include <cstdint>
#include <vector>

#include "common/run_state.h"
#include "directory/directory.h"
#include "directory/directory_shards.h"
#include "report/report.h"

namespace zorcheck {

// One fault of the walk: reported on the station's line, about the target for a link fault.
struct LinkFault {
  Callsign call;  // the station's callsign, which orders the list
  ErrorCode code;
  StationId station;
  StationId target;  // StationId::kNone for a station without a record
  // For a wrong link type: the mark of the station's link and that of the answer.
  char mark = ' ';
  char answer_mark = ' ';
};

// A link to a station without a record: the index-th link of station from, whose record (the
// last, if several) is on line from_line. Found only where asked for, for --lint.
struct MissingLink {
  StationId target;
  StationId from;
  uint32_t index;
  int64_t from_line;
  Callsign from_call;
};

// The faults in the order they are reported: by the station's callsign, and for one station
// in the order of its links. Notes the answers it finds in the entries' AnswerNote, a cache
// that stays true while the directory is not changed. missing, if given, gets every link to a
// station without a record, in no particular order.
std::vector<LinkFault> FindLinkFaults(const Directory& directory,
                                      std::vector<MissingLink>* missing = nullptr);

// The faults of the stations of one part of a shard (part of parts, by id), in the same
// order; walks over different parts may run at once, noting answers for each other. The
// parts of every shard put together by MergeLinkFaults are the faults of the whole directory.
std::vector<LinkFault> FindLinkFaults(const DirectoryShards& shards, int shard, int part, int parts,
                                      std::vector<MissingLink>* missing = nullptr);
std::vector<LinkFault> MergeLinkFaults(const std::vector<std::vector<LinkFault>>& parts);

// Reports each fault through ReportError, numbered with its station's EntryLine.
void ReportLinkFaults(const std::vector<LinkFault>& faults, const Directory& directory,
                      RunState& run);
void ReportLinkFaults(const std::vector<LinkFault>& faults, const DirectoryShards& shards,
                      RunState& run);

}  // namespace zorcheck

#endif  // ZORCHECK_LINKCHECK_LINK_CHECK_H_
