#include "netmap/network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "directory/directory.h"
#include "directory/directory_shards.h"
#include "linkcheck/link_check.h"
#include "parallel/worker_pool.h"
#include "report/report.h"

namespace zorcheck {
namespace {

// A directory id where a station's number is meant, or the reverse, does not compile.
static_assert(!std::is_convertible_v<StationId, StationNumber>);
static_assert(!std::is_convertible_v<StationNumber, StationId>);
static_assert(!std::is_invocable_v<decltype(&Network::At), const Network&, StationId>);
static_assert(!std::is_invocable_v<decltype(&Network::CommentOf), const Network&, StationId>);
static_assert(
    !std::is_invocable_v<decltype(&DirectoryShards::At), const DirectoryShards&, StationNumber>);

// count distinct callsigns in no order: of 1 to 9 characters from few, so that many begin
// others; "-" and digits, which sort before letters, a byte above 127, which sorts after
// them, and code 0, which sorts after the end of a text it extends; and 9-character ones
// that differ in their 9th character alone or from an 8-character one.
std::vector<std::string> Callsigns(size_t count) {
  static const char kChars[] = {'\0', '-', '0', '9', 'A', 'Z', '\xC4'};
  std::mt19937 random(7);
  std::set<std::string> seen;
  std::vector<std::string> calls;
  const auto add = [&](const std::string& call) {
    if (calls.size() < count && seen.insert(call).second) calls.push_back(call);
  };
  while (calls.size() < count) {
    std::string call(1 + random() % 9, ' ');
    for (char& c : call) c = kChars[random() % std::size(kChars)];
    add(call);
    if (call.size() == 9) {
      add(call.substr(0, 8));
      add(call.substr(0, 8) + (call[8] == 'A' ? '9' : 'A'));
    }
  }
  return calls;
}

// The callsigns in a directory of 2^shard_bits shards, entered in the order given.
void Fill(DirectoryShards& shards, const std::vector<std::string>& calls) {
  for (const std::string& text : calls) {
    const Callsign call{TextView(text)};
    const uint64_t hash = Directory::HashOf(call);
    shards.Shard(shards.ShardOf(hash)).FindOrAddStation(call, hash);
  }
}

// ids holds every station of the directory once, in the order of sorted (unsigned codes, a
// prefix first); numbers is its inverse, one entry for each id up to the highest, and none for
// every other id, the shards' sentinels among them.
void ExpectOrder(const StationOrder& order, const DirectoryShards& shards,
                 const std::vector<std::string>& sorted) {
  ASSERT_EQ(order.ids.size(), sorted.size());
  uint32_t highest = 0;
  for (int k = 0; k < shards.Count(); ++k) {
    const StationId last{shards.Shard(k).StationCount() - 1};
    highest = std::max(highest, Index(shards.GlobalId(k, last)));
  }
  EXPECT_EQ(order.numbers.size(), size_t{highest} + 1);
  for (size_t s = 0; s < sorted.size(); ++s) {
    ASSERT_EQ(shards.At(order.ids[s]).Call.View(), sorted[s]) << "station " << s;
  }
  for (int k = 0; k < shards.Count(); ++k) {
    const uint32_t sentinel = Index(shards.GlobalId(k, StationId{0}));
    ASSERT_LT(sentinel, order.numbers.size());
    EXPECT_EQ(order.numbers[sentinel], kNoStation) << "sentinel of shard " << k;
  }
  size_t numbered = 0;
  for (uint32_t id = 0; id < order.numbers.size(); ++id) {
    if (order.numbers[id] == kNoStation) continue;
    ++numbered;
    ASSERT_LT(order.numbers[id], order.ids.size()) << "id " << id;
    ASSERT_EQ(order.ids[order.numbers[id]], StationId{id}) << "id " << id;
  }
  EXPECT_EQ(numbered, sorted.size());
}

// Directories of 1 to 8 shards, from none but the sentinels to thousands of stations: the
// sample sort on this thread alone and with 1, 2 and 5 workers numbers them in callsign
// order, as std::sort orders the texts. The counts lie about the sample sizes of those pools
// (8, 12 and 24 parts of 32 keys), where the splitters end.
TEST(OrderStations, CallsignOrderOnAnyShardsAndThreads) {
  const std::vector<std::string> all = Callsigns(3000);
  for (size_t count : {0, 1, 2, 3, 31, 32, 33, 255, 256, 257, 384, 767, 768, 769, 3000}) {
    const std::vector<std::string> calls(all.begin(), all.begin() + count);
    std::vector<std::string> sorted = calls;
    std::sort(sorted.begin(), sorted.end());  // as unsigned codes, a prefix first
    for (int bits : {0, 1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << count << " stations, " << bits << " shard bits");
      DirectoryShards shards(bits, count);
      Fill(shards, calls);
      for (int threads : {0, 1, 2, 5}) {
        SCOPED_TRACE(testing::Message() << threads << " workers");
        WorkerPool pool(threads);
        ExpectOrder(OrderStations(shards, pool), shards, sorted);
      }
    }
  }
}

// A pool of 64 threads sorts in 260 parts, and as many buckets once the keys fill their
// sample: bucket numbers past 255 still put every key in its place.
TEST(OrderStations, MoreBucketsThanABytesValues) {
  const std::vector<std::string> calls = Callsigns(9000);
  std::vector<std::string> sorted = calls;
  std::sort(sorted.begin(), sorted.end());
  DirectoryShards shards(1, calls.size());
  Fill(shards, calls);
  WorkerPool pool(64);
  ExpectOrder(OrderStations(shards, pool), shards, sorted);
}

// Stations in 4 shards, entered against callsign order, with the faults the cross-check
// reports by global id. What the network gives of them is by station number.
class ShardedNetwork : public testing::Test {
 protected:
  ShardedNetwork() {
    for (const char* call : {"DB2", "DB10", "DB1", "XX9", "DB"}) {
      const Callsign c(call);
      const uint64_t hash = Directory::HashOf(c);
      const int k = shards_.ShardOf(hash);
      ids_.push_back(shards_.GlobalId(k, shards_.Shard(k).FindOrAddStation(c, hash)));
    }
  }
  // The global id of the station entered as i-th; in callsign order DB, DB1, DB10, DB2, XX9.
  StationId Id(int i) const { return ids_[i]; }
  // Appends to the list of station from, entered as i-th, a link to the station entered as
  // to-th, or with to -1 one without a target.
  void Link(int from, int to, char mark) {
    Directory& shard = shards_.Shard(shards_.ShardOfId(Id(from)));
    const StationId local = shards_.LocalId(Id(from));
    LinkEntry& entry = shard.Link(shard.AppendLinks(local, 1));
    entry.Target = to < 0 ? StationId::kNone : Id(to);
    entry.LinkType = mark;
  }
  LinkFault Fault(ErrorCode code, int station, int target) const {
    return {shards_.At(Id(station)).Call, code, Id(station),
            target < 0 ? StationId::kNone : Id(target)};
  }
  Network Get(const std::vector<LinkFault>* faults) const {
    WorkerPool this_thread(0);
    return Network(shards_, OrderStations(shards_, this_thread), faults);
  }

