#include "common/output.h"

#include <algorithm>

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
  while (!s.empty()) {
    if (used_ == kCapacity) Flush();
    size_t n = std::min(s.size(), kCapacity - used_);
    std::memcpy(buffer_ + used_, s.data(), n);
    used_ += n;
    s.remove_prefix(n);
  }
}

void Output::PutPiece(TextView piece) {
  if (piece.size() < kCapacity) {
    Put(piece);
    return;
  }
  if (used_ > 0) {  // the buffer is handed on full, as Put hands it on
    const size_t n = kCapacity - used_;
    std::memcpy(buffer_ + used_, piece.data(), n);
    used_ = kCapacity;
    piece.remove_prefix(n);
    Flush();
  }
  sink_->Write(piece.data(), piece.size());
}

}  // namespace zorcheck
