#include "driver/line_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zorcheck {

constexpr char kCtrlZ = 26;

LineReader::LineReader(InputSource& source, size_t buffer_size)
    : source_(source),
      buffer_(new char[buffer_size > 0 ? buffer_size : 1]),
      buffer_size_(buffer_size > 0 ? buffer_size : 1) {}

bool LineReader::Fill() {
  if (pos_ < end_) return true;
  if (end_of_file_) return false;
  size_t n = source_.Read(buffer_.get(), buffer_size_);
  if (n == 0) {
    end_of_file_ = true;
    return false;
  }
  pos_ = 0;
  end_ = n;
  return true;
}

bool LineReader::AtEnd() {
  if (stopped_) return true;
  if (!Fill()) return true;
  if (buffer_[pos_] == kCtrlZ) stopped_ = true;
  return stopped_;
}

namespace {

// The first CR or Ctrl-Z in p[0, n), or none: the one search a line of the file needs.
const char* FindLineEnd(const char* p, size_t n) {
  size_t i = 0;
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi8('\r'), ctrl_z = _mm_set1_epi8(kCtrlZ);
  for (; i + 16 <= n; i += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    unsigned hits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, ctrl_z))));
    if (hits != 0) return p + i + std::countr_zero(hits);
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == '\r' || p[i] == kCtrlZ) return p + i;
  }
  return nullptr;
}

}  // namespace

TextView LineReader::ReadLine() {
  length_ = 0;
  // Nearly every line lies whole in the buffer, its CR followed by at least one more byte
  // (so that no read for the LF overwrites it): it is handed out where it lies.
  if (!stopped_ && Fill()) {
    const char* p = buffer_.get() + pos_;
    const size_t available = end_ - pos_;
    const char* hit = FindLineEnd(p, std::min<size_t>(available, kMaxTextLength + 1));
    const size_t length = hit != nullptr ? static_cast<size_t>(hit - p) : 0;
    if (hit != nullptr && *hit == '\r' && length + 1 < available) {
      pos_ += length + 1;
      if (buffer_[pos_] == '\n') ++pos_;
      return TextView(p, length);
    }
  }
  while (!stopped_ && Fill()) {
    const char* p = buffer_.get() + pos_;
    size_t available = end_ - pos_;
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', available));
    size_t segment = cr ? static_cast<size_t>(cr - p) : available;
    const char* ctrl_z = static_cast<const char*>(std::memchr(p, kCtrlZ, segment));
    if (ctrl_z) {
      segment = static_cast<size_t>(ctrl_z - p);
      stopped_ = true;
      cr = nullptr;
    }
    size_t room = static_cast<size_t>(kMaxTextLength - length_);
    size_t take = segment < room ? segment : room;
    std::memcpy(line_ + length_, p, take);
    length_ += static_cast<int>(take);
    pos_ += segment;
    if (cr) {
      ++pos_;
      if (Fill() && buffer_[pos_] == '\n') ++pos_;
      break;
    }
  }
  return TextView(line_, length_);
}

}  // namespace zorcheck
