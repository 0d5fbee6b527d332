/*
 * Appends each comment to the last block and packs block index and offset into one number, which
 * Get splits by shift and mask.
 */
#include "directory/stored_comment.h"

#include <bit>
#include <cstring>

#include "common/large_memory.h"

namespace zorcheck {

void CommentStore::Clear(size_t block_bytes) {
  // Deallocation needs the old block size, so this runs before block_bits_ changes.
  for (uint8_t* block : blocks_) LargeMemory::Get()->deallocate(block, this->block_bytes(), 1);
  blocks_.clear();
  block_bits_ = std::countr_zero(block_bytes);
  used_ = 0;
}

CommentId CommentStore::Add(TextView comment) {
  if (comment.empty()) return CommentId::kNone;
  const size_t bytes = comment.size() + 1;
  // An exact fit stays in the block; without blocks used_ proves nothing, hence the empty check.
  if (blocks_.empty() || used_ + bytes > block_bytes()) {
    // Every place of the new block, plus one, must be a number of kIdBits.
    if (((blocks_.size() + 1) << block_bits_) >= uint64_t{1} << kIdBits) OutOfMemory();
    blocks_.push_back(static_cast<uint8_t*>(LargeMemory::Get()->allocate(block_bytes(), 1)));
    used_ = 0;
  }
  uint8_t* stored = blocks_.back() + used_;
  stored[0] = static_cast<uint8_t>(comment.size());
  std::memcpy(stored + 1, comment.data(), comment.size());
  // With 4096-byte blocks, offset 10 in the second block gives place 4106, number 4107.
  const size_t place = ((blocks_.size() - 1) << block_bits_) + used_;
  used_ += bytes;
  return static_cast<CommentId>(place + 1);
}

}  // namespace zorcheck
