// Output: text on its way to a file or the screen, gathered in a fixed buffer and handed to
// a ByteSink in large pieces, so that writing a line costs no system call.
//
// The buffer is handed over when it is full and more text comes (or on Flush), so the sink
// sees the same pieces whatever the sizes of the Puts that wrote the text: a run that writes
// whole lines meets a failing sink at the same place as one that writes them bit by bit.
//
// The sink belongs to whoever made the Output; a sink that fails does not return (the run
// ends with a run-time error stop), so writers need no error checks.
#ifndef ZORCHECK_COMMON_OUTPUT_H_
#define ZORCHECK_COMMON_OUTPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/short_text.h"

namespace zorcheck {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(const char* data, size_t size) = 0;
};

// The longest number FormatNumber writes: "-9223372036854775808".
inline constexpr int kMaxNumberLength = 20;
// Writes the decimal digits of n (a leading "-" when negative) to out, which holds at least
// kMaxNumberLength characters; returns how many.
int FormatNumber(int64_t n, char* out);

class Output {
 public:
  static constexpr size_t kCapacity = 64 * 1024;

  // sink is borrowed for the Output's life.
  explicit Output(ByteSink* sink) : sink_(sink) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Put(TextView s) {
    if (s.size() > kCapacity - used_) {
      PutLarge(s);
      return;
    }
    std::memcpy(buffer_ + used_, s.data(), s.size());
    used_ += s.size();
  }
  void PutChar(char c) {
    if (used_ == kCapacity) Flush();
    buffer_[used_++] = c;
  }
  void PutNumber(int64_t n) {
    char digits[kMaxNumberLength];
    Put(TextView(digits, FormatNumber(n, digits)));
  }
  void PutLineEnd() { Put("\r\n"); }
  // As Put(piece), but a piece of a buffer or more is not copied whole: what fills the buffer
  // begun is, the full buffer is handed on, and the rest goes to the sink as it is. For the
  // large pieces of an output file: the sink then sees pieces that follow the Puts, so a
  // failing sink stops the run at a place that depends on them, which only a file whose part
  // written is not kept when the run stops may allow.
  void PutPiece(TextView piece);

  // Hands everything buffered to the sink.
  void Flush();
  // Bytes put since the sink was last handed any.
  size_t Buffered() const { return used_; }

 private:
  void PutLarge(TextView s);

  ByteSink* sink_;
  size_t used_ = 0;
  char buffer_[kCapacity];
};

}  // namespace zorcheck

#endif  // ZORCHECK_COMMON_OUTPUT_H_
