// Checks shared by the fuzz targets: a broken invariant aborts, which the fuzzer reports.
#ifndef ZORCHECK_FUZZ_FUZZ_SUPPORT_H_
#define ZORCHECK_FUZZ_FUZZ_SUPPORT_H_

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "error_file_check.h"

namespace zorcheck {

[[noreturn]] inline void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "invariant broken: %s\n%.*s\n", what, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

// A whole error file; returns the number of its error lines.
inline long CheckErrorFile(std::string_view file, std::string_view input_name) {
  long lines = 0;
  std::string problem = ErrorFileProblem(file, input_name, lines);
  if (!problem.empty()) Fail(problem.c_str(), file);
  return lines;
}

}  // namespace zorcheck

#endif  // ZORCHECK_FUZZ_FUZZ_SUPPORT_H_
