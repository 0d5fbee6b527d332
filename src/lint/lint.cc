#include "lint/lint.h"

#include <algorithm>
#include <initializer_list>
#include <unordered_map>

#include "netmap/locator.h"
#include "netmap/text.h"

namespace zorcheck {
namespace {

// Whether every byte of text is a printable ASCII character (32 to 126): most lines are, and
// need no closer look. Without branches, so that the compiler may look at many at a time.
bool IsPrintableAscii(TextView text) {
  unsigned outside = 0;
  for (char c : text) outside |= static_cast<unsigned char>(c) - 32u >= 95u;
  return outside == 0;
}

bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u < 32 && c != '\t') || u == 127;
}

// Whether text holds a valid UTF-8 sequence of several bytes: a run of bytes above 127 that is
// valid UTF-8 on its own.
bool HoldsMultibyteUtf8(TextView text) {
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 128) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && static_cast<unsigned char>(text[end]) >= 128) ++end;
    if (IsValidUtf8(text.substr(i, end - i), false)) return true;
    i = end;
  }
  return false;
}

// A number as text, in a buffer of the caller's.
struct Number {
  explicit Number(int64_t n) : length(FormatNumber(n, digits)) {}
  TextView View() const { return TextView(digits, length); }
  char digits[kMaxNumberLength];
  int length;
};

TextView Quoted(char mark, char (&room)[3]) {
  room[0] = '\'';
  room[1] = mark;
  room[2] = '\'';
  return TextView(room, 3);
}

void PutDiagnostic(Output& out, TextView name, int64_t line, bool error, TextView text) {
  out.Put(name);
  out.PutChar(':');
  out.PutNumber(line);
  out.Put(error ? ": error: " : ": warning: ");
  out.Put(text);
  out.PutChar('\n');
}

// How many stations that link to one without a record are named; the rest are counted.
constexpr size_t kLinkersNamed = 3;

// The cross-check's diagnostics: their texts one after the other in one buffer.
struct LinkError {
  int64_t line;
  size_t order;  // among the faults, which keeps the error file's order on one line
  size_t begin, end;
};

// The line of the record of station from that wrote its index-th link: its only record, or,
// where it has several, the last whose links began at or before that link. A station's
// further records, in line order, began their links ever further on.
int64_t LineOfLink(const MissingLink& m, const std::vector<LintLog::Repeat>& repeats,
                   const std::unordered_map<StationId, std::vector<size_t>>& repeats_of) {
  auto it = repeats_of.find(m.from);
  if (it == repeats_of.end()) return m.from_line;
  const std::vector<size_t>& of = it->second;
  auto after = std::upper_bound(of.begin(), of.end(), m.index, [&](uint32_t index, size_t r) {
    return index < repeats[r].links_before;
  });
  if (after == of.begin()) return repeats[of.front()].earlier_line;  // the first record
  return repeats[*(after - 1)].line;
}

// The cross-check's faults as diagnostics, into errors in line order and their texts into
// text: a wrong link type with both marks, a station without a record on the line of the
// first record that links to it, with the stations that do.
void LinkErrors(const LintLinkFaults& link, const ReportedFaults& reported, const LintLog& log,
                std::vector<LinkError>& errors, std::string& text) {
  std::unordered_map<StationId, std::vector<size_t>> repeats_of;
  const std::vector<LintLog::Repeat>& repeats = log.Repeats();
  if (!link.missing.empty()) {
    for (size_t r = 0; r < repeats.size(); ++r) repeats_of[repeats[r].station].push_back(r);
  }
  struct Linker {
    StationId target;
    int64_t line;
    StationId from;
    const Callsign* call;
  };
  std::vector<Linker> linkers;
  linkers.reserve(link.missing.size());
  for (const MissingLink& m : link.missing) {
    linkers.push_back({m.target, LineOfLink(m, repeats, repeats_of), m.from, &m.from_call});
  }
  // Each station once, at its first link, then in line order.
  std::sort(linkers.begin(), linkers.end(), [](const Linker& a, const Linker& b) {
    if (a.target != b.target) return a.target < b.target;
    if (a.from != b.from) return a.from < b.from;
    return a.line < b.line;
  });
  linkers.erase(std::unique(linkers.begin(), linkers.end(),
                            [](const Linker& a, const Linker& b) {
                              return a.target == b.target && a.from == b.from;
                            }),
                linkers.end());
  std::sort(linkers.begin(), linkers.end(), [](const Linker& a, const Linker& b) {
    if (a.target != b.target) return a.target < b.target;
    if (a.line != b.line) return a.line < b.line;
    return a.from < b.from;
  });

  errors.reserve(link.faults->size());
  for (size_t n = 0; n < link.faults->size(); ++n) {
    const LinkFault& fault = (*link.faults)[n];
    const ReportedFault e = reported[n];
    LinkError error{e.line, n, text.size(), 0};
    text.append(e.message);
    if (fault.code == ErrorCode::WrongLinkType) {
      char here[3], there[3];
      text.append(" (marks: ").append(Quoted(fault.mark, here));
      text.append(" here, ").append(Quoted(fault.answer_mark, there));
      text.append(" in the answer)");
    } else if (fault.code == ErrorCode::NoEntry) {
      auto first =
          std::lower_bound(linkers.begin(), linkers.end(), fault.station,
                           [](const Linker& l, StationId station) { return l.target < station; });
      auto last = first;
      while (last != linkers.end() && last->target == fault.station) ++last;
      if (first != last) {
        error.line = first->line;
        text.append(" (linked from ");
        const size_t count = static_cast<size_t>(last - first);
        for (size_t i = 0; i < std::min(count, kLinkersNamed); ++i) {
          if (i > 0) text.append(", ");
          text.append(first[i].call->View());
        }
        if (count > kLinkersNamed) {
          text.append(" and ").append(Number(count - kLinkersNamed).View()).append(" more");
        }
        text.append(")");
      }
    }
    error.end = text.size();
    errors.push_back(error);
  }
  std::sort(errors.begin(), errors.end(), [](const LinkError& a, const LinkError& b) {
    return a.line != b.line ? a.line < b.line : a.order < b.order;
  });
}

}  // namespace

