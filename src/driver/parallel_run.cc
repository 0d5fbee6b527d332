#include "driver/parallel_run.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "common/prefetch.h"
#include "common/string_sink.h"
#include "driver/chunk_reader.h"
#include "driver/line_reader.h"
#include "parse/record_parser.h"
#include "report/report.h"

namespace zorcheck {
namespace {

// Room for records that doubles as it fills and keeps its size when cleared, so that a chunk
// of lines seldom allocates. What it holds moves as bytes.
template <typename T>
class Room {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  size_t size() const { return size_; }
  T& operator[](size_t i) { return data_[i]; }
  void clear() { size_ = 0; }
  // Room for n more after the last; they count once Commit takes them.
  T* Extend(size_t n) {
    if (size_ + n > capacity_) {
      size_t capacity = std::max(2 * capacity_, size_ + n);
      std::unique_ptr<T[]> bigger(new T[capacity]);
      std::copy_n(data_.get(), size_, bigger.get());
      data_ = std::move(bigger);
      capacity_ = capacity;
    }
    return data_.get() + size_;
  }
  void Commit(size_t n) { size_ += n; }

 private:
  std::unique_ptr<T[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// A chunk on its way: read, checked, entered into the shards and written.
struct Slot {
  explicit Slot(int shards) : shard_records(shards), shard_links(shards) {}

  Chunk chunk;
  int64_t first_line = 0;  // the number of the chunk's first line

  // What the check of the chunk found: its error lines, one text, with the line and the end
  // of each line's part.
  struct ErrorLines {
    int64_t line;
    size_t end;
  };
  StringSink error_sink;
  Output error_out{&error_sink};
  std::vector<ErrorLines> error_lines;
  ReportedFaults faults;  // where the run keeps its faults: the chunk's, in their order
  int64_t error_count = 0;
  // Its records whose callsign was accepted, and their links, by shard.
  Room<PendingRecord> records;
  Room<PendingLink> links;
  std::vector<std::vector<uint32_t>> shard_records;
  std::vector<std::vector<uint32_t>> shard_links;
  // The comments of its records, one after the other, until each shard has its copy: they
  // are parts of its lines, so that together they take no more bytes than the chunk.
  Room<char> comments;
  bool any_accepted = false;
  int64_t first_accepted_line = 0;
  Callsign first_call;
  ShortText<kMaxTextLength> first_call_field;
  Callsign last_call;
  TextCheck text;  // of its lines, when the run asks
  // With --lint: its log, and for each record the line of its station's record before (0 for
  // none) and the links the station had, as the shards find them.
  LintLog lint;
  std::vector<int64_t> earlier_lines;
  std::vector<uint32_t> links_before;

  std::atomic<bool> checked{false};
  std::atomic<int> resolved{0};  // shards that found the chunk's stations
  std::atomic<int> linked{0};    // shards that entered the chunk's links
};

constexpr int64_t kChunksPerKick = 4;
// Chunks in flight are what the threads check and the lanes enter; past this many threads the
// memory they would take buys nothing.
constexpr int kMaxCheckedAtOnce = 64;

// Tasks hold the pipeline, so that one still ending after the last chunk finds it there.
class Pipeline : public std::enable_shared_from_this<Pipeline> {
 public:
  Pipeline(ChunkSource& input, size_t read_size, WorkerPool& pool, RunState& run, Screen& screen,
           DirectoryShards& shards, TextCheck* text, LintLog* lint)
      : reader_(input, read_size),
        pool_(pool),
        run_(run),
        screen_(screen),
        shards_(shards),
        text_(text),
        lint_(lint),
        keep_comments_(shards.Shard(0).KeepsComments()),
        lanes_(shards.Count()) {
    const int slots = std::min(pool.Threads(), kMaxCheckedAtOnce) + 2 * kChunksPerKick;
    for (int i = 0; i < slots; ++i) slots_.push_back(std::make_unique<Slot>(shards.Count()));
  }

  // Returns the run-time error number of a failed read that ended the input, or 0.
  int Run();

 private:
  // The work of one shard: the chunks' stations found, then their links entered, each chunk
  // after the one before. One task at a time runs a lane.
  struct Lane {
    std::atomic<bool> scheduled{false};
    int64_t next_resolve = 0;
    int64_t next_link = 0;
  };

  Slot& SlotOf(int64_t c) { return *slots_[c % static_cast<int64_t>(slots_.size())]; }
  void Check(int64_t c);
  void Resolve(Slot& slot, int shard);
  void Link(Slot& slot, int shard);
  // Starts every lane not running, in one hand-over to the pool.
  void KickAll();
  // Whether chunk c, checked or resolved, starts the lanes: every few chunks and the last.
  static bool KicksLanes(int64_t c, bool last) {
    return c % kChunksPerKick == kChunksPerKick - 1 || last;
  }
  // Whether a lane that has reached these chunks has work.
  bool LaneHasWork(int64_t next_resolve, int64_t next_link);
  void RunLane(int shard);
  void Write(Slot& slot);
  // Hands a chunk's log, once entered, to the run's.
  void Retire(Slot& slot);

  ChunkReader reader_;
  WorkerPool& pool_;
  RunState& run_;
  Screen& screen_;
  DirectoryShards& shards_;
  TextCheck* text_;
  LintLog* lint_;
  const bool keep_comments_;  // whether a chunk copies its comments for the shards
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<Lane> lanes_;
  std::atomic<int64_t> chunks_read_{0};
  // Counts the events the reader and writer may wait for: a chunk checked, resolved whole
  // without a start of the lanes, or entered whole, or a task that ran out of memory.
  std::atomic<uint64_t> progress_{0};
  std::atomic<bool> out_of_memory_{false};
  // Tasks not yet ended; the run returns when there are none, so that no task touches the
  // shards, the pool or the run state after it.
  std::atomic<int64_t> in_flight_{0};

  void WaitForTasks() {
    for (int64_t n = in_flight_.load(std::memory_order_acquire); n != 0;
         n = in_flight_.load(std::memory_order_acquire)) {
      in_flight_.wait(n, std::memory_order_acquire);
    }
  }

  // Work as a task, which holds the pipeline. Memory exhausted on a worker is the run's to
  // stop, on its own thread. Whoever submits the task counts it in in_flight_.
  template <typename Work>
  std::function<void()> Task(Work work) {
    return [self = shared_from_this(), work] {
      try {
        work();
      } catch (const std::bad_alloc&) {
        self->out_of_memory_.store(true, std::memory_order_release);
        self->Progress();
      }
      if (self->in_flight_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        self->in_flight_.notify_all();
      }
    };
  }
  void Progress() {
    progress_.fetch_add(1, std::memory_order_acq_rel);
    progress_.notify_one();
  }
  // The writer's: the callsign of the last accepted record written.
  bool has_prev_call_ = false;
  Callsign prev_call_;
};

void Pipeline::Check(int64_t c) {
  Slot& s = SlotOf(c);
  RunState run;  // the chunk's own error lines and their count
  run.ErrorFile = &s.error_out;
  if (run_.Faults != nullptr) run.Faults = &s.faults;
  RecordScanner scanner(run);
  MemorySource source(s.chunk.View());
  LineReader lines(source, std::max<size_t>(s.chunk.size, 1));
  char* const comments = keep_comments_ ? s.comments.Extend(s.chunk.size) : nullptr;
  size_t comment_bytes = 0;
  int64_t errors = 0;
  for (int64_t line_no = s.first_line; !lines.AtEnd(); ++line_no) {
    bool is_comment_line = false;
    const TextView read = lines.ReadLine();
    if (text_ != nullptr) s.text.Add(read, lines.LastLineCut());
    if (lint_ != nullptr) s.lint.AddLine(line_no, read, lines.LastLineCut());
    TextView line = PrepareLine(read, is_comment_line);
    PendingRecord& r = *s.records.Extend(1);
    PendingLink* links = s.links.Extend(kMaxLinksPerLine);
    if (scanner.Scan(line, line_no, is_comment_line, r, links)) {
      if (lint_ != nullptr && run.ErrorCount == errors)
        s.lint.Scanned(r, links, scanner.DroppedText());
      if (!s.any_accepted) {
        s.any_accepted = true;
        s.first_accepted_line = line_no;
        s.first_call = r.Call;
        s.first_call_field = scanner.FirstCallField();
      }
      // The comment is kept where the line's bytes are not read over; the shard stores it.
      r.stored_comment = CommentId::kNone;
      if (comments != nullptr && r.stored_up_to == Stored::kComment) {
        std::copy_n(r.comment.data(), r.comment.size(), comments + comment_bytes);
        r.comment = TextView(comments + comment_bytes, r.comment.size());
        comment_bytes += r.comment.size();
      } else {
        r.comment = TextView();
      }
      r.hash = Directory::HashOf(r.Call);
      r.first_link = static_cast<uint32_t>(s.links.size());
      s.shard_records[shards_.ShardOf(r.hash)].push_back(static_cast<uint32_t>(s.records.size()));
      for (int i = 0; i < r.link_count; ++i) {
        if (!links[i].has_target) continue;
        links[i].hash = Directory::HashOf(links[i].Target);
        s.shard_links[shards_.ShardOf(links[i].hash)].push_back(r.first_link + i);
      }
      s.records.Commit(1);
      s.links.Commit(r.link_count);
    }
    if (run.ErrorCount != errors) {
      errors = run.ErrorCount;
      s.error_lines.push_back({line_no, s.error_sink.text.size() + s.error_out.Buffered()});
    }
  }
  s.error_out.Flush();
  s.error_count = errors;
  if (lint_ != nullptr) {
    s.earlier_lines.resize(s.records.size());
    s.links_before.resize(s.records.size());
  }
  if (s.any_accepted) s.last_call = scanner.PrevCall();
  // Once checked, the chunk may be written, entered and its slot taken by another chunk.
  const bool last = s.chunk.last;
  // Lanes look for work after they mark themselves idle; all in one order, so that either a
  // lane still running sees this chunk or a kick starts one. Idle lanes are started for every
  // few chunks only, so that each start has some work to do; the reader starts them before
  // it waits, so none waits for a start that does not come.
  s.checked.store(true);
  Progress();
  if (KicksLanes(c, last)) KickAll();
}

void Pipeline::Resolve(Slot& s, int k) {
  Directory& d = shards_.Shard(k);
  const std::vector<uint32_t>& records = s.shard_records[k];
  for (size_t j = 0; j < records.size(); ++j) {
    if (j + kPrefetchAhead < records.size())
      d.PrefetchLookup(s.records[records[j + kPrefetchAhead]].hash);
    PendingRecord& r = s.records[records[j]];
    r.station = d.FindOrAddStation(r.Call, r.hash);
    if (lint_ != nullptr) s.earlier_lines[records[j]] = d.At(r.station).EntryLine;
    // The comment moves from the chunk's own room into the shard's.
    if (!r.comment.empty()) r.stored_comment = d.StoreComment(r.comment);
    StoreFields(r, d, r.station);
  }
  const std::vector<uint32_t>& links = s.shard_links[k];
  for (size_t j = 0; j < links.size(); ++j) {
    if (j + kPrefetchAhead < links.size())
      d.PrefetchLookup(s.links[links[j + kPrefetchAhead]].hash);
    PendingLink& l = s.links[links[j]];
    l.resolved = shards_.GlobalId(k, d.FindOrAddStation(l.Target, l.hash));
  }
}

void Pipeline::Link(Slot& s, int k) {
  Directory& d = shards_.Shard(k);
  const std::vector<uint32_t>& records = s.shard_records[k];
  for (size_t j = 0; j < records.size(); ++j) {
    if (j + 8 < records.size()) Prefetch(&d.At(s.records[records[j + 8]].station));
    const PendingRecord& r = s.records[records[j]];
    if (lint_ != nullptr) s.links_before[records[j]] = d.At(r.station).LinkCount;
    if (r.link_count == 0) continue;
    LinkEntry* entries = &d.Link(d.AppendLinks(r.station, r.link_count));
    for (int i = 0; i < r.link_count; ++i) {
      const PendingLink& l = s.links[r.first_link + i];
      entries[i].LinkType = l.LinkType;
      if (l.has_target) entries[i].Target = l.resolved;
    }
  }
}

bool Pipeline::LaneHasWork(int64_t next_resolve, int64_t next_link) {
  if (next_resolve < chunks_read_.load() && SlotOf(next_resolve).checked.load()) return true;
  return next_link < next_resolve && SlotOf(next_link).resolved.load() == shards_.Count();
}

void Pipeline::KickAll() {
  std::vector<std::function<void()>> starts;
  for (int k = 0; k < shards_.Count(); ++k) {
    if (!lanes_[k].scheduled.exchange(true)) starts.push_back(Task([this, k] { RunLane(k); }));
  }
  if (starts.empty()) return;
  const auto count = static_cast<int64_t>(starts.size());
  in_flight_.fetch_add(count, std::memory_order_relaxed);
  try {
    pool_.SubmitFirst(std::move(starts));
  } catch (...) {
    // None was queued: the run, which stops, waits for none of them.
    in_flight_.fetch_sub(count, std::memory_order_relaxed);
    throw;
  }
}

void Pipeline::RunLane(int k) {
  Lane& lane = lanes_[k];
  for (;;) {
    while (LaneHasWork(lane.next_resolve, lane.next_link)) {
      const int64_t read = chunks_read_.load();
      if (lane.next_resolve < read && SlotOf(lane.next_resolve).checked.load()) {
        const int64_t c = lane.next_resolve++;
        Slot& s = SlotOf(c);
        Resolve(s, k);
        // The lanes stopped are started to enter the links every few chunks; in between, a
        // reader that waits is told, since it starts them before it waits again. Once
        // resolved whole, the chunk may be entered and its slot taken.
        const bool last = s.chunk.last;
        if (s.resolved.fetch_add(1) + 1 == shards_.Count()) {
          if (KicksLanes(c, last)) {
            KickAll();
          } else {
            Progress();
          }
        }
      } else {
        Slot& s = SlotOf(lane.next_link++);
        Link(s, k);
        if (s.linked.fetch_add(1) + 1 == shards_.Count()) Progress();
      }
    }
    // Work that comes while the lane ends would otherwise wait for the next kick. Once the
    // lane is given up, another task may run it: only what it had reached is looked at.
    const int64_t next_resolve = lane.next_resolve, next_link = lane.next_link;
    lane.scheduled.store(false);
    if (!LaneHasWork(next_resolve, next_link) || lane.scheduled.exchange(true)) return;
  }
}

void Pipeline::Write(Slot& s) {
  Output& out = *run_.ErrorFile;
  int64_t double_entry_line = 0;
  if (s.any_accepted) {
    if (has_prev_call_ && s.first_call == prev_call_) double_entry_line = s.first_accepted_line;
    prev_call_ = s.last_call;
    has_prev_call_ = true;
  }
  size_t e = 0, from = 0, fault = 0;
  const int64_t end = s.first_line + s.chunk.lines;
  for (int64_t line = s.first_line; line < end; ++line) {
    screen_.PutCounter(line);
    if (line == double_entry_line) {
      ReportError(run_, line, ErrorCode::DoubleEntry, s.first_call_field);
    }
    if (e < s.error_lines.size() && s.error_lines[e].line == line) {
      out.Put(TextView(s.error_sink.text.data() + from, s.error_lines[e].end - from));
      from = s.error_lines[e].end;
      ++e;
      if (run_.Faults != nullptr) {
        size_t last = fault;
        while (last < s.faults.Size() && s.faults[last].line == line) ++last;
        run_.Faults->Append(s.faults, fault, last);
        fault = last;
      }
    }
  }
  run_.ErrorCount += s.error_count;
  if (text_ != nullptr) text_->Add(s.text);
}

void Pipeline::Retire(Slot& s) {
  for (size_t i = 0; i < s.records.size(); ++i) {
    if (s.earlier_lines[i] == 0) continue;
    const PendingRecord& r = s.records[i];
    lint_->Repeated(r, shards_.GlobalId(shards_.ShardOf(r.hash), r.station), s.earlier_lines[i],
                    s.links_before[i]);
  }
  lint_->Append(s.lint);
}

int Pipeline::Run() {
  int64_t read = 0, written = 0, retired = 0;
  int read_error = 0;
  int64_t next_line = 1;
  bool ended = false;
  const int64_t room = static_cast<int64_t>(slots_.size());
  for (;;) {
    const uint64_t seen = progress_.load(std::memory_order_acquire);
    if (out_of_memory_.load(std::memory_order_acquire)) {
      WaitForTasks();
      OutOfMemory();
    }
    while (retired < written &&
           SlotOf(retired).linked.load(std::memory_order_acquire) == shards_.Count()) {
      if (lint_ != nullptr) Retire(SlotOf(retired));
      ++retired;
    }
    if (!ended && read < retired + room) {
      Slot& s = SlotOf(read);
      if (!reader_.Next(s.chunk)) {
        ended = true;
        continue;
      }
      ended = s.chunk.last;
      read_error = s.chunk.read_error;
      s.first_line = next_line;
      next_line += s.chunk.lines;
      s.error_sink.text.clear();
      s.error_lines.clear();
      s.faults.Clear();
      s.records.clear();
      s.links.clear();
      for (auto& v : s.shard_records) v.clear();
      for (auto& v : s.shard_links) v.clear();
      s.comments.clear();
      s.any_accepted = false;
      s.text = TextCheck();
      if (lint_ != nullptr) s.lint = LintLog();
      s.checked.store(false);
      s.resolved.store(0);
      s.linked.store(0);
      const int64_t c = read++;
      chunks_read_.store(read);
      std::function<void()> check = Task([this, c] { Check(c); });
      in_flight_.fetch_add(1, std::memory_order_relaxed);
      pool_.Submit(std::move(check));
      continue;
    }
    if (written < read && SlotOf(written).checked.load(std::memory_order_acquire)) {
      Write(SlotOf(written++));
      continue;
    }
    if (ended && retired == read) break;
    KickAll();
    progress_.wait(seen, std::memory_order_acquire);
  }
  WaitForTasks();
  run_.LineNo = next_line - 1;
  run_.RecordCount = next_line - 1;
  return read_error;
}

}  // namespace

int ParallelFirstPass(ChunkSource& input, size_t read_size, WorkerPool& pool, RunState& run,
                      Screen& screen, DirectoryShards& shards, TextCheck* text, LintLog* lint) {
  return std::make_shared<Pipeline>(input, read_size, pool, run, screen, shards, text, lint)->Run();
}

std::vector<LinkFault> FindLinkFaultsInParallel(DirectoryShards& shards, WorkerPool& pool,
                                                std::vector<MissingLink>* missing) {
  // Every shard in as many parts as make one for each thread at least.
  const int per_shard = std::max(1, (pool.Threads() + shards.Count() - 1) / shards.Count());
  std::vector<std::vector<LinkFault>> parts(shards.Count() * per_shard);
  std::vector<std::vector<MissingLink>> missing_parts(missing != nullptr ? parts.size() : 0);
  try {
    pool.ParallelFor(parts.size(), [&](size_t i) {
      const int k = static_cast<int>(i) / per_shard, part = static_cast<int>(i) % per_shard;
      parts[i] = FindLinkFaults(shards, k, part, per_shard,
                                missing != nullptr ? &missing_parts[i] : nullptr);
    });
  } catch (const std::bad_alloc&) {
    OutOfMemory();  // on this thread, which may stop the run
  }
  for (const auto& part : missing_parts) missing->insert(missing->end(), part.begin(), part.end());
  return MergeLinkFaults(parts);
}

}  // namespace zorcheck
