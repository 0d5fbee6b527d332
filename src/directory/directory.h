// The station directory: every station the data file names, as the subject of a record or
// inside a link list, exactly once, each with its fields and its links in the order written.
//
// The parser fills it through FindOrAddStation, AppendLinks and SetComment; the cross-check
// reads it. Stations are found through a hash table, so a lookup costs O(1) on average, and
// are kept in the order they were made: ids 1 to StationCount() - 1, id 0 being the sentinel,
// which is never looked up. Whoever needs callsign order sorts (by Call, unsigned codes, a
// prefix first). A callsign is stored in the table slot itself, so a lookup touches one slot
// and no station.
//
// All records come from one arena owned by the directory and are released together by
// Release or the destructor; none is freed alone. Records refer to each other by 32-bit ids,
// which keeps a link entry at 6 bytes on files of millions of records.
//
// The comments, which only some outputs show, are the one part let go before the rest: their
// texts lie in a CommentStore (directory/stored_comment.h), owned by the directory, and each
// station's number for its comment in tables of their own, and ReleaseComments lets both go
// once the last output that reads them is written. Until then CommentOf may be called on any
// thread, as the records are read; the release itself runs while no thread reads a comment
// (the records may be read meanwhile: it touches nothing of theirs).
#ifndef ZORCHECK_DIRECTORY_DIRECTORY_H_
#define ZORCHECK_DIRECTORY_DIRECTORY_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "common/large_memory.h"
#include "common/prefetch.h"
#include "common/short_text.h"
#include "directory/stored_comment.h"

namespace zorcheck {

// A station's id and a link entry's are types of their own, so that neither is taken for the
// other, for a count, or for a station's number in the network outputs (StationNumber). Each
// is its 32-bit number, nothing more: StationId{n} makes one, Index(id) gives the number back,
// and kNone is "none" for either.
enum class StationId : uint32_t { kNone = UINT32_MAX };
enum class LinkId : uint32_t { kNone = UINT32_MAX };
constexpr uint32_t Index(StationId id) {
  return static_cast<uint32_t>(id);
}
constexpr uint32_t Index(LinkId id) {
  return static_cast<uint32_t>(id);
}

using Callsign = ShortText<9>;
inline constexpr int kMaxLocatorLength = 6;
inline constexpr int kMaxCommentLength = 70;

// The link type marks; a link without one has the blank.
inline constexpr TextView kLinkTypeChars = "!#$%&@";

// The marks all lie within "!" to "@", so one mask of that range answers.
inline constexpr uint32_t kLinkTypeMask = [] {
  uint32_t mask = 0;
  for (char c : kLinkTypeChars) mask |= uint32_t{1} << (c - '!');
  return mask;
}();

constexpr bool IsLinkTypeChar(char c) {
  const unsigned offset = static_cast<unsigned char>(c) - static_cast<unsigned>('!');
  return offset < 32 && (kLinkTypeMask >> offset & 1) != 0;
}

// A station's link list is a run of consecutive entries, in the order written: ids Links to
// Links + LinkCount - 1, which also lie one after the other in memory. A list that must grow
// where the next ids are taken moves to the end, with room to spare, so that appending stays
// cheap; entries keep their order. Entries are packed, 6 bytes each: large files hold tens of
// millions of them.
struct [[gnu::packed]] LinkEntry {
  StationId Target = StationId::kNone;  // none while the linked callsign was invalid
  char LinkType = ' ';
  // The cross-check's cache, no field of the data: once it has found that this entry answers
  // a link, the mark of that link, so that the entry needs no search of its own; 0 until then.
  // What it notes holds as long as the lists do; ClearAnswerNotes forgets it all. Walks on
  // several threads read and write it whole (as an atomic).
  mutable char AnswerNote = 0;
};
static_assert(sizeof(LinkEntry) == 6, "no padding between entries");

// What a record stores besides its callsign, links and comment (which the directory keeps
// beside the stations, where it keeps any: Directory::CommentOf).
//
// Frequency and Radius are what the checker keeps; the network outputs show the fields as
// written, from them and the rest: whether a field was given at all (a blank one is none),
// how far the frequency rounded to thousandths lies from Frequency, and the radius's high 16
// bits. These lie in what would be padding.
struct StationFields {
  int32_t Frequency = 0;          // the frequency field times 1000, truncated
  int16_t Radius = 0;             // the low 16 bits of the radius field's whole number
  uint8_t StationType : 3 = 0;    // 1 to 4; 0 for none
  bool HasFrequency : 1 = false;  // the frequency field held a number
  bool HasRadius : 1 = false;     // the radius field held a number
  // The frequency field rounded to thousandths (halves away from zero) minus Frequency: -1, 0
  // or 1, as the field's value times 1000 lies within one of its truncation.
  int8_t FrequencyRounding : 2 = 0;
  ShortText<kMaxLocatorLength> Locator;
  int16_t RadiusHigh = 0;  // the high 16 bits of the radius field's whole number
};
static_assert(sizeof(StationFields) == 16, "the marks for the outputs lie in padding");

// The frequency as written, in thousandths (kHz) rounded to the nearest; none for a blank
// field.
inline std::optional<int64_t> WrittenFrequency(const StationFields& f) {
  if (!f.HasFrequency) return std::nullopt;
  return int64_t{f.Frequency} + f.FrequencyRounding;
}
// The radius as written, its whole number truncated toward zero; none for a blank field.
inline std::optional<int32_t> WrittenRadius(const StationFields& f) {
  if (!f.HasRadius) return std::nullopt;
  const uint32_t whole =
      uint32_t{static_cast<uint16_t>(f.RadiusHigh)} << 16 | static_cast<uint16_t>(f.Radius);
  return static_cast<int32_t>(whole);
}

struct Station {
  int64_t EntryLine = 0;         // line of the record naming this station; 0: known from links only
  LinkId Links = LinkId::kNone;  // first entry of the link list
  uint32_t LinkCount = 0;
  StationFields Fields;
  Callsign Call;
  // Entries the list has where it lies: LinkCount, and those after them kept spare for it when
  // it last moved. The directory's own.
  uint32_t LinkRoom = 0;
};
// Ten million stations take 480 MB: a byte more each is 10 MB.
static_assert(sizeof(Station) == 48, "the room lies in what would be padding");

class Directory {
 public:
  Directory();
  ~Directory();
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  // Creates the sentinel: a blank station whose Call is six blanks. Any earlier content is
  // released first. expected_stations sizes the lookup table ahead (it grows past it).
  // keep_comments: whether StoreComment keeps the comments; a run whose outputs read none
  // saves their memory, the largest part of the directory on a file of long comments.
  void InitDirectory(uint64_t expected_stations, bool keep_comments = true);
  // The station whose Call is the first 9 characters of call, added blank if there is none.
  StationId FindOrAddStation(TextView call) { return FindOrAddStation(Callsign(call)); }
  StationId FindOrAddStation(const Callsign& call) { return FindOrAddStation(call, HashOf(call)); }

