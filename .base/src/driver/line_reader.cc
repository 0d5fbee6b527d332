/*
 * Cuts a byte stream into lines of at most 255 characters, ended by CR, LF or CR LF. AtEnd and
 * ReadLine share one buffer, which Fill refills from the source only once it is used up. Callers
 * ask AtEnd before each ReadLine; a returned view lies in the buffer or in line_, so it holds only
 * until the next call of either. A Ctrl-Z ends the input for good.
 */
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
    : source_(source), buffer_(new char[buffer_size]), buffer_size_(buffer_size) {}

bool LineReader::Fill() {
  if (pos_ < end_) return true;
  if (end_of_file_) return false;
  size_t n = source_.Read(buffer_.get(), buffer_size_);
  // An empty read means the end; it is remembered, so the source is not asked again.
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
  // The Ctrl-Z is not consumed: pos_ stays on it.
  if (buffer_[pos_] == kCtrlZ) stopped_ = true;
  return stopped_;
}

namespace {

bool IsStop(char c) {
  return c == '\r' || c == '\n' || c == kCtrlZ;
}

}  // namespace

const char* FindLineStopPlain(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (IsStop(p[i])) return p + i;
  }
  return nullptr;
}

const char* FindLineStop(const char* p, size_t n) {
  size_t i = 0;
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), ctrl_z = _mm_set1_epi8(kCtrlZ);
  for (; i + 16 <= n; i += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)),
                               _mm_cmpeq_epi8(block, ctrl_z));
    unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (hits != 0) return p + i + std::countr_zero(hits);
  }
#endif
  // With SSE2 at most 15 bytes are left here; otherwise this searches the whole range.
  return FindLineStopPlain(p + i, n - i);
}

TextView LineReader::ReadLine() {
  length_ = 0;
  // Nearly every line lies whole in the buffer, its line end followed by at least one more
  // byte (so that no read for the LF after a CR overwrites it): it is handed out where it lies.
  if (Fill()) {
    const char* p = buffer_.get() + pos_;
    const size_t available = end_ - pos_;
    const char* hit = FindLineStop(p, std::min<size_t>(available, kMaxTextLength + 1));
    if (hit != nullptr && *hit != kCtrlZ) {
      const size_t length = static_cast<size_t>(hit - p);
      // For "a\r" at the buffer's end, 2 < 2 fails, so the line is copied below before Fill looks
      // for an LF.
      if (length + 1 < available) {
        pos_ += length + 1;
        if (*hit == '\r' && buffer_[pos_] == '\n') ++pos_;
        return TextView(p, length);
      }
    }
  }
  while (Fill()) {
    const char* p = buffer_.get() + pos_;
    const size_t available = end_ - pos_;
    const char* hit = FindLineStop(p, available);
    const size_t segment = hit != nullptr ? static_cast<size_t>(hit - p) : available;
    // Room falls to 0 at 255 characters; the rest is skipped, since pos_ still advances by the
    // whole segment.
    const size_t room = static_cast<size_t>(kMaxTextLength - length_);
    const size_t take = std::min(segment, room);
    std::memcpy(line_ + length_, p, take);
    length_ += static_cast<int>(take);
    pos_ += segment;
    if (hit == nullptr) continue;
    if (*hit == kCtrlZ) {
      stopped_ = true;
      break;
    }
    ++pos_;
    // Fill must come before the look at buffer_[pos_], as it may load new bytes and reset pos_.
    if (*hit == '\r' && Fill() && buffer_[pos_] == '\n') ++pos_;
    break;
  }
  return TextView(line_, length_);
}

}  // namespace zorcheck
