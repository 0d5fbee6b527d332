// Checks shared by the fuzz targets: what every error file must look like.
#ifndef ZORCHECK_FUZZ_FUZZ_SUPPORT_H_
#define ZORCHECK_FUZZ_FUZZ_SUPPORT_H_

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace zorcheck {

[[noreturn]] inline void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "invariant broken: %s\n%.*s\n", what, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

inline bool StartsWith(std::string_view s, std::string_view p) {
  return s.substr(0, p.size()) == p;
}
inline bool EndsWith(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// An error line: the line number right-aligned in four characters (wider ones take their
// room), ": ", then a message of the catalogue.
inline void CheckErrorLine(std::string_view line) {
  size_t blanks = 0;
  while (blanks < line.size() && line[blanks] == ' ') ++blanks;
  size_t digits = 0;
  while (blanks + digits < line.size() && line[blanks + digits] >= '0' &&
         line[blanks + digits] <= '9') {
    ++digits;
  }
  if (digits == 0 || (blanks > 0 && blanks + digits != 4)) Fail("line number field", line);
  if (digits > 1 && line[blanks] == '0') Fail("leading zero", line);
  std::string_view message = line.substr(blanks + digits);
  if (!StartsWith(message, ": ")) Fail("no \": \" after the number", line);
  message.remove_prefix(2);
  static const char* const kFixed[] = {
      "',' missing",        "Locator too long", "Type value error", "Frequency value error",
      "Radius value error", "'(' missing",      "')' missing",      "Comment too long"};
  for (const char* fixed : kFixed) {
    if (message == fixed) return;
  }
  static const char* const kPrefixed[] = {"Invalid callsign ", "Wrong type value ",
                                          "Invalid Linklist callsign "};
  for (const char* prefix : kPrefixed) {
    if (StartsWith(message, prefix)) return;
  }
  if (EndsWith(message, ": no entry") || EndsWith(message, ": double entry")) return;
  if (message.find(": not in ") != std::string_view::npos && EndsWith(message, "'s linklist")) {
    return;
  }
  if (message.find(": wrong linktyp to ") != std::string_view::npos) return;
  Fail("message outside the catalogue", line);
}

// A whole error file: one header, an empty line, then error lines, all ending in CR LF.
// Returns the number of error lines.
inline long CheckErrorFile(std::string_view file, std::string_view input_name) {
  std::string general = "General error list for " + std::string(input_name) + "\r\n\r\n";
  std::string linklist = "Linklist error list for " + std::string(input_name) + "\r\n\r\n";
  if (StartsWith(file, general)) {
    file.remove_prefix(general.size());
  } else if (StartsWith(file, linklist)) {
    file.remove_prefix(linklist.size());
  } else {
    Fail("header", file);
  }
  long lines = 0;
  while (!file.empty()) {
    size_t end = file.find("\r\n");
    if (end == std::string_view::npos) Fail("error line without CR LF", file);
    std::string_view line = file.substr(0, end);
    if (line.find('\r') != std::string_view::npos) Fail("CR inside an error line", line);
    CheckErrorLine(line);
    ++lines;
    file.remove_prefix(end + 2);
  }
  return lines;
}

}  // namespace zorcheck

#endif  // ZORCHECK_FUZZ_FUZZ_SUPPORT_H_
