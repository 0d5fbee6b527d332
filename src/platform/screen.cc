/*
 * Sends text and a running counter through one buffered Output; with a terminal, the clock decides
 * when counter values are flushed.
 */
#include "platform/screen.h"

#include <cstring>

namespace zorcheck {

Screen::Screen(ByteSink* sink, bool terminal, Clock clock)
    : out_(sink), terminal_(terminal), clock_(clock) {
  if (terminal_) last_flush_ms_ = clock_();
}

void Screen::EndLine() {
  out_.PutLineEnd();
  if (terminal_) {
    out_.Flush();
    last_flush_ms_ = clock_();
  }
}

void Screen::PutCounter(int64_t n) {
  // Tests for a value first, since 0 would otherwise pass for one more than the initial -1.
  if (counter_ >= 0 && n == counter_ + 1) {
    // 1299 becomes 1300; 999 turns to 000 and then gets a leading 1.
    int i = counter_length_ - 1;
    while (i >= 0 && counter_digits_[i] == '9') counter_digits_[i--] = '0';
    if (i >= 0) {
      ++counter_digits_[i];
    } else {
      std::memmove(counter_digits_ + 1, counter_digits_, counter_length_);
      counter_digits_[0] = '1';
      ++counter_length_;
    }
  } else {
    counter_length_ = FormatNumber(n, counter_digits_);
  }
  counter_ = n;
  out_.Put(TextView(counter_digits_, counter_length_));
  out_.PutChar('\r');
  if (terminal_) {
    int64_t now = clock_();
    if (now - last_flush_ms_ >= kTerminalFlushMs) {
      out_.Flush();
      last_flush_ms_ = now;
    }
  }
}

}  // namespace zorcheck
