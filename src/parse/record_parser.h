// The record line parser: takes one line of the data file, already trimmed and stripped of
// a leading "#" by the driver, checks it field by field and enters the station, its fields
// and its links into the directory. The first fault ends the line and is reported; only a
// repeated callsign is reported without stopping.
//
// A record:  callsign,locator,type,frequency,radius,(link[mark],...),comment
//   AAA1,JO40AB,1,144.800,25,(BBB2!,CCC3),hilltop site
#ifndef ZORCHECK_PARSE_RECORD_PARSER_H_
#define ZORCHECK_PARSE_RECORD_PARSER_H_

#include "common/run_state.h"
#include "common/short_text.h"
#include "directory/directory.h"

namespace zorcheck {

class RecordParser {
 public:
  // Both are borrowed for the parser's life.
  RecordParser(RunState& run, Directory& directory) : run_(run), directory_(directory) {}

  // Parses one line; faults are reported at run.LineNo.
  void ParseRecord(TextView line);

 private:
  RunState& run_;
  Directory& directory_;
  // The callsign of the last record whose callsign was accepted; none at the start of the
  // run, so the first record is never a double entry, even with the empty callsign.
  Callsign PrevCall;
  bool HasPrevCall = false;
};

}  // namespace zorcheck

#endif  // ZORCHECK_PARSE_RECORD_PARSER_H_