void LintLog::Texts::Add(int64_t line, std::initializer_list<TextView> parts) {
  for (TextView part : parts) text_.append(part);
  ends_.push_back({line, text_.size()});
}

void LintLog::Texts::Append(const Texts& later) {
  const size_t base = text_.size();
  text_.append(later.text_);
  for (const End& e : later.ends_) ends_.push_back({e.line, base + e.end});
}

TextView LintLog::Texts::Text(size_t i) const {
  const size_t begin = i == 0 ? 0 : ends_[i - 1].end;
  return TextView(text_).substr(begin, ends_[i].end - begin);
}

void LintLog::AddLine(int64_t line_no, TextView read, bool cut) {
  if (cut) byte_warnings_.Add(line_no, {"line longer than 255 characters: the rest is not read"});
  if (IsPrintableAscii(read)) return;
  if (line_no == 1 && read.starts_with("\xEF\xBB\xBF")) byte_order_mark_ = true;
  if (first_control_line_ == 0) {
    auto control = std::find_if(read.begin(), read.end(), IsControl);
    if (control != read.end()) {
      first_control_line_ = line_no;
      first_control_ = *control;
    }
  }
  if (first_not_utf8_line_ == 0 && !IsValidUtf8(read, cut)) first_not_utf8_line_ = line_no;
  if (!multibyte_utf8_) multibyte_utf8_ = HoldsMultibyteUtf8(read);
}

void LintLog::Scanned(const PendingRecord& record, const PendingLink* links, TextView dropped) {
  const int64_t line = record.EntryLine;
  const TextView locator = record.Fields.Locator;
  // An empty field is no locator at all, written so on purpose.
  if (!locator.empty() && !DecodeLocator(locator)) {
    record_warnings_.Add(
        line, {"locator '", locator, "' is not a Maidenhead locator: the station is not placed"});
  }
  if (!dropped.empty()) {
    record_warnings_.Add(
        line, {"'", dropped, "' after ')' is dropped: the comment begins after the next ','"});
  }
  bool to_itself = false;
  for (int i = 0; i < record.link_count; ++i) {
    const Callsign& target = links[i].Target;
    if (!links[i].has_target) continue;
    to_itself = to_itself || target == record.Call;
    int earlier = 0;  // the same station before it in the list
    for (int j = 0; j < i && earlier < 2; ++j)
      earlier += links[j].has_target && links[j].Target == target;
    if (earlier == 1) {
      record_warnings_.Add(line, {target.View(), " is listed more than once in the link list"});
    }
  }
  if (to_itself) record_warnings_.Add(line, {record.Call.View(), " links to itself"});
}

void LintLog::Repeated(const PendingRecord& record, StationId station, int64_t earlier_line,
                       uint32_t links_before) {
  repeats_.push_back({record.EntryLine, earlier_line, station, links_before, record.Call});
}

