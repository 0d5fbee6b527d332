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
// line's checks depends on the directory, so the order of effects is unchanged; Flush enters
// everything pending, and must be called before the directory is read.
#ifndef ZORCHECK_PARSE_RECORD_PARSER_H_
#define ZORCHECK_PARSE_RECORD_PARSER_H_

#include <memory>

#include "common/run_state.h"
#include "common/short_text.h"
#include "directory/directory.h"

namespace zorcheck {

// What one line enters into the directory, found by its checks and entered later.
struct PendingLink {
  Callsign Target;
  char LinkType;
  bool HasTarget;      // false for an invalid callsign, which ends the list
  uint64_t Hash;       // the target's, for its lookup
  StationId Resolved;  // the target, once found (entering in shards)
};

struct PendingRecord {
  // The fields a line stores, in order; a line stores those before its fault.
  enum Stored : uint8_t { kNone, kLocator, kType, kFrequency, kRadius, kComment };

  int64_t EntryLine;
  Callsign Call;
  uint64_t Hash;           // the callsign's, for its lookup
  TextView CommentText;    // in the line, which must outlive the record until it is entered
  const uint8_t* Comment;  // already in the directory's arena (entering one line at a time)
  int32_t Frequency;
  int16_t Radius;
  uint8_t StationType;
  Stored StoredUpTo;
  ShortText<6> Locator;
  uint16_t LinkCount;
  uint32_t FirstLink;  // the record's links, in its batch's links
  StationId Station;   // the station, once found (entering in shards)
};

// Every element but the last needs a character and its comma: a line has room for fewer.
inline constexpr int kMaxLinksPerLine = kMaxTextLength / 2 + 1;

// Writes the fields a record stored into its station: the entry line, the fields before its
// fault, and comment (stored in the station's directory) when it got that far.
void StoreFields(const PendingRecord& record, const uint8_t* comment, Station& station);

// The checks of a line, apart from the directory: reports the line's faults through run at
// run.LineNo and tells what the line enters. Keeps the callsign of the last record whose
// callsign was accepted, for the double entry test; none at the start.
class RecordScanner {
 public:
  explicit RecordScanner(RunState& run) : run_(run) {}

  // Checks the line, reporting its fault; fills record and links (room for kMaxLinksPerLine)
  // with what passed. False if the line stopped before its callsign was accepted, so that it
  // changes nothing.
  bool Scan(TextView line, PendingRecord& record, PendingLink* links);

  bool HasPrevCall() const { return HasPrevCall_; }
  const Callsign& PrevCall() const { return PrevCall_; }
  // The callsign field of the first record whose callsign was accepted, upper-cased, as a
  // double entry report of it shows it; for a scanner that started without a previous
  // callsign while one stands before it (a chunk of the file checked on its own).
  TextView FirstCallField() const { return first_call_field_; }

 private:
  RunState& run_;
  Callsign PrevCall_;
  bool HasPrevCall_ = false;
  ShortText<kMaxTextLength> first_call_field_;
};

class RecordParser {
 public:
  // Both are borrowed for the parser's life.
  RecordParser(RunState& run, Directory& directory);
  ~RecordParser();

  // Parses one line; faults are reported at run.LineNo.
  void ParseRecord(TextView line);
  // Enters every line parsed so far into the directory.
  void Flush();

 private:
  static constexpr int kMaxLinks = kMaxLinksPerLine;
  static constexpr int kBatch = 32;
  static constexpr int kBatchLinks = 4 * kMaxLinks;  // a batch is full before it runs out
  struct Batch;                                      // lines whose effects wait, and their links

  void Enter(const PendingRecord& record, const PendingLink* links, StationId station);
  // Enters the batch resolved before, then finds the stations of the current one.
  void Advance();
  void EnterResolved();

  Directory& directory_;
  RecordScanner scanner_;

  // Two batches, kept small so that they stay in the cache beside the memory asked for: the
  // lines being parsed, and the lines whose stations are found and on their way into the
  // cache, entered when the current batch is full.
  std::unique_ptr<Batch[]> batches_;
  int current_ = 0;  // which batch takes new lines
  StationId resolved_ids_[kBatch];
};

}  // namespace zorcheck

#endif  // ZORCHECK_PARSE_RECORD_PARSER_H_
