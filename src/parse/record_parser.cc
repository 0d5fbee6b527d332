#include "parse/record_parser.h"

#include <cmath>

#include "common/prefetch.h"
#include "parse/field_checks.h"
#include "report/report.h"

namespace zorcheck {
namespace {

constexpr int kMaxLocatorLength = 6;

// Rest is the part of the line not yet consumed and Field the field cut off last; both are
// views into the line, so cutting a field copies nothing.
struct Cursor {
  TextView Rest;
  TextView Field;

  // Field becomes the first P - 1 characters of Rest, trimmed, and the first P characters
  // (the field and its separator) leave Rest. With P = 0 Field is empty and Rest unchanged.
  void NextField(int P) {
    Field = Copy(Rest, 1, P - 1);
    TrimSpaces(Field);
    Rest = DropFront(Rest, P);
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

}  // namespace

struct RecordParser::PendingLink {
  Callsign Target;
  char LinkType;
  bool HasTarget;  // false for an invalid callsign, which ends the list
  uint64_t Hash;   // the target's, for its lookup
};

struct RecordParser::PendingRecord {
  // The fields a line stores, in order; a line stores those before its fault.
  enum Stored : uint8_t { kNone, kLocator, kType, kFrequency, kRadius, kComment };

  int64_t EntryLine;
  Callsign Call;
  uint64_t Hash;           // the callsign's, for its lookup
  const uint8_t* Comment;  // already in the directory's arena
  int32_t Frequency;
  int16_t Radius;
  uint8_t StationType;
  Stored StoredUpTo;
  ShortText<6> Locator;
  uint16_t LinkCount;
  uint32_t FirstLink;  // the record's links, in its batch's links
};

struct RecordParser::Batch {
  PendingRecord Records[kBatch];
  PendingLink Links[kBatchLinks];
  int RecordCount = 0;
  int LinkCount = 0;
};

RecordParser::RecordParser(RunState& run, Directory& directory)
    : run_(run), directory_(directory), batches_(new Batch[2]) {}

RecordParser::~RecordParser() = default;

TextView PrepareLine(TextView line, bool& is_comment_line) {
  TrimSpaces(line);
  is_comment_line = !line.empty() && line[0] == '#';
  if (is_comment_line) line.remove_prefix(1);
  return line;
}

void RecordParser::ParseRecord(TextView line, int64_t line_no, bool is_comment_line) {
  Batch& batch = batches_[current_];
  PendingRecord& r = batch.Records[batch.RecordCount];
  PendingLink* links = &batch.Links[batch.LinkCount];
  if (!Scan(line, line_no, is_comment_line, r, links)) return;
  // Ask for the table slots now: they arrive while the next lines are read and checked.
  r.Hash = Directory::HashOf(r.Call);
  directory_.PrefetchLookup(r.Hash);
  for (int k = 0; k < r.LinkCount; ++k) {
    if (!links[k].HasTarget) continue;
    links[k].Hash = Directory::HashOf(links[k].Target);
    directory_.PrefetchLookup(links[k].Hash);
  }
  r.FirstLink = static_cast<uint32_t>(batch.LinkCount);
  batch.LinkCount += r.LinkCount;
  if (++batch.RecordCount == kBatch || batch.LinkCount > kBatchLinks - kMaxLinks) Advance();
}

bool RecordParser::Scan(TextView line, int64_t line_no, bool is_comment_line, PendingRecord& r,
                        PendingLink* links) {
  Cursor c{line, TextView()};

  // Callsign.
  int P = Pos(c.Rest, ',');
  if (P < 2) {
    if (!is_comment_line) ReportError(run_, line_no, ErrorCode::CommaMissing);
    return false;
  }
  c.NextField(P);
  // The station is known by the first 9 characters of its callsign.
  const char* line_end = line.data() + line.size();
  if (!ReadCallsign(c.Field, line_end, r.Call)) {
    ReportError(run_, line_no, ErrorCode::InvalidCallsign, UpperCased(c.Field));
    return false;
  }
  if (HasPrevCall && r.Call == PrevCall) {
    ReportError(run_, line_no, ErrorCode::DoubleEntry, UpperCased(c.Field));
  }
  PrevCall = r.Call;
  HasPrevCall = true;
  r.EntryLine = line_no;
  r.StoredUpTo = PendingRecord::kNone;
  r.LinkCount = 0;

  // Locator, type and frequency each need their comma at the second position or later.
  auto next_checked_field = [&]() {
    int at = Pos(c.Rest, ',');
    if (at < 2) {
      ReportError(run_, line_no, ErrorCode::CommaMissing);
      return false;
    }
    c.NextField(at);
    return true;
  };

  if (!next_checked_field()) return true;
  if (c.Field.size() > kMaxLocatorLength) {
    ReportError(run_, line_no, ErrorCode::LocatorTooLong);
    return true;
  }
  r.Locator.Assign(c.Field);
  r.StoredUpTo = PendingRecord::kLocator;

  if (!next_checked_field()) return true;
  NumberReading type = ReadNumber(c.Field);
  if (!type.Ok) {
    ReportError(run_, line_no, ErrorCode::TypeValueError);
    return true;
  }
  if (type.Value > 4.0 || type.Value < 1.0) {
    ReportError(run_, line_no, ErrorCode::WrongTypeValue, c.Field);
    return true;
  }
  r.StationType = static_cast<uint8_t>(type.Value);
  r.StoredUpTo = PendingRecord::kType;

  if (!next_checked_field()) return true;
  r.Frequency = 0;
  if (!c.Field.empty()) {
    NumberReading frequency = ReadNumber(c.Field);
    if (!frequency.Ok || !TruncateToInt32(frequency.Value * 1000.0, r.Frequency)) {
      ReportError(run_, line_no, ErrorCode::FrequencyValueError);
      return true;
    }
  }
  r.StoredUpTo = PendingRecord::kFrequency;

  // Radius: its comma may stand anywhere, or be missing (then a later step fails).
  c.NextField(Pos(c.Rest, ','));
  r.Radius = 0;
  if (!c.Field.empty()) {
    NumberReading radius = ReadNumber(c.Field);
    int32_t whole = 0;
    if (!radius.Ok || !TruncateToInt32(radius.Value, whole)) {
      ReportError(run_, line_no, ErrorCode::RadiusValueError);
      return true;
    }
    r.Radius = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(whole)));
  }
  r.StoredUpTo = PendingRecord::kRadius;

