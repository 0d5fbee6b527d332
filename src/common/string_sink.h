// A ByteSink that keeps what it is given in a string: text gathered before it is written on.
#ifndef ZORCHECK_COMMON_STRING_SINK_H_
#define ZORCHECK_COMMON_STRING_SINK_H_

#include <string>

#include "common/output.h"

namespace zorcheck {

class StringSink : public ByteSink {
 public:
  void Write(const char* data, size_t size) override { text.append(data, size); }
  std::string text;
};

}  // namespace zorcheck

#endif  // ZORCHECK_COMMON_STRING_SINK_H_