  // For a caller that asks for a lookup's memory ahead, so that several lookups overlap: the
  // hash is worked out once, for PrefetchLookup and then FindOrAddStation.
  static uint64_t HashOf(const Callsign& call) { return HashOf(SlotOf(call)); }
  void PrefetchLookup(uint64_t hash) const { Prefetch(&table_[HomeSlot(hash)]); }
  StationId FindOrAddStation(const Callsign& call, uint64_t hash) {
    const Slot wanted = SlotOf(call);
    const size_t mask = table_slots_ - 1;
    for (size_t i = HomeSlot(hash);; i = (i + 1) & mask) {
      const Slot& s = table_[i];
      if (s.id == 0) return AddStation(call, wanted, i);
      if (s.head == wanted.head && s.tail == wanted.tail) return StationId{s.id};
    }
  }
  // count new blank entries at the end of the list, ids first to first + count - 1; none for
  // a count of 0. Ids of the station's earlier entries may change; their order does not.
  LinkId AppendLinks(StationId station, uint32_t count);
  // Releases every record at once; the directory is empty until InitDirectory.
  void Release();
  // Lets the lookup table go once the directory is complete: no station is found or added
  // after it, until InitDirectory. The records stay.
  void ReleaseLookup() { FreeTable(); }

  Station& At(StationId id) { return stations_[Index(id) >> kChunkBits][Index(id) & kChunkMask]; }
  const Station& At(StationId id) const {
    return stations_[Index(id) >> kChunkBits][Index(id) & kChunkMask];
  }
  LinkEntry& Link(LinkId id) { return links_[Index(id) >> kChunkBits][Index(id) & kChunkMask]; }
  const LinkEntry& Link(LinkId id) const {
    return links_[Index(id) >> kChunkBits][Index(id) & kChunkMask];
  }

  // The entries of a station's link list, in the order written, consecutive in memory.
  std::span<const LinkEntry> LinksOf(const Station& s) const {
    if (s.LinkCount == 0) return {};
    return {&Link(s.Links), s.LinkCount};
  }
  // Forgets every note of the cross-check (LinkEntry::AnswerNote), for a walk from scratch.
  void ClearAnswerNotes();