  DirectoryShards shards_{2, 16};
  std::vector<StationId> ids_;
};

TEST_F(ShardedNetwork, FaultsByStationNumber) {
  const std::vector<LinkFault> faults = {Fault(ErrorCode::NotInLinklist, 4, 3),
                                         Fault(ErrorCode::WrongLinkType, 2, 1),
                                         Fault(ErrorCode::NoEntry, 0, -1)};
  const Network network = Get(&faults);
  EXPECT_TRUE(network.CrossChecked());
  struct Expected {
    FaultKind kind;
    uint32_t station, target;
  };
  const Expected expected[] = {
      {FaultKind::kOneWay, 0, 4}, {FaultKind::kWrongType, 1, 2}, {FaultKind::kNoRecord, 3, 3}};
  ASSERT_EQ(network.Faults().size(), std::size(expected));
  for (size_t f = 0; f < std::size(expected); ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(network.Faults()[f].kind, expected[f].kind);
    EXPECT_EQ(network.Faults()[f].station, expected[f].station);
    EXPECT_EQ(network.Faults()[f].target, expected[f].target);
  }

  const Network unchecked = Get(nullptr);
  EXPECT_FALSE(unchecked.CrossChecked());
  EXPECT_TRUE(unchecked.Faults().empty());
}

// Stations are numbered in callsign order and walked as they are stored, in parts that
// together cover every station once: each link list in the order written, its targets by
// station number and an entry without one as none.
TEST_F(ShardedNetwork, LinksByStationNumber) {
  Link(3, 2, '!');  // XX9 to DB1
  Link(3, -1, ' ');
  Link(3, 3, '#');
  Link(0, 4, ' ');  // DB2 to DB
  Link(4, 1, '@');  // DB to DB10
  Link(4, 0, ' ');
  const Network network = Get(nullptr);
  const uint32_t n = network.StationCount();
  ASSERT_EQ(n, 5u);
  std::string calls;
  for (uint32_t s = 0; s < n; ++s) calls += std::string(network.At(s).Call.View()) + " ";
  EXPECT_EQ(calls, "DB DB1 DB10 DB2 XX9 ");
  for (uint32_t cut = 0; cut <= n; ++cut) {
    SCOPED_TRACE(cut);
    std::vector<std::string> links;
    std::vector<uint32_t> noted(n, 0);  // of each station's list, so far
    const auto note = [&](StationNumber station, const LinkEntry& entry) {
      const StationNumber target = network.TargetOf(entry);
      const uint32_t position = noted[station]++;
      links.push_back(std::to_string(station) + "." + std::to_string(position) + ">" +
                      (target == kNoStation ? "none" : std::to_string(target)) + entry.LinkType);
    };
    network.ForEachLink(0, cut, note);
    network.ForEachLink(cut, n, note);
    std::sort(links.begin(), links.end());
    std::string all;
    for (const std::string& l : links) all += l + " ";
    EXPECT_EQ(all, "0.0>2@ 0.1>3  3.0>0  4.0>1! 4.1>none  4.2>4# ");
    std::vector<int> seen(n, 0);
    const auto count = [&](uint32_t station, const Station& s) {
      ASSERT_LT(station, n);
      EXPECT_EQ(&s, &network.At(station));
      ++seen[station];
    };
    network.ForEachStored(0, cut, count);
    network.ForEachStored(cut, n, count);
    EXPECT_EQ(seen, std::vector<int>(n, 1));
  }
}

}  // namespace
}  // namespace zorcheck
