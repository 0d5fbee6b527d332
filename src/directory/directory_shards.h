// DirectoryShards: the directory split by callsign hash into shards, each a Directory of its
// own, so that several threads can fill it at once, each shard by one thread at a time. A
// station's global id names its shard and its id there; links hold global ids.
//
// Which shard holds a callsign depends on its hash alone; what the directory holds, and the
// order of each link list, are those of one Directory filled in the same order.
#ifndef ZORCHECK_DIRECTORY_DIRECTORY_SHARDS_H_
#define ZORCHECK_DIRECTORY_DIRECTORY_SHARDS_H_

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "directory/directory.h"

namespace zorcheck {

class DirectoryShards {
 public:
  // 2^shard_bits shards, each with its sentinel; expected_stations sizes their tables;
  // keep_comments, as Directory::InitDirectory.
  DirectoryShards(int shard_bits, uint64_t expected_stations, bool keep_comments = true);

  int Count() const { return static_cast<int>(shards_.size()); }
  int ShardOf(uint64_t hash) const {
    return bits_ == 0 ? 0 : static_cast<int>(hash >> (64 - bits_));
  }
  Directory& Shard(int k) { return *shards_[k]; }
  const Directory& Shard(int k) const { return *shards_[k]; }
  // The global id of a shard's station; ids run out (memory exhausted) before they collide.
  StationId GlobalId(int shard, StationId local) const {
    if (Index(local) >= local_limit_) OutOfMemory();
    return StationId{Index(local) << bits_ | static_cast<uint32_t>(shard)};
  }
  int ShardOfId(StationId id) const { return static_cast<int>(Index(id) & mask_); }
  StationId LocalId(StationId id) const { return StationId{Index(id) >> bits_}; }

  const Station& At(StationId id) const { return shards_[ShardOfId(id)]->At(LocalId(id)); }
  // The link list of station id, s.
  std::span<const LinkEntry> LinksOf(StationId id, const Station& s) const {
    return shards_[ShardOfId(id)]->LinksOf(s);
  }

  // Releases every record of every shard at once.
  void Release();
  // Each shard's Directory::ReleaseLookup.
  void ReleaseLookup();
  // Each shard's Directory::ReleaseComments, on this thread: no thread may read a comment
  // meanwhile.
  void ReleaseComments();

 private:
  int bits_;
  uint32_t mask_;
  uint32_t local_limit_;
  std::vector<std::unique_ptr<Directory>> shards_;
};

}  // namespace zorcheck

#endif  // ZORCHECK_DIRECTORY_DIRECTORY_SHARDS_H_
