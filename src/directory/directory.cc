#include "directory/directory.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace zorcheck {
namespace {

constexpr size_t kInitialSlots = 1024;
// An expected count sizes the table at most this far (256 MB of slots); past it the table
// grows as stations come, so a large file of few stations costs no large table.
constexpr uint64_t kMaxExpectedStations = uint64_t{1} << 23;

constexpr size_t kTableAlignment = 64;

// Blocks of comments sized for the stations expected, a typical comment taking some forty
// bytes, so that a small directory takes little and a large one few blocks, mostly of huge
// pages. A block's pages are taken as they are first written: the unused end of the last one
// costs address space only.
size_t CommentBlockBytes(uint64_t expected_stations) {
  const uint64_t wanted = std::clamp<uint64_t>(expected_stations * 40, CommentStore::kMinBlockBytes,
                                               CommentStore::kMaxBlockBytes);
  return std::bit_ceil(wanted);
}

// Ids of either kind lie below kNone: how many there can be.
constexpr uint32_t kMaxIds = Index(StationId::kNone);

// The lookup table is kept at most 70% full: whether so many stations would fill it past that.
bool Crowded(uint64_t stations, size_t slots) {
  return stations * 10 > slots * 7;
}

}  // namespace

Directory::Directory() : arena_(LargeMemory::Get()), comment_arena_(LargeMemory::Get()) {}

Directory::~Directory() {
  FreeTable();
}

void Directory::Release() {
  stations_.clear();
  links_.clear();
  ReleaseComments();
  FreeTable();
  station_count_ = 0;
  link_count_ = 0;
  arena_.release();
}

void Directory::ReleaseComments() {
  keep_comments_ = false;
  comments_ = std::vector<CommentEntry*>();
  comment_arena_.release();
  comment_texts_.Clear(CommentStore::kMinBlockBytes);
}

void Directory::InitDirectory(uint64_t expected_stations, bool keep_comments) {
  Release();
  keep_comments_ = keep_comments;
  comment_texts_.Clear(CommentBlockBytes(expected_stations));
  NewStation(Callsign("      "));
  BuildTable(expected_stations);
}

StationId Directory::NewStation(const Callsign& call) {
  if (station_count_ == kMaxIds) OutOfMemory();  // ids are exhausted
  if ((station_count_ & kChunkMask) == 0) {
    void* chunk = arena_.allocate(sizeof(Station) * kChunkSize, alignof(Station));
    stations_.push_back(static_cast<Station*>(chunk));
    if (keep_comments_) {
      auto* comments = static_cast<CommentEntry*>(
          comment_arena_.allocate(sizeof(CommentEntry) * kChunkSize, alignof(CommentEntry)));
      std::fill_n(comments, kChunkSize, CommentEntry());
      comments_.push_back(comments);
    }
  }
  StationId id{station_count_++};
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
  if (!LargeMemory::ComesZeroed(slots * sizeof(Slot))) {
    std::memset(static_cast<void*>(table_), 0, slots * sizeof(Slot));
  }
  table_slots_ = slots;
  table_used_ = 0;
  for (size_t i = 0; i < old_slots; ++i) {
    if (old[i].id != 0) Insert(old[i]);
  }
  if (old != nullptr)
    LargeMemory::Get()->deallocate(old, old_slots * sizeof(Slot), kTableAlignment);
}

void Directory::Insert(const Slot& slot) {
  size_t mask = table_slots_ - 1;
  size_t i = HomeSlot(HashOf(slot));
  while (table_[i].id != 0) i = (i + 1) & mask;
  table_[i] = slot;
  ++table_used_;
}

void Directory::BuildTable(uint64_t expected_stations) {
  uint64_t wanted = std::min(expected_stations, kMaxExpectedStations);
  size_t slots = kInitialSlots;
  while (Crowded(wanted + 1, slots)) slots *= 2;
  ResizeTable(slots);
}

StationId Directory::AddStation(const Callsign& call, Slot slot, size_t i) {
  const StationId id = NewStation(call);
  slot.id = Index(id);
  if (Crowded(table_used_ + 1, table_slots_)) {
    ResizeTable(table_slots_ * 2);
    Insert(slot);
  } else {
    table_[i] = slot;
    ++table_used_;
  }
  return id;
}

uint64_t Directory::LinksRoom() const {
  return (uint64_t{links_.size()} << kChunkBits) - link_count_;
}

LinkId Directory::NewLinks(uint32_t count) {
  if (count > LinksRoom()) {
    // A list lies in consecutive memory: past the end of the last block, the ids left in it
    // are skipped and a block large enough for the whole list begins.
    link_count_ =
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t{links_.size()} << kChunkBits, kMaxIds));
    const size_t chunks = (count + kChunkSize - 1) / kChunkSize;
    auto* block = static_cast<LinkEntry*>(
        arena_.allocate(sizeof(LinkEntry) * kChunkSize * chunks, alignof(LinkEntry)));
    for (size_t i = 0; i < chunks; ++i) links_.push_back(block + i * kChunkSize);
  }
  if (count > kMaxIds - link_count_) OutOfMemory();  // ids are exhausted
  const LinkId first{link_count_};
  link_count_ += count;
  LinkEntry* entries = &Link(first);
  for (uint32_t i = 0; i < count; ++i) new (&entries[i]) LinkEntry();
  return first;
}

LinkId Directory::AppendLinks(StationId station, uint32_t count) {
  if (count == 0) return LinkId::kNone;
  Station& s = At(station);
  const uint32_t had = s.LinkCount;
  if (count > kMaxIds - had) OutOfMemory();
  if (had == 0) {  // nearly every station: one record, one run
    s.Links = NewLinks(count);
    s.LinkCount = count;
    s.LinkRoom = count;
    return s.Links;
  }
  const uint32_t grown = had + count;
  if (Index(s.Links) + had == link_count_ && count <= LinksRoom()) {
    // The list ends where the last entries were taken, and the block has room after it.
    NewLinks(count);
    s.LinkRoom = grown;
  } else if (s.LinkRoom < grown) {
    // Moves the list to the end, with room for as many entries again.
    uint64_t wanted = std::min<uint64_t>(2 * uint64_t{grown}, kMaxIds - link_count_);
    uint32_t size = static_cast<uint32_t>(std::max<uint64_t>(wanted, grown));
    const LinkId moved = NewLinks(size);
    std::copy_n(&Link(s.Links), had, &Link(moved));
    s.Links = moved;
    s.LinkRoom = size;
  }
  s.LinkCount = grown;
  return LinkId{Index(s.Links) + had};
}

TextView Directory::CommentOf(StationId id) const {
  if (!keep_comments_) return TextView();
  return comment_texts_.Get(comments_[Index(id) >> kChunkBits][Index(id) & kChunkMask].Id());
}

CommentId Directory::StoreComment(TextView comment) {
  if (!keep_comments_) return CommentId::kNone;
  return comment_texts_.Add(comment.substr(0, kMaxCommentLength));
}

void Directory::ClearAnswerNotes() {
  for (uint32_t id = 1; id < station_count_; ++id) {
    for (const LinkEntry& entry : LinksOf(At(StationId{id}))) entry.AnswerNote = 0;
  }
}

}  // namespace zorcheck
