#include "netmap/call_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/short_text.h"
#include "directory/directory.h"

namespace zorcheck {
namespace {

// count distinct callsigns' keys in no order, of 1 to 9 characters from few, so that many
// begin others or share all but their last character, the 9th among them; code 0 and a
// byte above 127 with the rest.
std::vector<CallKey> Keys(size_t count) {
  static const char kChars[] = {'\0', '/', '0', '9', 'A', 'Z', '\xC4'};
  std::mt19937 random(11);
  std::set<std::string> seen;
  std::vector<CallKey> keys;
  while (keys.size() < count) {
    std::string call(1 + random() % 9, ' ');
    for (char& c : call) c = kChars[random() % std::size(kChars)];
    if (seen.insert(call).second) {
      keys.push_back(
          KeyOf(Callsign(TextView(call)), StationId{static_cast<uint32_t>(keys.size())}));
    }
  }
  return keys;
}

bool SameOrder(const std::vector<CallKey>& a, const std::vector<CallKey>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const CallKey& x, const CallKey& y) { return x.id == y.id; });
}

// The search without branches finds each key's bucket where std::upper_bound does, for none to
// 255 splitters, among them a power of two and one either side, and for the splitters
// themselves, which fall on the edges between buckets.
TEST(SplitterSearch, FindsTheBucketsUpperBoundDoes) {
  const std::vector<CallKey> keys = Keys(3000);
  for (size_t count : {0, 1, 2, 3, 7, 8, 9, 100, 127, 128, 129, 255}) {
    SCOPED_TRACE(testing::Message() << count << " splitters");
    std::vector<CallKey> splitters(keys.begin(), keys.begin() + count);
    std::sort(splitters.begin(), splitters.end());
    const SplitterSearch search(splitters);
    for (const CallKey& key : keys) {
      ASSERT_EQ(search.BucketOf(key), BucketOf(splitters, key))
          << "key " << Index(key.id) << " " << std::hex << key.head;
    }
  }
}

// The radix sort orders keys as std::sort does, for a few (left to it) and more, up to many
// that share their leading bytes and differ in any byte but those.
TEST(SortKeys, OrdersAsStdSort) {
  const std::vector<CallKey> all = Keys(5000);
  for (size_t count : {0, 1, 2, 63, 64, 65, 1000, 5000}) {
    SCOPED_TRACE(testing::Message() << count << " keys");
    std::vector<CallKey> keys(all.begin(), all.begin() + count);
    std::vector<CallKey> expected = keys;
    std::sort(expected.begin(), expected.end());
    std::vector<CallKey> scratch(count);
    SortKeys(keys.data(), scratch.data(), count);
    EXPECT_TRUE(SameOrder(keys, expected));
  }
  // Keys that share all but one byte each: every byte the sort may skip or not.
  for (size_t at = 0; at < 9; ++at) {
    SCOPED_TRACE(testing::Message() << "differing at " << at);
    std::vector<CallKey> keys;
    for (int c = 255; c >= 1; --c) {
      std::string call = "DL1ABCDEF";
      call[at] = static_cast<char>(c);
      keys.push_back(KeyOf(Callsign(TextView(call)), StationId{static_cast<uint32_t>(c)}));
    }
    std::vector<CallKey> expected = keys;
    std::sort(expected.begin(), expected.end());
    std::vector<CallKey> scratch(keys.size());
    SortKeys(keys.data(), scratch.data(), keys.size());
    EXPECT_TRUE(SameOrder(keys, expected));
  }
}

}  // namespace
}  // namespace zorcheck
