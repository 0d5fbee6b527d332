#include "directory/directory_shards.h"

#include <gtest/gtest.h>

#include <new>
#include <set>
#include <string>
#include <vector>

namespace zorcheck {
namespace {

// A station found in its shard is reached through its global id, whose shard is its own;
// global ids are unique, and the sentinels are the ids below the shard count. Callsigns
// spread over every shard, each taking half its even share at least.
TEST(DirectoryShards, GlobalIdsReachTheStationsOfEachShard) {
  for (int bits : {0, 1, 3}) {
    DirectoryShards shards(bits, 100);
    EXPECT_EQ(shards.Count(), 1 << bits);
    std::vector<int> per_shard(shards.Count());
    std::set<StationId> ids;
    for (int i = 0; i < 500; ++i) {
      const Callsign call(("DB" + std::to_string(i)).c_str());
      const uint64_t hash = Directory::HashOf(call);
      const int k = shards.ShardOf(hash);
      ASSERT_LT(k, shards.Count());
      ++per_shard[k];
      const StationId local = shards.Shard(k).FindOrAddStation(call, hash);
      const StationId id = shards.GlobalId(k, local);
      EXPECT_EQ(shards.ShardOfId(id), k);
      EXPECT_EQ(shards.At(id).Call, call);
      EXPECT_GE(Index(id), static_cast<uint32_t>(shards.Count()));  // not a sentinel
      EXPECT_TRUE(ids.insert(id).second);
    }
    for (int k = 0; k < shards.Count(); ++k) {
      EXPECT_EQ(shards.At(shards.GlobalId(k, StationId{0})).Call.View(), "      ");
      EXPECT_GE(per_shard[k], 500 / shards.Count() / 2) << bits << " " << k;
    }
  }
}

// The highest local id of every shard still has a global id of its own, which is not
// StationId::kNone; the next one runs out of memory instead.
TEST(DirectoryShards, IdsRunOutBeforeTheyReachNone) {
  for (int bits : {0, 1, 3}) {
    DirectoryShards shards(bits, 0);
    const auto highest = static_cast<uint32_t>((uint64_t{1} << (32 - bits)) - 2);
    for (int k = 0; k < shards.Count(); ++k) {
      const StationId id = shards.GlobalId(k, StationId{highest});
      EXPECT_NE(id, StationId::kNone) << bits << " " << k;
      EXPECT_EQ(shards.ShardOfId(id), k) << bits << " " << k;
      EXPECT_EQ(shards.LocalId(id), StationId{highest}) << bits << " " << k;
      EXPECT_THROW(shards.GlobalId(k, StationId{highest + 1}), std::bad_alloc) << bits << " " << k;
    }
  }
}

}  // namespace
}  // namespace zorcheck
