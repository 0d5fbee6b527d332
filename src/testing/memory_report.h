// An error list kept in memory, for tests, fuzzers and benchmarks: a run state whose error
// file is an Output over a StringSink.
#ifndef ZORCHECK_TESTING_MEMORY_REPORT_H_
#define ZORCHECK_TESTING_MEMORY_REPORT_H_

#include <memory>
#include <string>

#include "common/output.h"
#include "common/run_state.h"
#include "common/string_sink.h"

namespace zorcheck {

struct MemoryReport {
  MemoryReport() : out(std::make_unique<Output>(&sink)) { run.ErrorFile = out.get(); }

  // Everything written to the error file so far.
  const std::string& Text() {
    out->Flush();
    return sink.text;
  }

  StringSink sink;
  std::unique_ptr<Output> out;  // on the heap: its buffer is large
  RunState run;
};

}  // namespace zorcheck

#endif  // ZORCHECK_TESTING_MEMORY_REPORT_H_
