#include "directory/directory.h"

#include <algorithm>
#include <new>

#include "common/prefetch.h"

namespace zorcheck {
namespace {

static_assert(sizeof(Callsign) == 10, "a callsign is a length byte and 9 characters");

constexpr uint64_t kUnpacked = 1ull << 63;
constexpr size_t kInitialSlots = 1024;
// An expected count sizes the table at most this far (256 MB of slots); past it the table
// grows as stations come, so a large file of few stations costs no large table.
constexpr uint64_t kMaxExpectedStations = uint64_t{1} << 23;

// The table key of a callsign of at most 9 characters.
uint64_t KeyOf(TextView call, bool& packed) {
  uint64_t key = 0;
  const size_t n = call.size() < 9 ? call.size() : 9;  // a callsign is at most 9 characters
  packed = true;
  for (size_t i = 0; i < n; ++i) {
    unsigned code = kPackCode[static_cast<uint8_t>(call[i])];
    if (code == 0) {
      packed = false;
      break;
    }
    key += code * kPowersOf38[8 - i];
  }
  if (packed) return key;
  uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a over the characters
  for (char c : call) hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
  return (hash ^ call.size()) | kUnpacked;
}

// Probes start at the first slot of a cache line of four, so that the line asked for ahead
// of a lookup usually holds the whole probe.
constexpr size_t kLineSlots = 4;
constexpr size_t kTableAlignment = 64;

uint64_t Mix(uint64_t key) {
  key ^= key >> 33;
  key *= 0xFF51AFD7ED558CCDull;
  key ^= key >> 33;
  key *= 0xC4CEB9FE1A85EC53ull;
  return key ^ (key >> 33);
}

}  // namespace

Directory::Directory() : arena_(LargeMemory::Get()) {}

Directory::~Directory() {
  FreeTable();
}

void Directory::Release() {
  stations_.clear();
  links_.clear();
  FreeTable();
  station_count_ = 0;
  link_count_ = 0;
  arena_.release();
}

void Directory::InitDirectory(uint64_t expected_stations) {
  Release();
  NewStation(Callsign("      "));
  BuildTable(expected_stations);
}

StationId Directory::NewStation(const Callsign& call) {
  if (station_count_ == kNoRecord) OutOfMemory();  // ids are exhausted
  if ((station_count_ & kChunkMask) == 0) {
    void* chunk = arena_.allocate(sizeof(Station) * kChunkSize, alignof(Station));
    stations_.push_back(static_cast<Station*>(chunk));
  }
  StationId id = station_count_++;
  Station* s = new (&At(id)) Station();
  s->Call = call;
  return id;
}

void Directory::FreeTable() {
  if (table_ != nullptr) {
    LargeMemory::Get()->deallocate(table_, table_slots_ * sizeof(Slot), kTableAlignment);
  }
  table_ = nullptr;
  table_slots_ = 0;
  table_used_ = 0;
}

void Directory::ResizeTable(size_t slots) {
  Slot* old = table_;
  size_t old_slots = table_slots_;
  table_ = static_cast<Slot*>(LargeMemory::Get()->allocate(slots * sizeof(Slot), kTableAlignment));
  std::memset(static_cast<void*>(table_), 0, slots * sizeof(Slot));
  table_slots_ = slots;
  table_used_ = 0;
  for (size_t i = 0; i < old_slots; ++i) {
    if (old[i].id != 0) Insert(old[i].key, old[i].id);
  }
  if (old != nullptr)
    LargeMemory::Get()->deallocate(old, old_slots * sizeof(Slot), kTableAlignment);
}

void Directory::Insert(uint64_t key, StationId id) {
  size_t mask = table_slots_ - 1;
  size_t slot = Mix(key) & mask & ~(kLineSlots - 1);
  while (table_[slot].id != 0) slot = (slot + 1) & mask;
  table_[slot] = Slot{key, id, 0};
  ++table_used_;
}

void Directory::CompleteKey(Key& key) {
  // The room after a callsign is zero and packs as the padding, so all nine positions are
  // taken alike; the key is packed when every character of the callsign had a code.
  const char* c = key.Call.MutableChars();
  uint64_t value = 0;
  int coded = 0;
  for (int i = 0; i < 9; ++i) {
    unsigned code = kPackCode[static_cast<uint8_t>(c[i])];
    value = value * 38 + code;
    coded += code != 0;
  }
  if (coded != key.Call.Length()) {
    bool packed;
    value = KeyOf(key.Call, packed);
  }
  key.Value = value;
}

void Directory::BuildTable(uint64_t expected_stations) {
  uint64_t wanted = std::min(expected_stations, kMaxExpectedStations);
  size_t slots = kInitialSlots;
  while (slots * 7 < wanted * 10 + 10) slots *= 2;
  ResizeTable(slots);
}

void Directory::PrefetchLookup(const Key& key) const {
  Prefetch(&table_[Mix(key.Value) & (table_slots_ - 1) & ~(kLineSlots - 1)]);
}

StationId Directory::FindOrAddStation(const Key& key) {
  size_t mask = table_slots_ - 1;
  const bool packed = (key.Value & kUnpacked) == 0;
  for (size_t slot = Mix(key.Value) & mask & ~(kLineSlots - 1);; slot = (slot + 1) & mask) {
    const Slot& s = table_[slot];
    if (s.id == 0) break;
    if (s.key == key.Value && (packed || At(s.id).Call == key.Call)) return s.id;
  }
  StationId id = NewStation(key.Call);
  if ((table_used_ + 1) * 10 > table_slots_ * 7) ResizeTable(table_slots_ * 2);
  Insert(key.Value, id);
  return id;
}

LinkId Directory::AppendLink(StationId station) {
  if (link_count_ == kNoRecord) OutOfMemory();  // ids are exhausted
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

const uint8_t* Directory::StoreComment(TextView comment) {
  if (comment.size() > kMaxCommentLength) comment = comment.substr(0, kMaxCommentLength);
  if (comment.empty()) return nullptr;
  uint8_t* room = static_cast<uint8_t*>(arena_.allocate(comment.size() + 1, 1));
  room[0] = static_cast<uint8_t>(comment.size());
  CopyText<kMaxCommentLength>(reinterpret_cast<char*>(room + 1), comment.data(), comment.size());
  return room;
}

std::vector<StationId> Directory::SortedStations() const {
  std::vector<StationId> order;
  for (StationId id = 1; id < station_count_; ++id) order.push_back(id);
  std::sort(order.begin(), order.end(),
            [this](StationId a, StationId b) { return At(a).Call.View() < At(b).Call.View(); });
  return order;
}

}  // namespace zorcheck
