// How the directory stores a comment: a length byte and the characters, in memory from a
// memory resource (the directory's arena, or a chunk's own room until the shards take it).
// The empty comment is stored as no memory at all (nullptr).
#ifndef ZORCHECK_DIRECTORY_STORED_COMMENT_H_
#define ZORCHECK_DIRECTORY_STORED_COMMENT_H_

#include <cstdint>
#include <cstring>
#include <memory_resource>

#include "common/short_text.h"

namespace zorcheck {

// Stores comment, which is at most 255 characters, in room; nullptr for the empty comment.
// The memory lives as long as room's.
inline const uint8_t* EncodeComment(TextView comment, std::pmr::memory_resource& room) {
  if (comment.empty()) return nullptr;
  auto* stored = static_cast<uint8_t*>(room.allocate(comment.size() + 1, 1));
  stored[0] = static_cast<uint8_t>(comment.size());
  std::memcpy(stored + 1, comment.data(), comment.size());
  return stored;
}

// The comment EncodeComment stored; empty for nullptr.
inline TextView DecodeComment(const uint8_t* stored) {
  if (stored == nullptr) return TextView();
  return TextView(reinterpret_cast<const char*>(stored + 1), stored[0]);
}

}  // namespace zorcheck

#endif  // ZORCHECK_DIRECTORY_STORED_COMMENT_H_
