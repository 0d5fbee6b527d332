#include "common/output.h"

namespace zorcheck {

int FormatNumber(int64_t n, char* out) {
  char reversed[kMaxNumberLength];
  int count = 0;
  const bool negative = n < 0;
  // Work on the unsigned magnitude so that the smallest value has a magnitude too.
  uint64_t magnitude = static_cast<uint64_t>(n);
  if (negative) magnitude = 0 - magnitude;
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int length = 0;
  if (negative) out[length++] = '-';
  while (count > 0) out[length++] = reversed[--count];
  return length;
}

void Output::Flush() {
  if (used_ == 0) return;
  size_t size = used_;
  used_ = 0;  // a sink that stops the run must not see these bytes again
  sink_->Write(buffer_, size);
}

void Output::PutLarge(TextView s) {
  Flush();
  if (s.size() >= kCapacity) {
    sink_->Write(s.data(), s.size());
    return;
  }
  std::memcpy(buffer_, s.data(), s.size());
  used_ = s.size();
}

}  // namespace zorcheck