  // A station's comment; empty where the directory keeps no comments, or keeps them no
  // longer (ReleaseComments).
  TextView CommentOf(StationId id) const;
  // Stores a comment, cut to kMaxCommentLength characters, for SetComment; kNone for the
  // empty comment, and for any where the directory keeps no comments.
  CommentId StoreComment(TextView comment);
  // For a caller that reads comments in no order of the ids: asks for the memory that
  // CommentOf reads first, so that the text can be asked for once it has come.
  void PrefetchComment(StationId id) const {
    if (keep_comments_) Prefetch(&comments_[Index(id) >> kChunkBits][Index(id) & kChunkMask]);
  }
  // Makes stored, from StoreComment, the station's comment.
  void SetComment(StationId id, CommentId stored) {
    if (keep_comments_) {
      comments_[Index(id) >> kChunkBits][Index(id) & kChunkMask] = CommentEntry(stored);
    }
  }
  bool KeepsComments() const { return keep_comments_; }
  // Lets every comment go, texts and table: from then on the directory keeps none, as if
  // InitDirectory had been told so, until InitDirectory. The records stay, and may be read
  // by other threads meanwhile; no thread may read a comment meanwhile.
  void ReleaseComments();

  // Ids 0 to StationCount() - 1 are taken, the sentinel's included.
  uint32_t StationCount() const { return station_count_; }

 private:
  static constexpr int kChunkBits = 12;
  static constexpr uint32_t kChunkSize = 1u << kChunkBits;
  static constexpr uint32_t kChunkMask = kChunkSize - 1;

  // A slot of the lookup table holds a callsign's own ten bytes, length and characters, which
  // are unique to it; id 0 (the sentinel, never looked up) marks it empty.
  struct Slot {
    uint64_t head;  // the length and the first 7 characters
    uint16_t tail;  // the 8th and 9th characters
    uint16_t unused;
    uint32_t id;
  };

  StationId NewStation(const Callsign& call);
  // Probes start at the first slot of a cache line of four, so that the line asked for ahead
  // of a lookup usually holds the whole probe.
  static constexpr size_t kLineSlots = 4;

  static Slot SlotOf(const Callsign& call) {  // without its id
    static_assert(sizeof(Callsign) == 10 && std::is_trivially_copyable_v<Callsign>,
                  "a callsign is a length byte and 9 characters");
    static_assert(offsetof(Slot, tail) == sizeof(Slot::head), "head, then tail, as the bytes lie");
    Slot slot{};
    std::memcpy(&slot, &call, sizeof(Callsign));
    return slot;
  }
  static uint64_t HashOf(const Slot& slot) {
    uint64_t key = slot.head ^ (uint64_t{slot.tail} * 0x9E3779B97F4A7C15ull);
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDull;
    key ^= key >> 33;
    key *= 0xC4CEB9FE1A85EC53ull;
    return key ^ (key >> 33);
  }
  // Both counts are powers of two: the mask keeps the bits that number a line.
  size_t HomeSlot(uint64_t hash) const { return hash & (table_slots_ - kLineSlots); }
  // Enters a station for a callsign not found, whose slot is slot and whose search ended at
  // the free slot i.
  StationId AddStation(const Callsign& call, Slot slot, size_t i);
  void Insert(const Slot& slot);
  LinkId NewLinks(uint32_t count);  // count blank entries, consecutive in ids and memory
  uint64_t LinksRoom() const;       // ids that can follow the last without a new block
  void BuildTable(uint64_t expected_stations);
  void ResizeTable(size_t slots);
  void FreeTable();

  std::pmr::monotonic_buffer_resource arena_;
  std::vector<Station*> stations_;  // chunks of kChunkSize stations
  std::vector<LinkEntry*> links_;   // chunks of kChunkSize link entries
  // Where comments are kept: their texts, and chunks of kChunkSize stations' numbers for
  // them, as StoreComment gave them, from an arena of their own; empty otherwise.
  CommentStore comment_texts_;
  std::pmr::monotonic_buffer_resource comment_arena_;
  std::vector<CommentEntry*> comments_;
  uint32_t station_count_ = 0;
  uint32_t link_count_ = 0;
  bool keep_comments_ = true;
  // Open addressing with linear probing, at most 70% full.
  Slot* table_ = nullptr;
  size_t table_slots_ = 0;  // a power of two
  size_t table_used_ = 0;
};

}  // namespace zorcheck

#endif  // ZORCHECK_DIRECTORY_DIRECTORY_H_
