#include "parse/record_parser.h"

#include <cmath>

#include "common/prefetch.h"
#include "parse/field_checks.h"
#include "report/report.h"

namespace zorcheck {
namespace {

constexpr int kMaxLocatorLength = 6;
// Every element but the last needs a character and its comma: a line has room for fewer.
constexpr int kMaxLinks = kMaxTextLength / 2 + 1;
constexpr int kBatch = 32;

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

// The callsign a field names: upper-cased, its first 9 characters. bad tells whether the whole
// field, upper-cased, holds a character outside CallsignChars.
Callsign ReadCallsign(TextView field, bool& bad) {
  char upper[9];
  for (size_t i = 0; i < field.size(); ++i) {
    char c = kUpperCallsignChar[static_cast<uint8_t>(field[i])];
    if (c == 0) {  // one bad character decides
      bad = true;
      return Callsign();
    }
    if (i < 9) upper[i] = c;
  }
  bad = false;
  return Callsign(TextView(upper, field.size() < 9 ? field.size() : 9));
}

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

struct RecordParser::PendingRecord {
  // The fields a line stores, in order; a line stores those before its fault.
  enum Stored { kNone, kLocator, kType, kFrequency, kRadius, kComment };

  struct Link {
    Directory::Key Target;
    char LinkType;
    bool HasTarget;  // false for an invalid callsign, which ends the list
  };

  int64_t EntryLine;
  Directory::Key Call;
  Stored StoredUpTo;
  ShortText<6> Locator;
  uint8_t StationType;
  int32_t Frequency;
  int16_t Radius;
  ShortText<kMaxCommentLength> Comment;
  int LinkCount;
  Link Links[kMaxLinks];
};

RecordParser::RecordParser(RunState& run, Directory& directory)
    : run_(run),
      directory_(directory),
      pending_(new PendingRecord[2 * kBatch]),
      resolved_ids_(new StationId[kBatch]) {}

RecordParser::~RecordParser() = default;

void RecordParser::ParseRecord(TextView line) {
  PendingRecord& r = pending_[current_ * kBatch + pending_count_];
  if (!Scan(line, r)) return;
  // Ask for the table slots now: they arrive while the next lines are read and checked.
  directory_.PrefetchLookup(r.Call);
  for (int k = 0; k < r.LinkCount; ++k) {
    if (r.Links[k].HasTarget) directory_.PrefetchLookup(r.Links[k].Target);
  }
  if (++pending_count_ == kBatch) Advance();
}

bool RecordParser::Scan(TextView line, PendingRecord& r) {
  Cursor c{line, TextView()};

  // Callsign.
  int P = Pos(c.Rest, ',');
  if (P < 2) {
    if (!run_.IsCommentLine) ReportError(run_, ErrorCode::CommaMissing);
    return false;
  }
  c.NextField(P);
  bool bad;
  Callsign call = ReadCallsign(c.Field, bad);  // the station is known by its first 9 characters
  if (bad) {
    ReportError(run_, ErrorCode::InvalidCallsign, UpperCased(c.Field));
    return false;
  }
  r.Call = Directory::MakeKey(call);
  if (HasPrevCall && call == PrevCall) {
    ReportError(run_, ErrorCode::DoubleEntry, UpperCased(c.Field));
  }
  PrevCall = r.Call.Call;
  HasPrevCall = true;
  r.EntryLine = run_.LineNo;
  r.StoredUpTo = PendingRecord::kNone;
  r.LinkCount = 0;

  // Locator, type and frequency each need their comma at the second position or later.
  auto next_checked_field = [&]() {
    int at = Pos(c.Rest, ',');
    if (at < 2) {
      ReportError(run_, ErrorCode::CommaMissing);
      return false;
    }
    c.NextField(at);
    return true;
  };

  if (!next_checked_field()) return true;
  if (c.Field.size() > kMaxLocatorLength) {
    ReportError(run_, ErrorCode::LocatorTooLong);
    return true;
  }
  r.Locator.Assign(c.Field);
  r.StoredUpTo = PendingRecord::kLocator;

  if (!next_checked_field()) return true;
  NumberReading type = ReadNumber(c.Field);
  if (!type.Ok) {
    ReportError(run_, ErrorCode::TypeValueError);
    return true;
  }
  if (type.Value > 4.0 || type.Value < 1.0) {
    ReportError(run_, ErrorCode::WrongTypeValue, c.Field);
    return true;
  }
  r.StationType = static_cast<uint8_t>(type.Value);
  r.StoredUpTo = PendingRecord::kType;

  if (!next_checked_field()) return true;
  r.Frequency = 0;
  if (!c.Field.empty()) {
    NumberReading frequency = ReadNumber(c.Field);
    if (!frequency.Ok || !TruncateToInt32(frequency.Value * 1000.0, r.Frequency)) {
      ReportError(run_, ErrorCode::FrequencyValueError);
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
      ReportError(run_, ErrorCode::RadiusValueError);
      return true;
    }
    r.Radius = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(whole)));
  }
  r.StoredUpTo = PendingRecord::kRadius;

