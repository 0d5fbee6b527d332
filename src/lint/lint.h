// --lint: diagnostics for editors and CI. Every line of the error file, and every warning
// below, as one line on standard error:
//
//   NAME:LINE: error: TEXT      the error file's text, with context for a link fault
//   NAME:LINE: warning: TEXT
//
// LINE is the line to edit: for a station without a record, the line of the first record that
// links to it. Lines come in line order; on one line errors first, then warnings.
//
// The warnings: about the bytes as read (a byte-order mark at the start; a control character,
// once; bytes not UTF-8 in a file that also holds UTF-8, once; a line longer than 255
// characters) and about the whole file (no station record), which stand beside an error on
// their line, whose cause they may be; and about a record (recorded before, further up; a
// locator that is not a Maidenhead locator; text dropped between ")" and ","; a station listed
// twice; a link to itself), which stand only on a line without an error.
//
// A LintLog gathers, as the check goes and in line order, what the check knows anyway: each
// line as read, each record without a fault as the parser found it, and each further record
// of a callsign as the directory enters it. WriteLint puts it out at the end with the faults
// the run kept (ReportedFaults) and the cross-check's. Memory is that of the diagnostics.
#ifndef ZORCHECK_LINT_LINT_H_
#define ZORCHECK_LINT_LINT_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/output.h"
#include "common/short_text.h"
#include "directory/directory.h"
#include "linkcheck/link_check.h"
#include "parse/record_parser.h"
#include "report/report.h"

namespace zorcheck {

class LintLog : public RecordObserver {
 public:
  // Line line_no as read, before it is trimmed; cut: the reader skipped the rest of it.
  void AddLine(int64_t line_no, TextView read, bool cut);
  // A line without a fault, as the parser scanned it.
  void Scanned(const PendingRecord& record, const PendingLink* links, TextView dropped) override;
  // A record of a station that has a record already, on line earlier_line.
  void Repeated(const PendingRecord& record, StationId station, int64_t earlier_line,
                uint32_t links_before) override;
  // Takes over what a log of the lines that follow gathered (a chunk checked on its own).
  void Append(const LintLog& later);

  // A station's further record (Repeated), kept whole: it also tells which record of the
  // station a link comes from.
  struct Repeat {
    int64_t line;
    int64_t earlier_line;
    StationId station;
    uint32_t links_before;
    Callsign call;
  };

  // Texts numbered with their lines, in line order, in one buffer.
  class Texts {
   public:
    void Add(int64_t line, std::initializer_list<TextView> parts);
    void Append(const Texts& later);
    size_t Size() const { return ends_.size(); }
    int64_t Line(size_t i) const { return ends_[i].line; }
    TextView Text(size_t i) const;

   private:
    struct End {
      int64_t line;
      size_t end;  // of its text in text_, which begins where the one before ends
    };
    std::string text_;
    std::vector<End> ends_;
  };

  // What the log holds, for WriteLint; each in line order.
  const Texts& RecordWarnings() const { return record_warnings_; }
  const Texts& ByteWarnings() const { return byte_warnings_; }
  const std::vector<Repeat>& Repeats() const { return repeats_; }
  bool ByteOrderMark() const { return byte_order_mark_; }
  int64_t FirstControlLine() const { return first_control_line_; }
  char FirstControl() const { return first_control_; }
  // The first line that is not UTF-8, when the file also holds valid UTF-8 beyond ASCII.
  int64_t FirstNotUtf8Line() const { return multibyte_utf8_ ? first_not_utf8_line_ : 0; }

 private:
  Texts byte_warnings_;    // a long line
  Texts record_warnings_;  // of the records without a fault
  std::vector<Repeat> repeats_;
  bool byte_order_mark_ = false;
  int64_t first_control_line_ = 0;  // 0: none
  char first_control_ = 0;
  int64_t first_not_utf8_line_ = 0;  // 0: none
  bool multibyte_utf8_ = false;      // a line holds a valid sequence of several bytes
};

// What the cross-check found, for WriteLint: its faults and every link to a station without a
// record.
struct LintLinkFaults {
  const std::vector<LinkFault>* faults = nullptr;
  std::vector<MissingLink> missing;
};

// Writes every diagnostic of the run to out, in line order, LF-ended; name is the data file's
// path. reported: the faults the error file lists, in its order: the first pass's, or, where
// link is given, the cross-check's, one for each of link->faults in their order.
// has_records: the file holds a station record. link: the cross-check's faults, none where it
// did not run. Returns the number of warnings written.
int64_t WriteLint(Output& out, TextView name, const LintLog& log, const ReportedFaults& reported,
                  bool has_records, const LintLinkFaults* link);

}  // namespace zorcheck

#endif  // ZORCHECK_LINT_LINT_H_
