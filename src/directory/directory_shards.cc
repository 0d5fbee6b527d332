/*
 * Sets up the shards, each ready to be filled alone, and carries out every release shard by shard
 * on the calling thread.
 */
#include "directory/directory_shards.h"

namespace zorcheck {

DirectoryShards::DirectoryShards(int shard_bits, uint64_t expected_stations, bool keep_comments)
    : bits_(shard_bits),
      mask_((uint32_t{1} << shard_bits) - 1),
      // The last id of the last shard would be StationId::kNone.
      local_limit_(static_cast<uint32_t>((uint64_t{1} << (32 - shard_bits)) - 1)) {
  for (int k = 0; k < (1 << shard_bits); ++k) {
    shards_.push_back(std::make_unique<Directory>());
    // An even share, rounded down: 100 stations over 8 shards give 12 each; a fuller shard grows
    // its table.
    shards_.back()->InitDirectory(expected_stations >> shard_bits, keep_comments);
  }
}

// Count() stays the same, but each shard needs InitDirectory before it can take stations again.
void DirectoryShards::Release() {
  for (auto& shard : shards_) shard->Release();
}

void DirectoryShards::ReleaseLookup() {
  for (auto& shard : shards_) shard->ReleaseLookup();
}

void DirectoryShards::ReleaseComments() {
  for (auto& shard : shards_) shard->ReleaseComments();
}

}  // namespace zorcheck