  // Link list.
  TrimSpaces(c.Rest);
  if (c.Rest.empty() || c.Rest[0] != '(') {
    ReportError(run_, ErrorCode::OpenParenMissing);
    return true;
  }
  c.Rest = DropFront(c.Rest, 1);
  P = Pos(c.Rest, ')');
  if (P == 0) {
    ReportError(run_, ErrorCode::CloseParenMissing);
    return true;
  }
  c.NextField(P);

  // The list, trimmed as a whole, is read as if one "," were appended to it, so that every
  // element ends with a comma. The loop ends when no comma is left or the list begins with
  // one: a leading comma or two in a row end it, and what follows is ignored.
  TextView list = c.Field;
  bool appended_comma = true;
  auto next_comma = [&]() {
    int at = Pos(list, ',');
    if (at == 0 && appended_comma) at = static_cast<int>(list.size()) + 1;
    return at;
  };
  for (P = next_comma(); P > 1; P = next_comma()) {
    PendingRecord::Link& link = r.Links[r.LinkCount++];
    TextView element = Copy(list, 1, P - 1);
    if (P > static_cast<int>(list.size())) appended_comma = false;
    list = DropFront(list, P);
    TrimSpaces(element);
    link.LinkType = ' ';
    if (!element.empty() && IsLinkTypeChar(element.back())) {  // marks are not letters
      link.LinkType = element.back();
      element.remove_suffix(1);
    }
    Callsign target = ReadCallsign(element, bad);
    link.HasTarget = !bad;
    if (bad) {
      ReportError(run_, ErrorCode::InvalidLinkCallsign, UpperCased(element));
      return true;  // the entry stays in the list without a target
    }
    link.Target = Directory::MakeKey(target);
  }

  // Comment, after the first comma that follows the ")"; what stands before it is dropped.
  P = Pos(c.Rest, ',');
  if (P == 0) {
    ReportError(run_, ErrorCode::CommaMissing);
    return true;
  }
  TextView comment = DropFront(c.Rest, P);
  TrimSpaces(comment);
  if (comment.size() > kMaxCommentLength) {
    ReportError(run_, ErrorCode::CommentTooLong);
    return true;
  }
  r.Comment.Assign(comment);
  r.StoredUpTo = PendingRecord::kComment;
  return true;
}

void RecordParser::Enter(const PendingRecord& r, StationId id) {
  Station& S = directory_.At(id);
  S.EntryLine = r.EntryLine;
  if (r.StoredUpTo >= PendingRecord::kLocator) S.Locator = r.Locator;
  if (r.StoredUpTo >= PendingRecord::kType) S.StationType = r.StationType;
  if (r.StoredUpTo >= PendingRecord::kFrequency) S.Frequency = r.Frequency;
  if (r.StoredUpTo >= PendingRecord::kRadius) S.Radius = r.Radius;
  // Links that an earlier record of the same callsign left in the list stay in front.
  for (int i = 0; i < r.LinkCount; ++i) {
    const PendingRecord::Link& link = r.Links[i];
    LinkEntry& entry = directory_.Link(directory_.AppendLink(id));
    entry.LinkType = link.LinkType;
    if (link.HasTarget) entry.Target = directory_.FindOrAddStation(link.Target);
  }
  if (r.StoredUpTo >= PendingRecord::kComment) directory_.SetComment(S, r.Comment);
}

void RecordParser::EnterResolved() {
  const PendingRecord* batch = &pending_[(current_ ^ 1) * kBatch];
  for (int i = 0; i < resolved_count_; ++i) Enter(batch[i], resolved_ids_[i]);
  resolved_count_ = 0;
}

void RecordParser::Advance() {
  EnterResolved();
  // The slots were asked for as each line was parsed; now ask for the stations, which are
  // used when the next batch is full.
  const PendingRecord* batch = &pending_[current_ * kBatch];
  for (int i = 0; i < pending_count_; ++i) {
    resolved_ids_[i] = directory_.FindOrAddStation(batch[i].Call);
    Prefetch(&directory_.At(resolved_ids_[i]));
  }
  resolved_count_ = pending_count_;
  pending_count_ = 0;
  current_ ^= 1;
}

void RecordParser::Flush() {
  Advance();
  EnterResolved();
}

}  // namespace zorcheck