void LintLog::Append(const LintLog& later) {
  byte_warnings_.Append(later.byte_warnings_);
  record_warnings_.Append(later.record_warnings_);
  repeats_.insert(repeats_.end(), later.repeats_.begin(), later.repeats_.end());
  byte_order_mark_ = byte_order_mark_ || later.byte_order_mark_;
  if (first_control_line_ == 0) {
    first_control_line_ = later.first_control_line_;
    first_control_ = later.first_control_;
  }
  if (first_not_utf8_line_ == 0) first_not_utf8_line_ = later.first_not_utf8_line_;
  multibyte_utf8_ = multibyte_utf8_ || later.multibyte_utf8_;
}

int64_t WriteLint(Output& out, TextView name, const LintLog& log, const ReportedFaults& reported,
                  bool has_records, const LintLinkFaults* link) {
  std::vector<LinkError> link_errors;
  std::string link_text;
  if (link != nullptr) LinkErrors(*link, reported, log, link_errors, link_text);
  // The first pass's errors, where the list holds no cross-check's.
  const size_t errors = link != nullptr ? 0 : reported.Size();

  // The warnings about the whole file, at most one of each, in the order they stand on a line.
  struct FileWarning {
    int64_t line;
    std::string text;
  };
  std::vector<FileWarning> file_warnings;
  if (log.ByteOrderMark()) {
    file_warnings.push_back({1, "byte-order mark at the start: save the file without it"});
  }
  if (log.FirstControlLine() != 0) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto c = static_cast<unsigned char>(log.FirstControl());
    const char code[] = {'0', 'x', kHex[c >> 4], kHex[c & 15]};
    file_warnings.push_back({log.FirstControlLine(), "control character " + std::string(code, 4) +
                                                         ": the file may not be text"});
  }
  if (log.FirstNotUtf8Line() != 0) {
    file_warnings.push_back(
        {log.FirstNotUtf8Line(),
         "bytes that are not UTF-8 in a UTF-8 file: the whole file is read as code page 437"});
  }
  std::stable_sort(file_warnings.begin(), file_warnings.end(),
                   [](const FileWarning& a, const FileWarning& b) { return a.line < b.line; });

  const LintLog::Texts& byte_warnings = log.ByteWarnings();
  const LintLog::Texts& record_warnings = log.RecordWarnings();
  const std::vector<LintLog::Repeat>& repeats = log.Repeats();
  size_t e = 0, l = 0, f = 0, b = 0, w = 0, r = 0;
  bool no_records = !has_records;
  int64_t warnings = 0;
  auto warn = [&](int64_t line, TextView text) {
    PutDiagnostic(out, name, line, false, text);
    ++warnings;
  };
  for (;;) {
    int64_t line = INT64_MAX;
    if (e < errors) line = std::min(line, reported[e].line);
    if (l < link_errors.size()) line = std::min(line, link_errors[l].line);
    if (f < file_warnings.size()) line = std::min(line, file_warnings[f].line);
    if (b < byte_warnings.Size()) line = std::min(line, byte_warnings.Line(b));
    if (w < record_warnings.Size()) line = std::min(line, record_warnings.Line(w));
    if (r < repeats.size()) line = std::min(line, repeats[r].line);
    if (no_records) line = std::min<int64_t>(line, 1);
    if (line == INT64_MAX) break;

    bool has_error = false;
    for (; e < errors && reported[e].line == line; ++e, has_error = true) {
      PutDiagnostic(out, name, line, true, reported[e].message);
    }
    for (; l < link_errors.size() && link_errors[l].line == line; ++l, has_error = true) {
      const LinkError& error = link_errors[l];
      PutDiagnostic(out, name, line, true,
                    TextView(link_text).substr(error.begin, error.end - error.begin));
    }
    for (; f < file_warnings.size() && file_warnings[f].line == line; ++f) {
      warn(line, file_warnings[f].text);
    }
    for (; b < byte_warnings.Size() && byte_warnings.Line(b) == line; ++b) {
      warn(line, byte_warnings.Text(b));
    }
    for (; w < record_warnings.Size() && record_warnings.Line(w) == line; ++w) {
      if (!has_error) warn(line, record_warnings.Text(w));
    }
    for (; r < repeats.size() && repeats[r].line == line; ++r) {
      if (has_error) continue;  // just after the one before: a double entry
      warn(line, std::string(repeats[r].call.View()) + ": recorded before, at line " +
                     std::string(Number(repeats[r].earlier_line).View()) +
                     " (its fields are replaced, its links added)");
    }
    if (no_records && line == 1) {
      warn(line, "no station record in the file");
      no_records = false;
    }
  }
  return warnings;
}

}  // namespace zorcheck
