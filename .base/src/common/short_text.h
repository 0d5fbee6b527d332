// Texts of 0 to 255 single-byte characters, as every text of the checker is.
//
// A TextView (std::string_view) looks at characters stored elsewhere; a ShortText<N> owns
// room for at most N of them. Positions count from 1. Storing a longer text keeps its first
// N characters; comparison is by unsigned character codes, a proper prefix being the smaller
// (std::string_view compares exactly so).
#ifndef ZORCHECK_COMMON_SHORT_TEXT_H_
#define ZORCHECK_COMMON_SHORT_TEXT_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zorcheck {

using TextView = std::string_view;

constexpr int kMaxTextLength = 255;

// Position of the first occurrence of c in s, 0 if absent. The searches of a line mostly end
// within a few characters, where a call of memchr costs more than the search: with SSE2, 16
// characters are compared at a time, never reading outside s; shorter texts, and machines
// without it, are searched one character at a time.
inline int Pos(TextView s, char c) {
  const char* p = s.data();
  const size_t n = s.size();
#ifdef __SSE2__
  if (n >= 16) {
    const __m128i needle = _mm_set1_epi8(c);
    // The last block ends at n, overlapping one already searched.
    for (size_t i = 0;; i = std::min(i + 16, n - 16)) {
      __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, needle)));
      if (hits != 0) return static_cast<int>(i) + std::countr_zero(hits) + 1;
      if (i + 16 == n) return 0;
    }
  }
#endif
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == c) return static_cast<int>(i) + 1;
  }
  return 0;
}

// Pos for a text that lies inside a longer one, readable up to readable_end: a short text is
// searched with one 16-character compare, from its start, where that stays readable.
inline int Pos(TextView s, char c, const char* readable_end) {
#ifdef __SSE2__
  const size_t n = s.size();
  if (n == 0) return 0;  // an empty text may point nowhere
  if (n < 16 && readable_end - s.data() >= 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data()));
    unsigned hits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
    hits &= (1u << n) - 1;  // only the text's own characters
    return hits != 0 ? std::countr_zero(hits) + 1 : 0;
  }
#else
  (void)readable_end;
#endif
  return Pos(s, c);
}

// k characters from position i: empty when k <= 0 or i lies outside the text, stopping at
// the end when k reaches past it.
inline TextView Copy(TextView s, int i, int k) {
  const int length = static_cast<int>(s.size());
  if (i < 1 || i > length) return TextView();
  return TextView(s.data() + i - 1, std::clamp(k, 0, length - i + 1));
}

// The text after its first k characters; Copy's counterpart for a view, as deleting k
// characters from position 1.
inline TextView DropFront(TextView s, int k) {
  const size_t drop = std::min<size_t>(std::max(k, 0), s.size());
  return TextView(s.data() + drop, s.size() - drop);
}

// Removes blanks (code 32 only) from both ends; tabs and other characters stay.
inline void TrimSpaces(TextView& s) {
  size_t begin = 0, end = s.size();
  while (begin < end && s[begin] == ' ') ++begin;
  while (end > begin && s[end - 1] == ' ') --end;
  s = TextView(s.data() + begin, end - begin);
}

template <int N>
class ShortText {
  static_assert(N >= 1 && N <= kMaxTextLength, "a text holds at most 255 characters");
  // A text of at most kBlock characters is stored through one block of that size.
  static constexpr int kBlock = 16;

 public:
  ShortText() {
    if constexpr (N <= kBlock) std::memset(chars_, 0, N);
  }
  ShortText(TextView s) { Assign(s); }  // NOLINT: a text converts as it is stored

  // Keeps the first N characters of s, which may lie inside this text. Texts of at most 16
  // characters keep their unused room zeroed, so that two equal texts are equal byte for
  // byte (the directory hashes them that way).
  void Assign(TextView s) {
    length_ = static_cast<uint8_t>(std::min(s.size(), static_cast<size_t>(N)));
    if constexpr (N <= kBlock) {
      char block[kBlock] = {};
      CopyChars(block, s.data(), length_);
      std::memcpy(chars_, block, N);
    } else {
      CopyChars(chars_, s.data(), length_);
    }
  }

  // Joining keeps the first N characters of the whole.
  void Append(TextView s) {
    size_t room = N - length_;
    size_t n = std::min(s.size(), room);
    CopyChars(chars_ + length_, s.data(), n);
    length_ = static_cast<uint8_t>(length_ + n);
  }

  int Length() const { return length_; }
  char* MutableChars() { return chars_; }

  // For N below 16: the text of length characters held in chars, the first in the lowest
  // byte and zeros past the text. Stored in whole words, so that reading the text back as
  // words right after does not wait for many small stores.
  void AssignWords(unsigned __int128 chars, int length) {
    static_assert(N < 16 && sizeof(ShortText) == N + 1 && offsetof(ShortText, length_) == 0,
                  "the length byte, then the characters");
    static_assert(std::endian::native == std::endian::little, "words are stored as they are");
    unsigned __int128 bytes = chars << 8 | static_cast<uint8_t>(length);
    std::memcpy(static_cast<void*>(this), &bytes, sizeof(ShortText));
  }
  TextView View() const { return TextView(chars_, length_); }
  operator TextView() const { return View(); }  // NOLINT: every text reads as a view

  friend bool operator==(const ShortText& a, const ShortText& b) { return a.View() == b.View(); }

 private:
  // The ranges may overlap; an empty text's characters may point nowhere.
  static void CopyChars(char* to, const char* from, size_t n) {
    if (n != 0) std::memmove(to, from, n);
  }

  uint8_t length_ = 0;
  char chars_[N];
};

constexpr char UpperCaseChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Replaces each letter a to z by its capital; every other character stays.
template <int N>
void UpperCase(ShortText<N>& s) {
  char* c = s.MutableChars();
  for (int i = 0; i < s.Length(); ++i) c[i] = UpperCaseChar(c[i]);
}

}  // namespace zorcheck

#endif  // ZORCHECK_COMMON_SHORT_TEXT_H_
