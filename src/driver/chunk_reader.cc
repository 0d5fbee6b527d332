#include "driver/chunk_reader.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zorcheck {
namespace {

constexpr char kCtrlZ = 26;

// A line with no certain line end in it yet keeps its first 256 characters, one more than a
// line delivers, so that a reader of the chunk still finds it cut, and its last byte, which
// may be the CR of its line end; what lies between is skipped anyway, and holds no line end
// and no Ctrl-Z. Returns the size kept.
size_t KeepLineFront(char* line, size_t size) {
  constexpr size_t kKept = kMaxTextLength + 1;
  if (size <= kKept + 1) return size;
  line[kKept] = line[size - 1];
  return kKept + 1;
}

}  // namespace

size_t WholeLinesLength(TextView bytes, bool at_end) {
  if (at_end) return bytes.size();
  for (size_t i = bytes.size(); i-- > 0;) {
    if (bytes[i] == '\n') return i + 1;
    if (bytes[i] == '\r' && i + 1 < bytes.size()) return i + 1;  // not followed by a LF
  }
  return 0;
}

int64_t CountLinesPlainly(TextView chunk, bool at_end) {
  int64_t lines = 0;
  for (size_t i = 0; i < chunk.size(); ++i) {
    if (chunk[i] == '\n' || (chunk[i] == '\r' && (i + 1 == chunk.size() || chunk[i + 1] != '\n'))) {
      ++lines;
    }
  }
  const bool open_end = !chunk.empty() && chunk.back() != '\n' && chunk.back() != '\r';
  if (at_end && open_end) ++lines;
  return lines;
}

int64_t CountLines(TextView chunk, bool at_end) {
  // Every LF and every CR is a line end, except the CR of a CR LF.
  const char* p = chunk.data();
  const size_t n = chunk.size();
  int64_t lines = 0;
  size_t i = 0;
#ifdef __SSE2__
  // Byte counters, each taking one per line end in its column, summed before they overflow.
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  while (i + 17 <= n) {
    __m128i counts = _mm_setzero_si128();
    for (int round = 0; round < 255 && i + 17 <= n; ++round, i += 16) {
      __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
      __m128i ends =
          _mm_or_si128(_mm_cmpeq_epi8(here, lf),
                       _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(here, cr)));
      counts = _mm_sub_epi8(counts, ends);  // a match is -1
    }
    __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    lines += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == '\n' || (p[i] == '\r' && (i + 1 == n || p[i + 1] != '\n'))) ++lines;
  }
  const bool open_end = n > 0 && p[n - 1] != '\n' && p[n - 1] != '\r';
  if (at_end && open_end) ++lines;
  return lines;
}

void Chunk::Reserve(size_t wanted) {
  if (wanted <= room) return;
  std::unique_ptr<char[]> bigger(new char[wanted]);
  std::copy_n(bytes.get(), size, bigger.get());
  bytes = std::move(bigger);
  room = wanted;
}

ChunkReader::ChunkReader(ChunkSource& source, size_t read_size)
    : source_(source), read_size_(read_size) {}

bool ChunkReader::Next(Chunk& chunk) {
  if (ended_) return false;
  chunk.size = 0;
  chunk.Reserve(carry_.size() + read_size_);
  if (!carry_.empty()) std::memcpy(chunk.bytes.get(), carry_.data(), carry_.size());
  chunk.size = carry_.size();
  carry_.clear();
  for (;;) {
    chunk.Reserve(chunk.size + read_size_);
    char* fresh = chunk.bytes.get() + chunk.size;
    int error = 0;
    const size_t n = source_.ReadAhead(fresh, read_size_, error);
    if (error != 0) {
      chunk.size = WholeLinesLength(chunk.View(), false);
      chunk.lines = CountLines(chunk.View(), false);
      chunk.last = true;
      chunk.read_error = error;
      ended_ = true;
      return true;
    }
    bool at_end = n == 0;
    // Earlier bytes were searched when they came.
    if (const void* z = n == 0 ? nullptr : std::memchr(fresh, kCtrlZ, n)) {
      chunk.size += static_cast<size_t>(static_cast<const char*>(z) - fresh);
      at_end = true;
    } else {
      chunk.size += n;
    }
    const size_t whole = WholeLinesLength(chunk.View(), at_end);
    if (whole > 0 || at_end) {
      carry_.assign(chunk.bytes.get() + whole, chunk.bytes.get() + chunk.size);
      carry_.resize(KeepLineFront(carry_.data(), carry_.size()));
      chunk.size = whole;
      chunk.lines = CountLines(chunk.View(), at_end);
      chunk.last = at_end;
      chunk.read_error = 0;
      ended_ = at_end;
      return true;
    }
    // No line end yet: a line longer than all read so far.
    chunk.size = KeepLineFront(chunk.bytes.get(), chunk.size);
  }
}

}  // namespace zorcheck
