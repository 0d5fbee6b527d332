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

TEST(CommentStore, StoresALengthByteAndTheCharacters) {
  struct Case {
    std::string comment;
    std::string bytes;  // as stored; empty: nothing stored
  };
  const Case cases[] = {
      {"", ""},
      {"a", std::string("\x01", 1) + "a"},
      {"relay on the hill", "\x11relay on the hill"},
      {std::string("\0\xff", 2), std::string("\x02\0\xff", 3)},
      {std::string(1, '\0'), std::string("\x01\0", 2)},
      {"h\xC3\xBCtte", "\x06h\xC3\xBCtte"},
      {std::string(255, 'x'), "\xff" + std::string(255, 'x')},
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

// Comments of every length, any bytes, filling block after block to their last byte or
// nearly so: each reads back as a plain copy kept beside the store has it, and none is
// overwritten by a later one; a cleared store takes new ones in blocks of another size.
TEST(CommentStore, KeepsWhatAPlainListKeeps) {
  for (size_t block_bytes : {CommentStore::kMinBlockBytes, size_t{1} << 16}) {
    CommentStore store;
    store.Clear(CommentStore::kMaxBlockBytes);
    store.Add("let go when cleared");
    store.Clear(block_bytes);
    std::mt19937 random(static_cast<uint32_t>(block_bytes));
    std::vector<std::string> plain;
    std::vector<CommentId> ids;
    size_t bytes = 0;
    // A block of the smallest size holds exactly 16 comments of 255 characters: the fit to
    // the last byte is tried first.
    for (int i = 0; bytes < 5 * block_bytes; ++i) {
      std::string comment(i < 20 ? 255 : random() % 256, ' ');
      for (char& c : comment) c = static_cast<char>(random());
      plain.push_back(comment);
      ids.push_back(store.Add(comment));
      bytes += comment.empty() ? 0 : comment.size() + 1;
    }
    for (size_t i = 0; i < plain.size(); ++i) {
      ASSERT_EQ(store.Get(ids[i]), plain[i]) << "comment " << i << ", blocks of " << block_bytes;
      EXPECT_EQ(ids[i] == CommentId::kNone, plain[i].empty()) << i;
    }
  }
}

}  // namespace
}  // namespace zorcheck
