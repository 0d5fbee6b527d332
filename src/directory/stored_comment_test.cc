#include "directory/stored_comment.h"

#include <gtest/gtest.h>

#include <memory_resource>
#include <string>

namespace zorcheck {
namespace {

TEST(StoredComment, IsALengthByteAndTheCharacters) {
  struct Case {
    std::string comment;
    std::string bytes;  // as stored; empty: nothing stored
  };
  const Case cases[] = {
      {"", ""},
      {"a", std::string("\x01", 1) + "a"},
      {"relay on the hill", "\x11relay on the hill"},
      {std::string("\0\xff", 2), std::string("\x02\0\xff", 3)},
      {std::string(255, 'x'), "\xff" + std::string(255, 'x')},
  };
  std::pmr::monotonic_buffer_resource room;
  for (const Case& c : cases) {
    const uint8_t* stored = EncodeComment(c.comment, room);
    if (c.bytes.empty()) {
      EXPECT_EQ(stored, nullptr);
    } else {
      ASSERT_NE(stored, nullptr);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored), c.bytes.size()), c.bytes);
    }
    EXPECT_EQ(DecodeComment(stored), c.comment);
  }
}

}  // namespace
}  // namespace zorcheck
