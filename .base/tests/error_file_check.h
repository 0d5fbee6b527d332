// What every error file must look like: one header, an empty line, then error lines made of
// the line number right-aligned in four characters (wider ones take their room), ": " and a
// message of the catalogue, all ending in CR LF. Shared by the soak test and the fuzzers.
#ifndef ZORCHECK_TESTS_ERROR_FILE_CHECK_H_
#define ZORCHECK_TESTS_ERROR_FILE_CHECK_H_

#include <string>
#include <string_view>

namespace zorcheck {

inline bool StartsWith(std::string_view s, std::string_view p) {
  return s.substr(0, p.size()) == p;
}
inline bool EndsWith(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// Empty if line is a well-formed error line, otherwise what is wrong with it.
inline std::string ErrorLineProblem(std::string_view line) {
  size_t blanks = 0;
  while (blanks < line.size() && line[blanks] == ' ') ++blanks;
  size_t digits = 0;
  while (blanks + digits < line.size() && line[blanks + digits] >= '0' &&
         line[blanks + digits] <= '9') {
    ++digits;
  }
  if (digits == 0 || (blanks > 0 && blanks + digits != 4)) return "line number field";
  if (digits > 1 && line[blanks] == '0') return "leading zero";
  std::string_view message = line.substr(blanks + digits);
  if (!StartsWith(message, ": ")) return "no \": \" after the number";
  message.remove_prefix(2);
  static const char* const kFixed[] = {
      "',' missing",        "Locator too long", "Type value error", "Frequency value error",
      "Radius value error", "'(' missing",      "')' missing",      "Comment too long"};
  for (const char* fixed : kFixed) {
    if (message == fixed) return "";
  }
  static const char* const kPrefixed[] = {"Invalid callsign ", "Wrong type value ",
                                          "Invalid Linklist callsign "};
  for (const char* prefix : kPrefixed) {
    if (StartsWith(message, prefix)) return "";
  }
  if (EndsWith(message, ": no entry") || EndsWith(message, ": double entry")) return "";
  if (message.find(": not in ") != std::string_view::npos && EndsWith(message, "'s linklist")) {
    return "";
  }
  if (message.find(": wrong linktyp to ") != std::string_view::npos) return "";
  return "message outside the catalogue";
}

// Empty if file is a well-formed error file for input_name; lines gets its error lines.
inline std::string ErrorFileProblem(std::string_view file, std::string_view input_name,
                                    long& lines) {
  std::string general = "General error list for " + std::string(input_name) + "\r\n\r\n";
  std::string linklist = "Linklist error list for " + std::string(input_name) + "\r\n\r\n";
  if (StartsWith(file, general)) {
    file.remove_prefix(general.size());
  } else if (StartsWith(file, linklist)) {
    file.remove_prefix(linklist.size());
  } else {
    return "header";
  }
  lines = 0;
  while (!file.empty()) {
    size_t end = file.find("\r\n");
    if (end == std::string_view::npos) return "error line without CR LF";
    std::string_view line = file.substr(0, end);
    if (line.find('\r') != std::string_view::npos) return "CR inside an error line";
    std::string problem = ErrorLineProblem(line);
    if (!problem.empty()) return problem + ": " + std::string(line);
    ++lines;
    file.remove_prefix(end + 2);
  }
  return "";
}

}  // namespace zorcheck

#endif  // ZORCHECK_TESTS_ERROR_FILE_CHECK_H_
