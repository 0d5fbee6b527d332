#include "directory/directory.h"

#include <algorithm>
#include <new>

namespace zorcheck {
namespace {

static_assert(sizeof(Callsign) == 10, "a callsign is a length byte and 9 characters");

// A callsign keeps its unused room zeroed, so its 10 bytes identify it.
uint64_t HashCallsign(const Callsign& call) {
  uint64_t a = 0, b = 0;
  std::memcpy(&a, &call, 8);
  std::memcpy(&b, reinterpret_cast<const char*>(&call) + 8, 2);
  uint64_t h = (a ^ (b << 48) ^ 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull;
  h ^= h >> 31;
  h *= 0x94D049BB133111EBull;
  return h ^ (h >> 29);
}

bool SameCallsign(const Callsign& a, const Callsign& b) {
  return std::memcmp(&a, &b, 10) == 0;
}

}  // namespace

Directory::Directory() : arena_(std::pmr::new_delete_resource()) {}

Directory::~Directory() = default;

void Directory::Release() {
  stations_.clear();
  links_.clear();
  table_.clear();
  table_.shrink_to_fit();
  station_count_ = 0;
  link_count_ = 0;
  arena_.release();
}

void Directory::InitDirectory() {
  Release();
  table_.assign(1024, 0);
  NewStation(Callsign("      "));
}

StationId Directory::NewStation(const Callsign& call) {
  if (station_count_ == kNoRecord) throw std::bad_alloc();  // ids are exhausted
  if ((station_count_ & kChunkMask) == 0) {
    void* chunk = arena_.allocate(sizeof(Station) * kChunkSize, alignof(Station));
    stations_.push_back(static_cast<Station*>(chunk));
  }
  StationId id = station_count_++;
  Station* s = new (&At(id)) Station();
  s->Call = call;
  return id;
}

StationId Directory::FindOrAddStation(TextView call) {
  Callsign key(call);
  uint64_t hash = HashCallsign(key);
  uint64_t mask = table_.size() - 1;
  for (uint64_t slot = hash & mask;; slot = (slot + 1) & mask) {
    uint64_t entry = table_[slot];
    if (entry == 0) {
      StationId id = NewStation(key);
      table_[slot] = (static_cast<uint64_t>(id) + 1) << 32 | static_cast<uint32_t>(hash);
      if (static_cast<uint64_t>(station_count_) * 2 > table_.size()) GrowTable();
      return id;
    }
    if (static_cast<uint32_t>(entry) == static_cast<uint32_t>(hash)) {
      StationId id = static_cast<StationId>((entry >> 32) - 1);
      if (SameCallsign(At(id).Call, key)) return id;
    }
  }
}

void Directory::GrowTable() {
  std::vector<uint64_t> old;
  old.swap(table_);
  table_.assign(old.size() * 2, 0);
  uint64_t mask = table_.size() - 1;
  for (uint64_t entry : old) {
    if (entry == 0) continue;
    uint64_t slot = static_cast<uint32_t>(entry) & mask;
    while (table_[slot] != 0) slot = (slot + 1) & mask;
    table_[slot] = entry;
  }
}

LinkId Directory::AppendLink(StationId station) {
  if (link_count_ == kNoRecord) throw std::bad_alloc();
  if ((link_count_ & kChunkMask) == 0) {
    void* chunk = arena_.allocate(sizeof(LinkEntry) * kChunkSize, alignof(LinkEntry));
    links_.push_back(static_cast<LinkEntry*>(chunk));
  }
  LinkId id = link_count_++;
  new (&Link(id)) LinkEntry();
  Station& s = At(station);
  if (s.LastLink == kNoRecord) {
    s.Links = id;
  } else {
    Link(s.LastLink).Next = id;
  }
  s.LastLink = id;
  return id;
}

TextView Directory::CommentOf(const Station& s) const {
  if (s.Comment == nullptr) return TextView();
  return TextView(reinterpret_cast<const char*>(s.Comment + 1), s.Comment[0]);
}

void Directory::SetComment(Station& s, TextView comment) {
  if (comment.size() > kMaxCommentLength) comment = comment.substr(0, kMaxCommentLength);
  if (comment.empty()) {
    s.Comment = nullptr;
    return;
  }
  // A later record of the same station reuses the room when its comment fits.
  uint8_t* room = const_cast<uint8_t*>(s.Comment);
  if (room == nullptr || room[0] < comment.size()) {
    room = static_cast<uint8_t*>(arena_.allocate(comment.size() + 1, 1));
  }
  room[0] = static_cast<uint8_t>(comment.size());
  std::memcpy(room + 1, comment.data(), comment.size());
  s.Comment = room;
}

std::vector<StationId> Directory::SortedStations() const {
  // Sort keys: the first 8 characters big-endian, then the 9th and the length. Unused room
  // is zero, so comparing keys compares the texts, a proper prefix sorting first.
  struct Key {
    uint64_t high;
    uint32_t low;
    StationId id;
  };
  std::vector<Key> keys;
  keys.reserve(station_count_ > 0 ? station_count_ - 1 : 0);
  for (StationId id = 1; id < station_count_; ++id) {
    const Callsign& call = At(id).Call;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(call.View().data());
    unsigned char padded[9] = {};
    std::memcpy(padded, c, call.Length());
    uint64_t high = 0;
    for (int i = 0; i < 8; ++i) high = high << 8 | padded[i];
    keys.push_back({high, static_cast<uint32_t>(padded[8]) << 8 | call.Length(), id});
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
  });
  std::vector<StationId> order;
  order.reserve(keys.size());
  for (const Key& k : keys) order.push_back(k.id);
  return order;
}

}  // namespace zorcheck
