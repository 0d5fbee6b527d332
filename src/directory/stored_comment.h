// How the directory stores its comments: CommentStore keeps the texts one after the other in
// blocks of one size, each as a length byte and the characters; no comment spans two blocks.
// A stored comment is named by a 32-bit number, its place in the blocks plus one, so that a
// station's entry for it takes 4 bytes; the empty comment takes no room and is kNone.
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

enum class CommentId : uint32_t { kNone = 0 };

class CommentStore {
 public:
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
  // exhausted (OutOfMemory) when the numbers are: past about 4 GiB of comments.
  CommentId Add(TextView comment);
  // The comment Add stored; empty for kNone.
  TextView Get(CommentId id) const {
    if (id == CommentId::kNone) return TextView();
    const uint32_t place = static_cast<uint32_t>(id) - 1;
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
