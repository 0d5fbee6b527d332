#include "parse/record_parser.h"

#include <cmath>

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

// value truncated toward zero, if it fits a 32-bit signed number.
bool TruncateToInt32(double value, int32_t& out) {
  double t = std::trunc(value);
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return false;
  out = static_cast<int32_t>(t);
  return true;
}

}  // namespace

void RecordParser::ParseRecord(TextView line) {
  Cursor c{line, TextView()};

  // Callsign.
  int P = Pos(c.Rest, ',');
  if (P < 2) {
    if (!run_.IsCommentLine) ReportError(run_, ErrorCode::CommaMissing);
    return;
  }
  c.NextField(P);
  ShortText<kMaxTextLength> call(c.Field);
  UpperCase(call);
  if (IsBadCallsign(call)) {
    ReportError(run_, ErrorCode::InvalidCallsign, call);
    return;
  }
  StationId id = directory_.FindOrAddStation(call);
  Station* S = &directory_.At(id);
  if (HasPrevCall && S->Call == PrevCall) ReportError(run_, ErrorCode::DoubleEntry, call);
  PrevCall = S->Call;
  HasPrevCall = true;
  S->EntryLine = run_.LineNo;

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

  if (!next_checked_field()) return;
  if (c.Field.size() > kMaxLocatorLength) {
    ReportError(run_, ErrorCode::LocatorTooLong);
    return;
  }
  S->Locator = c.Field;

  if (!next_checked_field()) return;
  NumberReading type = ReadNumber(c.Field);
  if (!type.Ok) {
    ReportError(run_, ErrorCode::TypeValueError);
    return;
  }
  if (type.Value > 4.0 || type.Value < 1.0) {
    ReportError(run_, ErrorCode::WrongTypeValue, c.Field);
    return;
  }
  S->StationType = static_cast<uint8_t>(type.Value);

  if (!next_checked_field()) return;
  if (c.Field.empty()) {
    S->Frequency = 0;
  } else {
    NumberReading frequency = ReadNumber(c.Field);
    int32_t stored = 0;
    if (!frequency.Ok || !TruncateToInt32(frequency.Value * 1000.0, stored)) {
      ReportError(run_, ErrorCode::FrequencyValueError);
      return;
    }
    S->Frequency = stored;
  }

  // Radius: its comma may stand anywhere, or be missing (then a later step fails).
  c.NextField(Pos(c.Rest, ','));
  if (c.Field.empty()) {
    S->Radius = 0;
  } else {
    NumberReading radius = ReadNumber(c.Field);
    int32_t whole = 0;
    if (!radius.Ok || !TruncateToInt32(radius.Value, whole)) {
      ReportError(run_, ErrorCode::RadiusValueError);
      return;
    }
    S->Radius = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(whole)));
  }

  // Link list.
  TrimSpaces(c.Rest);
  if (c.Rest.empty() || c.Rest[0] != '(') {
    ReportError(run_, ErrorCode::OpenParenMissing);
    return;
  }
  c.Rest = DropFront(c.Rest, 1);
  P = Pos(c.Rest, ')');
  if (P == 0) {
    ReportError(run_, ErrorCode::CloseParenMissing);
    return;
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
    LinkId link = directory_.AppendLink(id);
    TextView element = Copy(list, 1, P - 1);
    if (P > static_cast<int>(list.size())) appended_comma = false;
    list = DropFront(list, P);
    TrimSpaces(element);
    ShortText<kMaxTextLength> item(element);
    UpperCase(item);
    if (!item.Empty() && IsLinkTypeChar(item.At(item.Length()))) {
      directory_.Link(link).LinkType = item.At(item.Length());
      item.Truncate(item.Length() - 1);
    }
    if (IsBadCallsign(item)) {
      ReportError(run_, ErrorCode::InvalidLinkCallsign, item);
      return;
    }
    StationId target = directory_.FindOrAddStation(item);
    directory_.Link(link).Target = target;
  }

  // Comment, after the first comma that follows the ")"; what stands before it is dropped.
  P = Pos(c.Rest, ',');
  if (P == 0) {
    ReportError(run_, ErrorCode::CommaMissing);
    return;
  }
  TextView comment = DropFront(c.Rest, P);
  TrimSpaces(comment);
  if (comment.size() > kMaxCommentLength) {
    ReportError(run_, ErrorCode::CommentTooLong);
    return;
  }
  directory_.SetComment(directory_.At(id), comment);
}

}  // namespace zorcheck
