#include "parse/record_parser.h"

#include <cmath>
#include <cstdint>

#include "common/prefetch.h"
#include "parse/field_checks.h"
#include "report/report.h"

namespace zorcheck {
namespace {

// Rest is the part of the line not yet consumed and Field the field cut off last; both are
// views into the line, so cutting a field copies nothing.
struct Cursor {
  TextView Rest;
  TextView Field;

  // Field becomes the first at - 1 characters of Rest, trimmed, and the first at characters
  // (the field and its separator) leave Rest. With at = 0 Field is empty and Rest unchanged.
  void NextField(int at) {
    Field = Copy(Rest, 1, at - 1);
    TrimSpaces(Field);
    Rest = DropFront(Rest, at);
  }
};

// One line on its way through the checks, and where its faults go.
struct LineScan {
  RunState& run;
  int64_t line_no;
  const char* line_end;  // callsigns may be read up to here, 16 characters at a time
  Cursor c;
  TextView dropped;  // what stood between the link list's ")" and the comment's comma

  void Fault(ErrorCode code, TextView s1 = {}) { ReportError(run, line_no, code, s1); }

  // The next field, whose comma must stand at the second position or later; reports
  // ',' missing and gives false where it does not.
  bool NextCheckedField() {
    int at = Pos(c.Rest, ',');
    if (at < 2) {
      Fault(ErrorCode::CommaMissing);
      return false;
    }
    c.NextField(at);
    return true;
  }
};

// The whole field upper-cased, as a report shows it.
ShortText<kMaxTextLength> UpperCased(TextView field) {
  ShortText<kMaxTextLength> text(field);
  UpperCase(text);
  return text;
}

// value truncated toward zero, if it fits a 32-bit signed number.
bool TruncateToInt32(double value, int32_t& out) {
  double t = std::trunc(value);
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return false;
  out = static_cast<int32_t>(t);
  return true;
}

// The callsign field: false, and the line changes nothing, if it is missing or invalid. A
// comment line without a callsign and its comma is no record and no fault.
bool ScanCallsign(LineScan& s, bool is_comment_line, Callsign& call) {
  int at = Pos(s.c.Rest, ',');
  if (at < 2) {
    if (!is_comment_line) s.Fault(ErrorCode::CommaMissing);
    return false;
  }
  s.c.NextField(at);
  // The station is known by the first 9 characters of its callsign.
  if (!ReadCallsign(s.c.Field, s.line_end, call)) {
    s.Fault(ErrorCode::InvalidCallsign, UpperCased(s.c.Field));
    return false;
  }
  return true;
}

// Each of the following checks the next field, stores its value and gives true, or reports
// the field's fault and gives false: the line stops there.

bool ScanLocator(LineScan& s, StationFields& fields) {
  if (!s.NextCheckedField()) return false;
  if (s.c.Field.size() > kMaxLocatorLength) {
    s.Fault(ErrorCode::LocatorTooLong);
    return false;
  }
  fields.Locator.Assign(s.c.Field);
  return true;
}

bool ScanType(LineScan& s, StationFields& fields) {
  if (!s.NextCheckedField()) return false;
  NumberReading type = ReadNumber(s.c.Field);
  if (!type.ok) {
    s.Fault(ErrorCode::TypeValueError);
    return false;
  }
  if (type.value > 4.0 || type.value < 1.0) {
    s.Fault(ErrorCode::WrongTypeValue, s.c.Field);
    return false;
  }
  fields.StationType = static_cast<uint8_t>(type.value);
  return true;
}

// Blanks alone are no frequency: 0, and none in the outputs.
bool ScanFrequency(LineScan& s, StationFields& fields) {
  if (!s.NextCheckedField()) return false;
  fields.Frequency = 0;
  fields.HasFrequency = false;
  fields.FrequencyRounding = 0;
  if (s.c.Field.empty()) return true;
  NumberReading frequency = ReadNumber(s.c.Field);
  if (!frequency.ok || !TruncateToInt32(frequency.value * 1000.0, fields.Frequency)) {
    s.Fault(ErrorCode::FrequencyValueError);
    return false;
  }
  fields.HasFrequency = true;
  // Within one of the truncation, as the double lies within far less than that of the
  // number written.
  fields.FrequencyRounding =
      static_cast<int8_t>(RoundedThousandths(frequency) - int64_t{fields.Frequency});
  return true;
}

// The radius's comma may stand anywhere, or be missing (then a later field fails). An empty
// field is no radius: 0.
bool ScanRadius(LineScan& s, StationFields& fields) {
  s.c.NextField(Pos(s.c.Rest, ','));
  fields.Radius = 0;
  fields.RadiusHigh = 0;
  fields.HasRadius = false;
  if (s.c.Field.empty()) return true;
  NumberReading radius = ReadNumber(s.c.Field);
  int32_t whole;
  if (!radius.ok || !TruncateToInt32(radius.value, whole)) {
    s.Fault(ErrorCode::RadiusValueError);
    return false;
  }
  // Only the low 16 bits are kept, read as a signed number: 65537 is stored as 1, 32768 as
  // -32768. The outputs show the whole number.
  const auto bits = static_cast<uint32_t>(whole);
  fields.Radius = static_cast<int16_t>(static_cast<uint16_t>(bits));
  fields.RadiusHigh = static_cast<int16_t>(static_cast<uint16_t>(bits >> 16));
  fields.HasRadius = true;
  return true;
}

// The link list, into links; link_count counts the elements read, an invalid one included.
bool ScanLinkList(LineScan& s, PendingLink* links, uint16_t& link_count) {
  TrimSpaces(s.c.Rest);
  if (s.c.Rest.empty() || s.c.Rest[0] != '(') {
    s.Fault(ErrorCode::OpenParenMissing);
    return false;
  }
  s.c.Rest = DropFront(s.c.Rest, 1);
  int at = Pos(s.c.Rest, ')');
  if (at == 0) {
    s.Fault(ErrorCode::CloseParenMissing);
    return false;
  }
  s.c.NextField(at);

  // The list, trimmed as a whole, is read as if one "," were appended to it, so that every
  // element ends with a comma. The loop ends when the list begins with a comma: a leading
  // comma or two in a row end it, and what follows is ignored; so does the list's end, where
  // only the appended comma is left.
  TextView list = s.c.Field;
  auto next_comma = [&]() {
    int comma = Pos(list, ',', s.line_end);
    return comma != 0 ? comma : static_cast<int>(list.size()) + 1;
  };
  for (at = next_comma(); at > 1; at = next_comma()) {
    PendingLink& link = links[link_count++];
    TextView element = Copy(list, 1, at - 1);
    list = DropFront(list, at);
    TrimSpaces(element);
    link.LinkType = ' ';
    if (!element.empty() && IsLinkTypeChar(element.back())) {  // marks are not letters
      link.LinkType = element.back();
      element.remove_suffix(1);
    }
    link.has_target = ReadCallsign(element, s.line_end, link.Target);
    if (!link.has_target) {
      s.Fault(ErrorCode::InvalidLinkCallsign, UpperCased(element));
      return false;  // the entry stays in the list without a target
    }
  }
  return true;
}

// The comment, after the first comma that follows the ")"; what stands before it is dropped.
bool ScanComment(LineScan& s, TextView& comment) {
  int at = Pos(s.c.Rest, ',');
  if (at == 0) {
    s.Fault(ErrorCode::CommaMissing);
    return false;
  }
  s.dropped = Copy(s.c.Rest, 1, at - 1);
  TrimSpaces(s.dropped);
  comment = DropFront(s.c.Rest, at);
  TrimSpaces(comment);
  if (comment.size() > kMaxCommentLength) {
    s.Fault(ErrorCode::CommentTooLong);
    return false;
  }
  return true;
}

// The fields after the callsign, in order, up to the first fault; gives how far the line's
// values may be stored.
Stored ScanFields(LineScan& s, PendingRecord& r, PendingLink* links) {
  if (!ScanLocator(s, r.Fields)) return Stored::kNone;
  if (!ScanType(s, r.Fields)) return Stored::kLocator;
  if (!ScanFrequency(s, r.Fields)) return Stored::kType;
  if (!ScanRadius(s, r.Fields)) return Stored::kFrequency;
  if (!ScanLinkList(s, links, r.link_count)) return Stored::kRadius;
  if (!ScanComment(s, r.comment)) return Stored::kRadius;
  return Stored::kComment;
}

// A record's effects on its station: the entry line, the fields it got to, and its links
// after those an earlier record of the same callsign left in the list.
void Enter(Directory& directory, const PendingRecord& r, const PendingLink* links, StationId id) {
  StoreFields(r, directory, id);
  if (r.link_count == 0) return;
  LinkEntry* entries = &directory.Link(directory.AppendLinks(id, r.link_count));
  for (int i = 0; i < r.link_count; ++i) {
    const PendingLink& link = links[i];
    entries[i].LinkType = link.LinkType;
    if (link.has_target) entries[i].Target = directory.FindOrAddStation(link.Target, link.hash);
  }
}

}  // namespace

void StoreFields(const PendingRecord& r, Directory& directory, StationId id) {
  Station& station = directory.At(id);
  station.EntryLine = r.EntryLine;
  StationFields& fields = station.Fields;
  if (r.stored_up_to >= Stored::kLocator) fields.Locator = r.Fields.Locator;
  if (r.stored_up_to >= Stored::kType) fields.StationType = r.Fields.StationType;
  if (r.stored_up_to >= Stored::kFrequency) {
    fields.Frequency = r.Fields.Frequency;
    fields.HasFrequency = r.Fields.HasFrequency;
    fields.FrequencyRounding = r.Fields.FrequencyRounding;
  }
  if (r.stored_up_to >= Stored::kRadius) {
    fields.Radius = r.Fields.Radius;
    fields.RadiusHigh = r.Fields.RadiusHigh;
    fields.HasRadius = r.Fields.HasRadius;
  }
  if (r.stored_up_to >= Stored::kComment) directory.SetComment(id, r.stored_comment);
}

bool RecordScanner::Scan(TextView line, int64_t line_no, bool is_comment_line, PendingRecord& r,
                         PendingLink* links) {
  LineScan s{run_, line_no, line.data() + line.size(), Cursor{line, TextView()}, TextView()};
  if (!ScanCallsign(s, is_comment_line, r.Call)) return false;
  if (!has_prev_call_) {
    first_call_field_ = UpperCased(s.c.Field);
  } else if (r.Call == PrevCall_) {
    s.Fault(ErrorCode::DoubleEntry, UpperCased(s.c.Field));  // and the line goes on
  }
  PrevCall_ = r.Call;
  has_prev_call_ = true;
  r.EntryLine = line_no;
  r.link_count = 0;
  r.stored_up_to = ScanFields(s, r, links);
  dropped_ = s.dropped;
  return true;
}

struct RecordParser::Batch {
  PendingRecord records[kBatch];
  PendingLink links[kBatchLinks];
  int record_count = 0;
  int link_count = 0;
};

TextView PrepareLine(TextView line, bool& is_comment_line) {
  TrimSpaces(line);
  is_comment_line = !line.empty() && line[0] == '#';
  if (is_comment_line) line.remove_prefix(1);
  return line;
}

RecordParser::RecordParser(RunState& run, Directory& directory, RecordObserver* observer)
    : run_(run),
      directory_(directory),
      observer_(observer),
      scanner_(run),
      batches_(new Batch[2]) {}

RecordParser::~RecordParser() = default;

void RecordParser::ParseRecord(TextView line, int64_t line_no, bool is_comment_line) {
  Batch& batch = batches_[current_];
  PendingRecord& r = batch.records[batch.record_count];
  PendingLink* links = &batch.links[batch.link_count];
  const int64_t errors = run_.ErrorCount;
  if (!scanner_.Scan(line, line_no, is_comment_line, r, links)) return;
  if (observer_ != nullptr && run_.ErrorCount == errors)
    observer_->Scanned(r, links, scanner_.DroppedText());
  // Stored now: the line's bytes may be read over before the record is entered.
  if (r.stored_up_to == Stored::kComment) r.stored_comment = directory_.StoreComment(r.comment);

  // Ask for the table slots now: they arrive while the next lines are read and checked.
  r.hash = Directory::HashOf(r.Call);
  directory_.PrefetchLookup(r.hash);
  for (int k = 0; k < r.link_count; ++k) {
    if (!links[k].has_target) continue;
    links[k].hash = Directory::HashOf(links[k].Target);
    directory_.PrefetchLookup(links[k].hash);
  }
  r.first_link = static_cast<uint32_t>(batch.link_count);
  batch.link_count += r.link_count;
  if (++batch.record_count == kBatch || batch.link_count > kBatchLinks - kMaxLinks) Advance();
}

void RecordParser::EnterResolved() {
  Batch& batch = batches_[current_ ^ 1];
  for (int i = 0; i < batch.record_count; ++i) {
    const PendingRecord& r = batch.records[i];
    if (observer_ != nullptr) {
      const Station& station = directory_.At(resolved_ids_[i]);
      if (station.EntryLine != 0)
        observer_->Repeated(r, resolved_ids_[i], station.EntryLine, station.LinkCount);
    }
    Enter(directory_, r, &batch.links[r.first_link], resolved_ids_[i]);
  }
  batch.record_count = 0;
  batch.link_count = 0;
}

void RecordParser::Advance() {
  EnterResolved();
  // The slots were asked for as each line was parsed; now ask for the stations, which are
  // used when the next batch is full.
  const Batch& batch = batches_[current_];
  for (int i = 0; i < batch.record_count; ++i) {
    resolved_ids_[i] = directory_.FindOrAddStation(batch.records[i].Call, batch.records[i].hash);
    Prefetch(&directory_.At(resolved_ids_[i]));
  }
  current_ ^= 1;
}

void RecordParser::Flush() {
  Advance();
  EnterResolved();
}

}  // namespace zorcheck