  // Link list.
  TrimSpaces(c.Rest);
  if (c.Rest.empty() || c.Rest[0] != '(') {
    ReportError(run_, line_no, ErrorCode::OpenParenMissing);
    return true;
  }
  c.Rest = DropFront(c.Rest, 1);
  P = Pos(c.Rest, ')');
  if (P == 0) {
    ReportError(run_, line_no, ErrorCode::CloseParenMissing);
    return true;
  }
  c.NextField(P);

  // The list, trimmed as a whole, is read as if one "," were appended to it, so that every
  // element ends with a comma. The loop ends when no comma is left or the list begins with
  // one: a leading comma or two in a row end it, and what follows is ignored.
  TextView list = c.Field;
  bool appended_comma = true;
  auto next_comma = [&]() {
    int at = Pos(list, ',', line_end);
    if (at == 0 && appended_comma) at = static_cast<int>(list.size()) + 1;
    return at;
  };
  for (P = next_comma(); P > 1; P = next_comma()) {
    PendingLink& link = links[r.LinkCount++];
    TextView element = Copy(list, 1, P - 1);
    if (P > static_cast<int>(list.size())) appended_comma = false;
    list = DropFront(list, P);
    TrimSpaces(element);
    link.LinkType = ' ';
    if (!element.empty() && IsLinkTypeChar(element.back())) {  // marks are not letters
      link.LinkType = element.back();
      element.remove_suffix(1);
    }
    link.HasTarget = ReadCallsign(element, line_end, link.Target);
    if (!link.HasTarget) {
      ReportError(run_, line_no, ErrorCode::InvalidLinkCallsign, UpperCased(element));
      return true;  // the entry stays in the list without a target
    }
  }

  // Comment, after the first comma that follows the ")"; what stands before it is dropped.
  P = Pos(c.Rest, ',');
  if (P == 0) {
    ReportError(run_, line_no, ErrorCode::CommaMissing);
    return true;
  }
  TextView comment = DropFront(c.Rest, P);
  TrimSpaces(comment);
  if (comment.size() > kMaxCommentLength) {
    ReportError(run_, line_no, ErrorCode::CommentTooLong);
    return true;
  }
  r.Comment = directory_.StoreComment(comment);
  r.StoredUpTo = PendingRecord::kComment;
  return true;
}

void RecordParser::Enter(const PendingRecord& r, const PendingLink* links, StationId id) {
  Station& S = directory_.At(id);
  S.EntryLine = r.EntryLine;
  if (r.StoredUpTo >= PendingRecord::kLocator) S.Locator = r.Locator;
  if (r.StoredUpTo >= PendingRecord::kType) S.StationType = r.StationType;
  if (r.StoredUpTo >= PendingRecord::kFrequency) S.Frequency = r.Frequency;
  if (r.StoredUpTo >= PendingRecord::kRadius) S.Radius = r.Radius;
  // Links that an earlier record of the same callsign left in the list stay in front.
  LinkEntry* entries =
      r.LinkCount == 0 ? nullptr : &directory_.Link(directory_.AppendLinks(id, r.LinkCount));
  for (int i = 0; i < r.LinkCount; ++i) {
    const PendingLink& link = links[i];
    LinkEntry& entry = entries[i];
    entry.LinkType = link.LinkType;
    if (link.HasTarget) entry.Target = directory_.FindOrAddStation(link.Target, link.Hash);
  }
  if (r.StoredUpTo >= PendingRecord::kComment) S.Comment = r.Comment;
}

void RecordParser::EnterResolved() {
  Batch& batch = batches_[current_ ^ 1];
  for (int i = 0; i < batch.RecordCount; ++i) {
    const PendingRecord& r = batch.Records[i];
    Enter(r, &batch.Links[r.FirstLink], resolved_ids_[i]);
  }
  batch.RecordCount = 0;
  batch.LinkCount = 0;
}

void RecordParser::Advance() {
  EnterResolved();
  // The slots were asked for as each line was parsed; now ask for the stations, which are
  // used when the next batch is full.
  const Batch& batch = batches_[current_];
  for (int i = 0; i < batch.RecordCount; ++i) {
    resolved_ids_[i] = directory_.FindOrAddStation(batch.Records[i].Call, batch.Records[i].Hash);
    Prefetch(&directory_.At(resolved_ids_[i]));
  }
  current_ ^= 1;
}

void RecordParser::Flush() {
  Advance();
  EnterResolved();
}

}  // namespace zorcheck
