// The screen: lines ending in CR LF, and the line counter, each value followed by a CR alone
// so that on a console it overwrites the one before.
//
// Text is buffered. To a terminal it is flushed at every line end and, while the counter
// runs, whenever 50 ms have passed; elsewhere when the buffer fills. Every counter value is
// written either way.
#ifndef ZORCHECK_PLATFORM_SCREEN_H_
#define ZORCHECK_PLATFORM_SCREEN_H_

#include <cstdint>
#include <initializer_list>

#include "common/output.h"
#include "common/short_text.h"

namespace zorcheck {

class Screen {
 public:
  using Clock = int64_t (*)();  // milliseconds from any fixed start

  // sink is borrowed. clock is read only when terminal is true.
  Screen(ByteSink* sink, bool terminal, Clock clock);

  void Put(TextView s) { out_.Put(s); }
  void PutNumber(int64_t n) { out_.PutNumber(n); }
  void EndLine();
  void PutCounter(int64_t n);
  void Flush() { out_.Flush(); }
  // A message that ends the run or stands alone: its parts, CR LF, and everything flushed.
  void PutMessage(std::initializer_list<TextView> parts) {
    for (TextView part : parts) Put(part);
    EndLine();
    Flush();
  }

 private:
  static constexpr int64_t kTerminalFlushMs = 50;

  Output out_;
  bool terminal_;
  Clock clock_;
  int64_t last_flush_ms_ = 0;
  // The counter's last value and its digits, so that the next value is one increment.
  int64_t counter_ = -1;
  int counter_length_ = 0;
  char counter_digits_[kMaxNumberLength];
};

}  // namespace zorcheck

#endif  // ZORCHECK_PLATFORM_SCREEN_H_
