#include "directory/stored_comment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace zorcheck {
namespace {

// The bytes a comment is stored as, read at the place its number names.
std::string StoredBytes(const CommentStore& store, CommentId id) {
  const TextView text = store.Get(id);
  return std::string(text.data() - 1, text.size() + 1);
}

// A station's entry keeps every number the store can give, those past 32 bits too.
TEST(CommentEntry, KeepsEveryNumberOfFortyBits) {
  for (const uint64_t n : {uint64_t{0}, uint64_t{1}, uint64_t{0xFFFFFFFF}, uint64_t{1} << 32,
                           uint64_t{0x12345678AB}, (uint64_t{1} << CommentStore::kIdBits) - 1}) {
    EXPECT_EQ(CommentEntry(CommentId{n}).Id(), CommentId{n}) << n;
  }
}

TEST(CommentStore, StoresALengthByteAndTheCharacters) {
  struct Case {
    std::string comment;
    std::string bytes;  // as stored; empty: nothing stored
  };
  const Case cases[] = {
      {"", ""},
      {"a", std::string("\001a", 2)},
      {"relay on the hill", "\x11relay on the hill"},
      {std::string("\0\xff", 2), std::string("\x02\0\xff", 3)},
      {std::string(1, '\0'), std::string("\x01\0", 2)},
      {"h\xC3\xBCtte", "\x06h\xC3\xBCtte"},
      {std::string(255, 'x'), std::string(1, '\xff').append(255, 'x')},
  };
  CommentStore store;
  store.Clear(CommentStore::kMinBlockBytes);
  for (const Case& c : cases) {
    const CommentId id = store.Add(c.comment);
    if (c.bytes.empty()) {
      EXPECT_EQ(id, CommentId::kNone);
    } else {
      ASSERT_NE(id, CommentId::kNone);
      EXPECT_EQ(StoredBytes(store, id), c.bytes);
    }
    EXPECT_EQ(store.Get(id), c.comment);
  }
}

// Comments of every length, any bytes, filling block after block: each reads back as a plain
// copy kept beside the store has it, none is overwritten by a later one, and each number is
// the place, plus one, that a plain count of the bytes gives: the next byte, or the start of
// the next block where the comment would pass the end of this one. A cleared store takes new
// comments in blocks of another size.
TEST(CommentStore, KeepsWhatAPlainListKeeps) {
  for (size_t block_bytes : {CommentStore::kMinBlockBytes, size_t{1} << 16}) {
    CommentStore store;
    store.Clear(CommentStore::kMaxBlockBytes);
    store.Add("let go when cleared");
    store.Clear(block_bytes);
    std::mt19937 random(static_cast<uint32_t>(block_bytes));
    // First a block filled to its last byte but one, a comment that would pass its end by a
    // byte, and one that fills the next block to its last byte.
    std::vector<size_t> lengths(block_bytes / 256 - 1, 255);
    lengths.push_back(254);
    lengths.push_back(1);
    lengths.insert(lengths.end(), block_bytes / 256 - 1, 255);
    lengths.push_back(253);
    while (lengths.size() < 8 * block_bytes / 128) lengths.push_back(random() % 256);
    std::vector<std::string> plain;
    std::vector<CommentId> ids;
    size_t place = 0;  // the next free byte, in a plain count
    for (size_t length : lengths) {
      std::string comment(length, ' ');
      for (char& c : comment) c = static_cast<char>(random());
      const CommentId id = store.Add(comment);
      if (comment.empty()) {
        ASSERT_EQ(id, CommentId::kNone);
      } else {
        if (place % block_bytes + length + 1 > block_bytes)
          place += block_bytes - place % block_bytes;
        ASSERT_EQ(static_cast<uint32_t>(id), place + 1) << "comment " << plain.size();
        place += length + 1;
      }
      plain.push_back(comment);
      ids.push_back(id);
    }
    for (size_t i = 0; i < plain.size(); ++i) {
      ASSERT_EQ(store.Get(ids[i]), plain[i]) << "comment " << i << ", blocks of " << block_bytes;
    }
  }
}

}  // namespace
}  // namespace zorcheck
