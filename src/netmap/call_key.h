// CallKey: a callsign as a 16-byte key that sorts as its text does, for the sort that numbers
// the network's stations; and the search that puts a key in its bucket between splitters.
#ifndef ZORCHECK_NETMAP_CALL_KEY_H_
#define ZORCHECK_NETMAP_CALL_KEY_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "common/short_text.h"
#include "directory/directory.h"

namespace zorcheck {

// Its first 8 characters, the first in the highest byte and zeros past the text, then the 9th
// character and the length, so that a prefix comes before the texts it begins.
struct CallKey {
  uint64_t head;
  uint8_t ninth;
  uint8_t length;
  StationId id;
};

inline CallKey KeyOf(const Callsign& call, StationId id) {
  const TextView text = call.View();
  unsigned char chars[9] = {};  // the most a callsign holds
  std::memcpy(chars, text.data(), std::min(text.size(), sizeof(chars)));
  uint64_t head;
  std::memcpy(&head, chars, sizeof(head));
  static_assert(std::endian::native == std::endian::little, "the first character lowest");
  return {__builtin_bswap64(head), chars[8], static_cast<uint8_t>(text.size()), id};
}

inline bool operator<(const CallKey& a, const CallKey& b) {
  return std::tie(a.head, a.ninth, a.length) < std::tie(b.head, b.ninth, b.length);
}

// The bucket of key between sorted splitters: how many of them are not above it.
inline size_t BucketOf(const std::vector<CallKey>& splitters, const CallKey& key) {
  return std::upper_bound(splitters.begin(), splitters.end(), key) - splitters.begin();
}

// BucketOf without a branch to mispredict at each step of the search: the splitters as
// numbers that compare as the keys do, padded with one above every key to a power of two
// less one, are halved down to the bucket, each step a choice of what to add.
class SplitterSearch {
 public:
  explicit SplitterSearch(const std::vector<CallKey>& splitters)
      : ranks_(std::bit_ceil(splitters.size() + 1) - 1, ~Rank{0}) {
    std::transform(splitters.begin(), splitters.end(), ranks_.begin(), RankOf);
  }

  size_t BucketOf(const CallKey& key) const {
    const Rank rank = RankOf(key);
    size_t below = 0;  // splitters not above key, found so far
    for (size_t step = (ranks_.size() + 1) / 2; step > 0; step /= 2) {
      below += step * (ranks_[below + step - 1] <= rank);
    }
    return below;
  }

 private:
  using Rank = unsigned __int128;  // 80 bits of key and the rest 0, but the padding's
  static Rank RankOf(const CallKey& key) {
    return Rank{key.head} << 16 | Rank{key.ninth} << 8 | key.length;
  }

  std::vector<Rank> ranks_;
};

// Sorts keys, distinct ones, as std::sort does, with a radix sort from the least significant
// byte up, through scratch, of as many keys: a pass for each byte in which they differ, the
// bytes they share skipped. A few keys are left to std::sort.
inline void SortKeys(CallKey* keys, CallKey* scratch, size_t count) {
  if (count < 64) {
    std::sort(keys, keys + count);
    return;
  }
  // The bytes from the least significant up: the length, the 9th character, the head's.
  constexpr size_t kDigits = 10;
  const auto digit = [](const CallKey& key, size_t d) -> size_t {
    return d == 0 ? key.length : d == 1 ? key.ninth : (key.head >> (8 * (d - 2))) & 0xFF;
  };
  std::vector<std::array<size_t, 256>> counts(kDigits);  // zeroed
  for (size_t i = 0; i < count; ++i) {
    for (size_t d = 0; d < kDigits; ++d) ++counts[d][digit(keys[i], d)];
  }
  CallKey* from = keys;
  CallKey* to = scratch;
  for (size_t d = 0; d < kDigits; ++d) {
    std::array<size_t, 256>& next = counts[d];
    if (std::ranges::find(next, count) != next.end()) continue;  // all share this byte
    size_t place = 0;
    for (size_t& c : next) place += std::exchange(c, place);
    for (size_t i = 0; i < count; ++i) to[next[digit(from[i], d)]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys) std::copy(from, from + count, keys);
}

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_CALL_KEY_H_
