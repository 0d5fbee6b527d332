// How the directory stores its comments: CommentStore keeps the texts one after the other in
// blocks of one size, each as a length byte and the characters; no comment spans two blocks.
// A stored comment is named by a 40-bit number, its place in the blocks plus one, which a
// station's entry for it keeps in 5 bytes (CommentEntry); the empty comment takes no room and
// is kNone.
//
// The store owns its blocks, from LargeMemory; Clear lets them all go at once, and so does
// the destructor. A comment read through Get stays where it is until then. Reads may come from
// any thread while no thread adds a comment or clears the store.
#ifndef ZORCHECK_DIRECTORY_STORED_COMMENT_H_
#define ZORCHECK_DIRECTORY_STORED_COMMENT_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/short_text.h"

namespace zorcheck {

enum class CommentId : uint64_t { kNone = 0 };

// A CommentId in 5 bytes, as the directory keeps one for each station: room for a terabyte of
// texts, so that the numbers run out only after the memory.
struct [[gnu::packed]] CommentEntry {
  uint32_t low = 0;
  uint8_t high = 0;

  CommentEntry() = default;
  explicit CommentEntry(CommentId id)
      : low(static_cast<uint32_t>(id)),
        high(static_cast<uint8_t>(static_cast<uint64_t>(id) >> 32)) {}
  CommentId Id() const { return CommentId{uint64_t{high} << 32 | low}; }
};
static_assert(sizeof(CommentEntry) == 5);

class CommentStore {
 public:
  // The numbers' width.
  static constexpr int kIdBits = 40;
  // The smallest and largest block sizes; every size is a power of two between them.
  static constexpr size_t kMinBlockBytes = size_t{1} << 12;
  static constexpr size_t kMaxBlockBytes = size_t{1} << 26;

  CommentStore() = default;
  ~CommentStore() { Clear(kMinBlockBytes); }
  CommentStore(const CommentStore&) = delete;
  CommentStore& operator=(const CommentStore&) = delete;

  // Lets every comment go; those added from now on go into blocks of block_bytes, a power of
  // two from kMinBlockBytes to kMaxBlockBytes.
  void Clear(size_t block_bytes);
  // Stores comment, which is at most 255 characters; kNone for the empty comment. Memory is
  // exhausted (OutOfMemory) when the numbers are: past a terabyte of comments.
  CommentId Add(TextView comment);
  // The comment Add stored; empty for kNone.
  TextView Get(CommentId id) const {
    if (id == CommentId::kNone) return TextView();
    const uint64_t place = static_cast<uint64_t>(id) - 1;
    const uint8_t* stored = blocks_[place >> block_bits_] + (place & (block_bytes() - 1));
    return TextView(reinterpret_cast<const char*>(stored + 1), stored[0]);
  }

 private:
  size_t block_bytes() const { return size_t{1} << block_bits_; }

  std::vector<uint8_t*> blocks_;
  int block_bits_ = 12;
  size_t used_ = 0;  // bytes taken in the last block
};

}  // namespace zorcheck

#endif  // ZORCHECK_DIRECTORY_STORED_COMMENT_H_
