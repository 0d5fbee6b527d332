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
// The checks alone (RecordScanner) also serve a run that checks chunks of the file side by
// side and enters them later.
#ifndef ZORCHECK_PARSE_RECORD_PARSER_H_
#define ZORCHECK_PARSE_RECORD_PARSER_H_

#include <memory>

#include "common/run_state.h"
#include "common/short_text.h"
#include "directory/directory.h"
#include "directory/stored_comment.h"

namespace zorcheck {

// What the parser gets of a line read: blanks trimmed from both ends, then a leading "#"
// removed, which marks a comment line (the rest is not trimmed again).
TextView PrepareLine(TextView line, bool& is_comment_line);

// Every element but the last needs a character and its comma: a line has room for fewer.
inline constexpr int kMaxLinksPerLine = kMaxTextLength / 2 + 1;

// A link of a line on its way into the directory. A run on several threads holds those of
// every chunk in flight: the fields lie without padding between them.
struct PendingLink {
  Callsign Target;
  char LinkType;
  bool has_target;     // false for an invalid callsign, which ends the list
  StationId resolved;  // the target, where a run finds it before the record is entered
  uint64_t hash;       // the target's, for its lookup
};
static_assert(sizeof(PendingLink) == 24, "no padding inside");

// How far a line's fields may be stored: those before its fault, in the order of the line.
enum class Stored : uint8_t { kNone, kLocator, kType, kFrequency, kRadius, kComment };

// One line's effects on the directory.
struct PendingRecord {
  int64_t EntryLine;
  Callsign Call;
  StationFields Fields;      // those up to stored_up_to hold the line's values
  TextView comment;          // the comment, in the line, until the caller stores it
  CommentId stored_comment;  // the comment as the caller stored it, for SetComment
  Stored stored_up_to;
  uint16_t link_count;
  uint32_t first_link;  // the record's links, in its batch's links
  uint64_t hash;        // the callsign's, for its lookup
  StationId station;    // the station, where a run finds it before the record is entered
};

// Writes a record's entry line and the fields it got to, its stored comment among them, into
// its station of directory.
void StoreFields(const PendingRecord& record, Directory& directory, StationId station);

// The checks of one line, apart from the directory: reports the line's faults and tells what
// the line enters. Keeps the callsign of the last record whose callsign was accepted, for the
// double entry test; none at the start, so the first record is never a double entry, even
// with the empty callsign.
class RecordScanner {
 public:
  explicit RecordScanner(RunState& run) : run_(run) {}

  // Checks line number line_no, prepared by PrepareLine, and reports its faults; fills
  // record and links (room for kMaxLinksPerLine) with what passed, all but record.hash and
  // record.first_link. False if the line stopped before its callsign was accepted, so that
  // it changes nothing.
  bool Scan(TextView line, int64_t line_no, bool is_comment_line, PendingRecord& record,
            PendingLink* links);

  bool HasPrevCall() const { return has_prev_call_; }
  const Callsign& PrevCall() const { return PrevCall_; }
  // The callsign field of the first record whose callsign was accepted, upper-cased, as a
  // double entry report of it shows it: for a scanner that started where a callsign stands
  // before it, in a chunk of the file checked on its own.
  TextView FirstCallField() const { return first_call_field_; }
  // Of the last line Scan accepted: the text between its link list's ")" and the comma before
  // its comment, trimmed, which the record drops; empty if none, or if the line stopped before.
  // A view into that line.
  TextView DroppedText() const { return dropped_; }

 private:
  RunState& run_;
  TextView dropped_;
  Callsign PrevCall_;
  bool has_prev_call_ = false;
  ShortText<kMaxTextLength> first_call_field_;
};

// Told what the lines give beyond the error file, for diagnostics (--lint).
class RecordObserver {
 public:
  virtual ~RecordObserver() = default;
  // A line without a fault, scanned into record and links; dropped as
  // RecordScanner::DroppedText. All are valid during the call only.
  virtual void Scanned(const PendingRecord& record, const PendingLink* links, TextView dropped) = 0;
  // A record about to be entered for a station that has a record already: on line
  // earlier_line, the last before this one, with links_before links so far.
  virtual void Repeated(const PendingRecord& record, StationId station, int64_t earlier_line,
                        uint32_t links_before) = 0;
};

class RecordParser {
 public:
  // All are borrowed for the parser's life; observer, if given, is told of every line.
  RecordParser(RunState& run, Directory& directory, RecordObserver* observer = nullptr);
  ~RecordParser();

  // Parses line number line_no, prepared by PrepareLine; a comment line whose callsign field
  // is empty or has no comma is passed over without a report.
  void ParseRecord(TextView line, int64_t line_no, bool is_comment_line);
  // Enters every line parsed so far into the directory.
  void Flush();

 private:
  static constexpr int kMaxLinks = kMaxLinksPerLine;
  static constexpr int kBatch = 32;
  static constexpr int kBatchLinks = 4 * kMaxLinks;  // a batch is full before it runs out
  struct Batch;  // lines whose effects on the directory wait, and their links

  // Enters the batch resolved before, then finds the stations of the current one.
  void Advance();
  void EnterResolved();

  RunState& run_;
  Directory& directory_;
  RecordObserver* observer_;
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
