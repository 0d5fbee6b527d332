// The record line parser: takes one line of the data file, already trimmed and stripped of
// a leading "#" by the driver, checks it field by field and enters the station, its fields
// and its links into the directory. The first fault ends the line and is reported; only a
// repeated callsign is reported without stopping.
//
// A record:  callsign,locator,type,frequency,radius,(link[mark],...),comment
//   AAA1,JO40AB,1,144.800,25,(BBB2!,CCC3),hilltop site
//
// Faults are reported at once. What a line enters into the directory may wait: lines are
// entered in batches, so that the lookups of many lines overlap in memory. Nothing in a
// line's checks depends on the directory, so the error file is as if each line were entered
// at once; Flush enters everything pending, and must be called before the directory is read.
#ifndef ZORCHECK_PARSE_RECORD_PARSER_H_
#define ZORCHECK_PARSE_RECORD_PARSER_H_

#include <memory>

#include "common/run_state.h"
#include "common/short_text.h"
#include "directory/directory.h"

namespace zorcheck {

// What the parser gets of a line read: blanks trimmed from both ends, then a leading "#"
// removed, which marks a comment line (the rest is not trimmed again).
TextView PrepareLine(TextView line, bool& is_comment_line);

class RecordParser {
 public:
  // Both are borrowed for the parser's life.
  RecordParser(RunState& run, Directory& directory);
  ~RecordParser();

  // Parses line number line_no, prepared by PrepareLine; a comment line whose callsign field
  // is empty or has no comma is passed over without a report.
  void ParseRecord(TextView line, int64_t line_no, bool is_comment_line);
  // Enters every line parsed so far into the directory.
  void Flush();

 private:
  // Every element but the last needs a character and its comma: a line has room for fewer.
  static constexpr int kMaxLinks = kMaxTextLength / 2 + 1;
  static constexpr int kBatch = 32;
  static constexpr int kBatchLinks = 4 * kMaxLinks;  // a batch is full before it runs out
  struct Batch;  // lines whose effects on the directory wait, and their links

  // Enters the batch resolved before, then finds the stations of the current one.
  void Advance();
  void EnterResolved();

  RunState& run_;
  Directory& directory_;
  // The callsign of the last record whose callsign was accepted; none at the start of the
  // run, so the first record is never a double entry, even with the empty callsign.
  Callsign PrevCall;
  bool has_prev_call_ = false;

  // Two batches, kept small so that they stay in the cache beside the memory asked for: the
  // lines being parsed, and the lines whose stations are found and on their way into the
  // cache, entered when the current batch is full.
  std::unique_ptr<Batch[]> batches_;
  int current_ = 0;  // which batch takes new lines
  StationId resolved_ids_[kBatch];
};

}  // namespace zorcheck

#endif  // ZORCHECK_PARSE_RECORD_PARSER_H_
