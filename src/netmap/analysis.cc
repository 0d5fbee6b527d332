#include "netmap/analysis.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <functional>
#include <numeric>
#include <optional>
#include <utility>

#include "common/prefetch.h"
#include "netmap/cut_off.h"
#include "parallel/list_rank.h"
#include "parallel/parts.h"
#include "parallel/sparse_table.h"
#include "parallel/union_find.h"
#include "parallel/unset_vector.h"

namespace zorcheck {

namespace {

// "None" for a discovery time, of a station the search has not reached, and for the pair a
// search tree's root was reached by.
constexpr uint32_t kNotReached = UINT32_MAX;
constexpr uint32_t kNoPair = UINT32_MAX;

// Neighbours of each station, with the pair that joins them and where the neighbour's own
// neighbours lie: those of station v are List[Start[v]] to List[Start[v + 1] - 1], in the
// order of their pairs. A station reached is searched at once, so its neighbours are asked
// for ahead together with its discovery time, both found in the entry that leads to it.
struct Neighbour {
  uint32_t station;
  uint32_t pair;
  uint32_t begin;  // of the neighbour's neighbours
  uint32_t end;
};
struct Neighbours {
  std::vector<uint32_t> start;
  std::vector<Neighbour> list;
};

// In a counting sort of the pairs by each of their stations.
Neighbours FindNeighbours(uint32_t n, const std::vector<LinkPair>& pairs) {
  Neighbours found;
  std::vector<uint32_t>& start = found.start;
  start.assign(n + 1, 0);
  for (const LinkPair& p : pairs) {
    ++start[p.a + 1];
    ++start[p.b + 1];
  }
  std::partial_sum(start.begin(), start.end(), start.begin());
  found.list.resize(start[n]);
  std::vector<uint32_t> next(start.begin(), start.end() - 1);
  for (uint32_t k = 0; k < pairs.size(); ++k) {
    const uint32_t a = pairs[k].a, b = pairs[k].b;
    found.list[next[a]++] = {b, k, start[b], start[b + 1]};
    found.list[next[b]++] = {a, k, start[a], start[a + 1]};
  }
  return found;
}

// One depth-first search with low links from each station not yet reached, in their order;
// its tree is the forest, its discovery times the preorder numbers.
class DepthFirstSearch {
 public:
  DepthFirstSearch(uint32_t n, const Neighbours& found, SpanningForest& forest)
      : n_(n), start_(found.start), neighbours_(found.list), forest_(forest), order_(forest.order) {
    order_.assign(n, kNotReached);
    forest_.station.assign(n, 0);
    forest_.size.assign(n, 0);
    forest_.part.assign(n, 0);
    // A search may go as deep as the network is large. Room for that much is taken at once,
    // which costs no memory where it is not used; a stack that grows copies itself.
    stack_.reserve(n);
    parts_.reserve(n);
    shape_.island.resize(n);
  }

  NetworkShape Run() {
    for (uint32_t root = 0; root < n_; ++root) {
      if (order_[root] != kNotReached) continue;
      const size_t first_bridge = shape_.bridges.size();
      SearchIsland(root);
      FinishIsland(root, first_bridge);
    }
    return std::move(shape_);
  }

 private:
  struct Frame {
    uint32_t station;
    uint32_t order;
    uint32_t low;        // lowest discovery time reachable from its tree by one back link
    uint32_t size;       // stations of its search tree, itself included
    uint32_t tree_pair;  // the pair it was reached by
    uint32_t next;       // its next neighbour to look at
    uint32_t end;        // past its last neighbour
    uint32_t parts;      // parts cut off below it found so far
    uint32_t parts_sum;  // their stations
  };
  // A cut of the current island, before its size is known: the station, its parts in
  // island_cut_parts_ and their stations.
  struct IslandCut {
    uint32_t station;
    uint32_t parts;
    uint32_t parts_sum;
  };

  void Enter(uint32_t v, uint32_t pair, uint32_t begin, uint32_t end, uint32_t island) {
    const uint32_t discovered = time_++;
    order_[v] = discovered;
    forest_.station[discovered] = v;
    stack_.push_back({v, discovered, discovered, 1, pair, begin, end, 0, 0});
    shape_.island[v] = island;
    // Its neighbours are looked at next, one after the other, and those not yet reached are
    // searched: their times and neighbours are asked for at once.
    for (uint32_t i = begin; i < end; ++i) {
      Prefetch(&order_[neighbours_[i].station]);
      Prefetch(&neighbours_[neighbours_[i].begin]);
    }
  }

  // Takes the station on top of the stack off, its tree searched, and hands what it found to
  // its parent.
  void Leave() {
    const Frame f = stack_.back();
    stack_.pop_back();
    forest_.size[f.order] = f.size;
    if (f.parts > 0) {
      island_cuts_.push_back({f.station, f.parts, f.parts_sum});
      island_cut_parts_.insert(island_cut_parts_.end(), parts_.end() - f.parts, parts_.end());
      parts_.resize(parts_.size() - f.parts);
    }
    if (stack_.empty()) return;
    Frame& u = stack_.back();
    u.low = std::min(u.low, f.low);
    u.size += f.size;
    // Each child's tree cut off is a part of its own.
    forest_.part[f.order] = f.low >= u.order ? f.station : kJoinedAbove;
    if (f.low >= u.order) {  // nothing below v reaches above its parent: v's tree is cut off
      parts_.push_back(f.size);
      ++u.parts;
      u.parts_sum += f.size;
    }
    if (f.low > u.order) {  // nor the parent itself: the pair is a bridge
      // A pair's a is numbered before its b: no need to look the pair up.
      const bool v_is_b = f.station > u.station;
      // The other side is filled in when the island's size is known.
      shape_.bridges.push_back({f.tree_pair, v_is_b ? 0 : f.size, v_is_b ? f.size : 0, {}});
    }
  }

  void SearchIsland(uint32_t root) {
    island_cuts_.clear();
    island_cut_parts_.clear();
    const uint32_t island = static_cast<uint32_t>(shape_.island_size.size());
    Enter(root, kNoPair, start_[root], start_[root + 1], island);
    while (!stack_.empty()) {
      Frame& s = stack_.back();
      if (s.next == s.end) {
        Leave();
        continue;
      }
      const Neighbour w = neighbours_[s.next++];
      if (w.pair == s.tree_pair) continue;
      const uint32_t discovered = order_[w.station];
      if (discovered == kNotReached) {
        Enter(w.station, w.pair, w.begin, w.end, island);  // s is no longer valid
      } else {
        s.low = std::min(s.low, discovered);
      }
    }
  }

  // The island searched from root is whole: the other sides of its bridges and the parts of
  // its cuts on the side the search came from.
  void FinishIsland(uint32_t root, size_t first_bridge) {
    const uint32_t total = time_ - order_[root];  // the stations found from its root
    shape_.island_size.push_back(total);
    for (size_t k = first_bridge; k < shape_.bridges.size(); ++k) {
      Bridge& b = shape_.bridges[k];
      if (b.size_a == 0) b.size_a = total - b.size_b;
      if (b.size_b == 0) b.size_b = total - b.size_a;
    }
    std::vector<uint32_t>& sizes = shape_.part_sizes;
    size_t at = 0;
    for (const auto& [v, count, parts_sum] : island_cuts_) {
      const uint32_t first = static_cast<uint32_t>(sizes.size());
      sizes.insert(sizes.end(), island_cut_parts_.begin() + at,
                   island_cut_parts_.begin() + at + count);
      at += count;
      const uint32_t rest = total - 1 - parts_sum;
      if (rest > 0) sizes.push_back(rest);
      const uint32_t part_count = static_cast<uint32_t>(sizes.size()) - first;
      if (part_count < 2) {  // a single part: v's loss splits nothing
        sizes.resize(first);
        continue;
      }
      std::sort(sizes.begin() + first, sizes.end(), std::greater<>());
      shape_.cuts.push_back({v, first, part_count, {}});
    }
  }

  const uint32_t n_;
  const std::vector<uint32_t>& start_;
  const std::vector<Neighbour>& neighbours_;
  SpanningForest& forest_;
  // Discovery times: on large networks nearly every look at a neighbour's is a cache miss, so
  // they lie apart from the rest of a station's state, which lives in its frame on the stack
  // while it is searched.
  UnsetVector<uint32_t>& order_;
  std::vector<Frame> stack_;
  // Sizes of the parts cut off below the stations on the stack: a station's own lie on top
  // when it is left, as its children's were taken off when they were left.
  std::vector<uint32_t> parts_;
  std::vector<IslandCut> island_cuts_;
  std::vector<uint32_t> island_cut_parts_;
  NetworkShape shape_;
  uint32_t time_ = 0;
};

// The parallel form. A spanning forest and its islands come from joining the stations of every
// pair at once; an Euler tour of each tree, put in order as one list, gives each station's
// preorder number, parent and tree size, so that a station's tree is the run of preorder
// numbers from its own. A pair outside the forest is a cross link when neither end lies in the
// other's tree. low and high are the least and greatest preorder number reached from a
// station's tree by one link outside the forest, its own numbers included:
// - the pair to a station's parent is a bridge when that station's tree reaches nothing
//   outside itself;
// - it is a fence when the tree reaches nothing outside its parent's tree.
// Stations joined by pairs to their parents that are no fences and by cross links fall into
// groups; each group that holds no tree's root is, with the parent of its top station (its
// head), one piece of the island that no single loss splits. A station's loss splits off the
// groups it heads, each of the trees of its members that hang from it, and leaves the rest of
// its island together.

// The least and greatest preorder number reached from a station's tree, or from a run of
// them: side by side, as they are read and written together.
struct Reach {
  uint32_t low, high;
  bool Within(uint32_t from, uint32_t to) const { return low >= from && high <= to; }
};
Reach Combined(Reach a, Reach b) {
  return {std::min(a.low, b.low), std::max(a.high, b.high)};
}

// The reach of each preorder number joined over runs of them: blocks of kBlock numbers, and a
// table of each power of two of blocks.
class RunBounds {
 public:
  RunBounds(UnsetVector<Reach> reach, size_t parts, WorkerPool& pool)
      : reach_(std::move(reach)), blocks_(BlockReaches(reach_, parts, pool), pool) {}

  // The reach of first to last.
  Reach Of(uint32_t first, uint32_t last) const {
    const uint32_t first_block = first / kBlock, last_block = last / kBlock;
    if (first_block == last_block) return Scan(reach_, first, last + 1);
    Reach r = Combined(Scan(reach_, first, (first_block + 1) * kBlock),
                       Scan(reach_, last_block * kBlock, last + 1));
    if (first_block + 1 < last_block) r = Combined(r, blocks_.Of(first_block + 1, last_block));
    return r;
  }

 private:
  static constexpr uint32_t kBlock = 32;
  struct Combine {
    Reach operator()(Reach a, Reach b) const { return Combined(a, b); }
  };

  static Reach Scan(const UnsetVector<Reach>& reach, uint32_t first, uint32_t end) {
    Reach r{UINT32_MAX, 0};
    for (uint32_t i = first; i < end; ++i) r = Combined(r, reach[i]);
    return r;
  }
  static std::vector<Reach> BlockReaches(const UnsetVector<Reach>& reach, size_t parts,
                                         WorkerPool& pool) {
    std::vector<Reach> blocks((reach.size() + kBlock - 1) / kBlock);
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t end = RangeStart(blocks.size(), part + 1, parts);
      for (uint32_t b = RangeStart(blocks.size(), part, parts); b < end; ++b) {
        blocks[b] = Scan(reach, b * kBlock, std::min<size_t>(reach.size(), size_t{b + 1} * kBlock));
      }
    });
    return blocks;
  }

  UnsetVector<Reach> reach_;
  SparseTable<Reach, Combine> blocks_;
};

// Changes a counter or bound that several threads change at once: adds to it, lowers it to value
// if that is less, raises it to value if that is more.
void AddTo(uint32_t& counter, uint32_t value) {
  std::atomic_ref(counter).fetch_add(value, std::memory_order_relaxed);
}
void LowerTo(uint32_t& bound, uint32_t value) {
  std::atomic_ref<uint32_t> b(bound);
  for (uint32_t now = b.load(std::memory_order_relaxed);
       value < now && !b.compare_exchange_weak(now, value, std::memory_order_relaxed);) {
  }
}
void RaiseTo(uint32_t& bound, uint32_t value) {
  std::atomic_ref<uint32_t> b(bound);
  for (uint32_t now = b.load(std::memory_order_relaxed);
       value > now && !b.compare_exchange_weak(now, value, std::memory_order_relaxed);) {
  }
}

// The values of each part's list, one after the other.
template <typename T>
std::vector<T> Joined(std::vector<std::vector<T>>& lists) {
  std::vector<T> all;
  size_t total = 0;
  for (const std::vector<T>& l : lists) total += l.size();
  all.reserve(total);
  for (std::vector<T>& l : lists) {
    all.insert(all.end(), l.begin(), l.end());
    LetGo(l);
  }
  return all;
}

// Places among 0 to count - 1, marked from several threads at once, then counted: how many
// marks lie at or before a place.
class Marks {
 public:
  explicit Marks(uint32_t count) : words_((count + 63) / 64, 0), before_(words_.size()) {}

  // Safe alongside other Marks.
  void Mark(uint32_t i) {
    std::atomic_ref(words_[i / 64]).fetch_or(uint64_t{1} << (i % 64), std::memory_order_relaxed);
  }
  // Once every Mark has returned; before Through.
  void Count() {
    uint32_t sum = 0;
    for (size_t w = 0; w < words_.size(); ++w) {
      before_[w] = sum;
      sum += static_cast<uint32_t>(std::popcount(words_[w]));
    }
  }
  uint32_t Through(uint32_t i) const {
    const uint64_t upto = (uint64_t{2} << (i % 64)) - 1;  // bits 0 to i % 64
    return before_[i / 64] + static_cast<uint32_t>(std::popcount(words_[i / 64] & upto));
  }

 private:
  std::vector<uint64_t> words_;
  std::vector<uint32_t> before_;  // marks in the words before each
};

// The spanning forest found from the tours, by preorder number but for order. Stations alone
// in their islands have no preorder number.
struct Forest {
  UnsetVector<uint32_t> order;        // of each station, its preorder number; 0 if alone
  UnsetVector<uint32_t> size;         // stations of its tree, itself included
  UnsetVector<uint32_t> parent;       // its parent's preorder number; kNoStation for a root
  UnsetVector<uint32_t> parent_pair;  // the pair to its parent
};

// The forest of the tree pairs (their indices into pairs, ascending), each tree rooted at its
// first station (roots, in order), from the Euler tours; the tree pairs are let go once read.
// Arcs are numbered in 32 bits, which holds networks of fewer than 2^31 stations.
Forest TourForest(uint32_t n, const std::vector<LinkPair>& pairs, UnsetVector<uint32_t> tree,
                  const std::vector<uint32_t>& roots, size_t parts, WorkerPool& pool) {
  const uint32_t t = static_cast<uint32_t>(tree.size()), arcs = 2 * t;
  const uint32_t trees = static_cast<uint32_t>(roots.size()), numbered = t + trees;
  // Arc 2e runs from the a of tree pair e to its b, 2e + 1 back.
  const auto from = [&](uint32_t arc) {
    const LinkPair& p = pairs[tree[arc >> 1]];
    return arc & 1 ? p.b : p.a;
  };
  UnsetVector<uint32_t> place;       // of each arc in the tour
  std::vector<uint32_t> tour_start;  // of each tree's tour
  {
    // The arcs leaving each station, out[begin(v)] to out[end[v] - 1]; at, each arc's place
    // there. Consecutive pairs mostly share a station, whose count is raised once.
    UnsetVector<uint32_t> end = Filled<uint32_t>(n + 1, 0, pool), out(arcs), at(arcs);
    const auto by_runs = [&](uint32_t first, uint32_t stop, auto station, auto run) {
      for (uint32_t e = first; e < stop;) {
        uint32_t next = e + 1;
        while (next < stop && station(next) == station(e)) ++next;
        run(station(e), e, next);
        e = next;
      }
    };
    const auto end_a = [&](uint32_t e) { return pairs[tree[e]].a; };
    const auto end_b = [&](uint32_t e) { return pairs[tree[e]].b; };
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t first = RangeStart(t, part, parts), stop = RangeStart(t, part + 1, parts);
      const auto count = [&](uint32_t v, uint32_t e, uint32_t next) {
        AddTo(end[v + 1], next - e);
      };
      by_runs(first, stop, end_a, count);
      by_runs(first, stop, end_b, count);
    });
    std::partial_sum(end.begin(), end.end(), end.begin());
    // end[v] is where v's arcs begin; each run of them placed moves it on, to their end.
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t first = RangeStart(t, part, parts), stop = RangeStart(t, part + 1, parts);
      for (uint32_t side = 0; side < 2; ++side) {
        const auto place_run = [&](uint32_t v, uint32_t e, uint32_t next) {
          uint32_t i = std::atomic_ref(end[v]).fetch_add(next - e, std::memory_order_relaxed);
          for (; e < next; ++e, ++i) {
            out[i] = 2 * e + side;
            at[2 * e + side] = i;
          }
        };
        if (side == 0) {
          by_runs(first, stop, end_a, place_run);
        } else {
          by_runs(first, stop, end_b, place_run);
        }
      }
    });
    const auto begin = [&](uint32_t v) { return v == 0 ? 0 : end[v - 1]; };
    // After an arc into w comes the arc out of w that follows the way back in w's list. An
    // arc and its way back are taken together, so that at is read and written over in place.
    UnsetVector<uint32_t>& after = at;
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t stop = RangeStart(t, part + 1, parts);
      for (uint32_t e = RangeStart(t, part, parts); e < stop; ++e) {
        const LinkPair& p = pairs[tree[e]];
        uint32_t into_b = at[2 * e + 1] + 1, into_a = at[2 * e] + 1;
        if (into_b == end[p.b]) into_b = begin(p.b);
        if (into_a == end[p.a]) into_a = begin(p.a);
        after[2 * e] = out[into_b];
        after[2 * e + 1] = out[into_a];
      }
    });
    // Each tour begins with its root's first arc; the last arc into the root leads on to the
    // next tree's tour.
    std::vector<uint32_t> first_arc(trees);
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t stop = RangeStart(trees, part + 1, parts);
      for (uint32_t j = RangeStart(trees, part, parts); j < stop; ++j) {
        const uint32_t last = out[end[roots[j]] - 1] ^ 1;
        after[last] = j + 1 < trees ? out[begin(roots[j + 1])] : kListEnd;
        first_arc[j] = out[begin(roots[j])];
      }
    });
    // What the ranking does not read is let go before it takes its own arrays.
    LetGo(end);
    LetGo(out);
    place = RankList(std::move(after), first_arc[0], pool);
    tour_start.resize(trees);
    for (uint32_t j = 0; j < trees; ++j) tour_start[j] = place[first_arc[j]];
  }
  // An arc goes down the tree when it comes before its way back; each arc down reaches a
  // station, numbered after the stations reached before it and the roots of the trees so far.
  // Each tree pair's arc down is found from its two places and marked there; so is the start
  // of each tour.
  Marks downs(arcs), starts(arcs);
  const auto down = [&](uint32_t e) { return place[2 * e] < place[2 * e + 1] ? 2 * e : 2 * e + 1; };
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t stop = RangeStart(t, part + 1, parts);
    for (uint32_t e = RangeStart(t, part, parts); e < stop; ++e) downs.Mark(place[down(e)]);
  });
  for (uint32_t j = 0; j < trees; ++j) starts.Mark(tour_start[j]);
  downs.Count();
  starts.Count();
  // The parents are stations at first; the stations' numbers are written once the tours and
  // the tree pairs are let go, each the end of the pair to its parent that is not the parent.
  Forest forest;
  forest.size = UnsetVector<uint32_t>(numbered);
  forest.parent = UnsetVector<uint32_t>(numbered);
  forest.parent_pair = UnsetVector<uint32_t>(numbered);
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t stop = RangeStart(t, part + 1, parts);
    for (uint32_t e = RangeStart(t, part, parts); e < stop; ++e) {
      const uint32_t arc = down(e), i = place[arc], back = place[arc ^ 1];
      const uint32_t c = downs.Through(i) + starts.Through(i) - 1;
      forest.size[c] = (back - i + 1) / 2;
      forest.parent[c] = from(arc);
      forest.parent_pair[c] = tree[e];
    }
  });
  std::vector<uint32_t> root_number(trees);
  for (uint32_t j = 0; j < trees; ++j) {
    const uint32_t length = (j + 1 < trees ? tour_start[j + 1] : arcs) - tour_start[j];
    const uint32_t c = root_number[j] = tour_start[j] / 2 + j;
    forest.size[c] = length / 2 + 1;
    forest.parent[c] = kNoStation;
    forest.parent_pair[c] = kNoPair;
  }
  LetGo(place);
  LetGo(tree);
  forest.order = Filled<uint32_t>(n, 0, pool);
  for (uint32_t j = 0; j < trees; ++j) forest.order[roots[j]] = root_number[j];
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t stop = RangeStart(numbered, part + 1, parts);
    for (uint32_t c = RangeStart(numbered, part, parts); c < stop; ++c) {
      const uint32_t p = forest.parent[c];
      if (p == kNoStation) continue;
      const LinkPair& pair = pairs[forest.parent_pair[c]];
      forest.order[pair.a == p ? pair.b : pair.a] = c;
    }
  });
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t stop = RangeStart(numbered, part + 1, parts);
    for (uint32_t c = RangeStart(numbered, part, parts); c < stop; ++c) {
      if (forest.parent[c] != kNoStation) forest.parent[c] = forest.order[forest.parent[c]];
    }
  });
  return forest;
}

NetworkShape SearchInParallel(uint32_t n, const std::vector<LinkPair>& pairs, WorkerPool& pool,
                              SpanningForest& spanning) {
  const size_t parts = PartsFor(pool);
  const uint32_t m = static_cast<uint32_t>(pairs.size());
  NetworkShape shape;
  shape.island.resize(n);
  // Islands, numbered in the order of their first stations, and a spanning forest.
  UnsetVector<uint8_t> in_tree(m);
  UnsetVector<uint32_t> tree;   // the tree pairs' indices, ascending
  std::vector<uint32_t> roots;  // of the trees of more than one station, in order
  {
    ConcurrentUnionFind islands(n, pool);
    // Each part counts its tree pairs, then writes them where its own begin.
    std::vector<uint32_t> tree_first(parts + 1, 0);
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t end = RangeStart(m, part + 1, parts);
      uint32_t count = 0;
      for (uint32_t k = RangeStart(m, part, parts); k < end; ++k) {
        in_tree[k] = islands.Union(pairs[k].a, pairs[k].b);
        count += in_tree[k];
      }
      tree_first[part + 1] = count;
    });
    std::partial_sum(tree_first.begin(), tree_first.end(), tree_first.begin());
    tree = UnsetVector<uint32_t>(tree_first[parts]);
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t end = RangeStart(m, part + 1, parts);
      uint32_t e = tree_first[part];
      for (uint32_t k = RangeStart(m, part, parts); k < end; ++k) {
        if (in_tree[k]) tree[e++] = k;
      }
    });
    std::vector<uint32_t> firsts(parts + 1, 0);
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t end = RangeStart(n, part + 1, parts);
      uint32_t count = 0;
      for (uint32_t v = RangeStart(n, part, parts); v < end; ++v) count += islands.Find(v) == v;
      firsts[part + 1] = count;
    });
    std::partial_sum(firsts.begin(), firsts.end(), firsts.begin());
    shape.island_size.assign(firsts[parts], 1);
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t end = RangeStart(n, part + 1, parts);
      uint32_t island = firsts[part];
      for (uint32_t v = RangeStart(n, part, parts); v < end; ++v) {
        if (islands.Find(v) == v) shape.island[v] = island++;
      }
    });
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t end = RangeStart(n, part + 1, parts);
      for (uint32_t v = RangeStart(n, part, parts); v < end; ++v) {
        const uint32_t r = islands.Find(v);
        if (r != v) shape.island[v] = shape.island[r];
      }
    });
    // Roots of trees: the first stations of islands of more than one.
    std::vector<std::vector<uint32_t>> found_roots(parts);
    UnsetVector<uint8_t> has_tree = Filled<uint8_t>(n, 0, pool);
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t end = RangeStart(tree.size(), part + 1, parts);
      for (uint32_t e = RangeStart(tree.size(), part, parts); e < end; ++e) {
        std::atomic_ref(has_tree[islands.Find(pairs[tree[e]].a)])
            .store(1, std::memory_order_relaxed);
      }
    });
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t end = RangeStart(n, part + 1, parts);
      for (uint32_t v = RangeStart(n, part, parts); v < end; ++v) {
        if (has_tree[v]) found_roots[part].push_back(v);
      }
    });
    roots = Joined(found_roots);
  }
  if (tree.empty()) return shape;
  Forest forest = TourForest(n, pairs, std::move(tree), roots, parts, pool);
  const uint32_t numbered = static_cast<uint32_t>(forest.size.size());
  const UnsetVector<uint32_t>& order = forest.order;
  const UnsetVector<uint32_t>& size = forest.size;
  const UnsetVector<uint32_t>& parent = forest.parent;
  for (uint32_t r : roots) shape.island_size[shape.island[r]] = size[order[r]];

  std::optional<RunBounds> bounds;
  {
    UnsetVector<Reach> reach(numbered);
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t end = RangeStart(numbered, part + 1, parts);
      for (uint32_t c = RangeStart(numbered, part, parts); c < end; ++c) reach[c] = {c, c};
    });
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t end = RangeStart(m, part + 1, parts);
      for (uint32_t k = RangeStart(m, part, parts); k < end; ++k) {
        if (in_tree[k]) continue;
        const uint32_t a = order[pairs[k].a], b = order[pairs[k].b];
        LowerTo(reach[a].low, b);
        RaiseTo(reach[a].high, b);
        LowerTo(reach[b].low, a);
        RaiseTo(reach[b].high, a);
      }
    });
    bounds.emplace(std::move(reach), parts, pool);
  }

  // What ties each preorder number's tree to its parent's side, read from the bounds, which
  // are let go before the groups take their memory. Each part counts its bridges.
  enum class Tie : uint8_t { kRoot, kBridge, kFence, kJoined };
  UnsetVector<Tie> tie(numbered);
  std::vector<uint32_t> bridges_first(parts + 1, 0);
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(numbered, part + 1, parts);
    uint32_t count = 0;
    for (uint32_t c = RangeStart(numbered, part, parts); c < end; ++c) {
      const uint32_t p = parent[c];
      if (p == kNoStation) {
        tie[c] = Tie::kRoot;
        continue;
      }
      const Reach reached = bounds->Of(c, c + size[c] - 1);
      if (reached.Within(c, c + size[c] - 1)) {
        tie[c] = Tie::kBridge;
        ++count;
      } else {
        tie[c] = reached.Within(p, p + size[p] - 1) ? Tie::kFence : Tie::kJoined;
      }
    }
    bridges_first[part + 1] = count;
  });
  bounds.reset();
  std::partial_sum(bridges_first.begin(), bridges_first.end(), bridges_first.begin());
  shape.bridges.resize(bridges_first[parts]);
  // Each part writes its bridges where its own begin, beside joining the groups: across the
  // pairs to parents that are no fences and across the cross links among its pairs.
  std::optional<ConcurrentUnionFind> groups;
  groups.emplace(numbered, pool);
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(numbered, part + 1, parts);
    uint32_t bridge = bridges_first[part];
    for (uint32_t c = RangeStart(numbered, part, parts); c < end; ++c) {
      if (tie[c] == Tie::kJoined) {
        groups->Union(c, parent[c]);
      } else if (tie[c] == Tie::kBridge) {
        const uint32_t pair = forest.parent_pair[c];
        const StationNumber a = pairs[pair].a;
        const uint32_t rest = shape.island_size[shape.island[a]] - size[c];
        shape.bridges[bridge++] =
            order[a] == c ? Bridge{pair, size[c], rest, {}} : Bridge{pair, rest, size[c], {}};
      }
    }
    const uint32_t pairs_end = RangeStart(m, part + 1, parts);
    for (uint32_t k = RangeStart(m, part, parts); k < pairs_end; ++k) {
      if (in_tree[k]) continue;
      const uint32_t a = order[pairs[k].a], b = order[pairs[k].b];
      // Neither lies in the other's tree: the tree of the one numbered first ends before the other.
      const uint32_t first = std::min(a, b);
      if (std::max(a, b) >= first + size[first]) groups->Union(a, b);
    }
  });
  LetGo(tie);
  LetGo(in_tree);
  LetGo(forest.parent_pair);

  // In one pass: a child's tree cut off lying in the part of its group, and the stations of
  // each group. A group is named by its first preorder number, whose parent heads it.
  spanning.part = UnsetVector<uint32_t>(numbered);
  UnsetVector<uint32_t> group_size = Filled<uint32_t>(numbered, 0, pool);
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(numbered, part + 1, parts);
    uint32_t group = kNoStation, pending = 0;  // added at once where neighbours share a group
    for (uint32_t c = RangeStart(numbered, part, parts); c < end; ++c) {
      const uint32_t p = parent[c];
      const uint32_t g = p == kNoStation ? kNoStation : groups->Find(c);
      if (p == kNoStation || g == groups->Find(p)) {
        spanning.part[c] = kJoinedAbove;
        continue;
      }
      spanning.part[c] = g;
      if (g != group) {
        if (pending > 0) AddTo(group_size[group], pending);
        group = g;
        pending = 0;
      }
      pending += size[c];
    }
    if (pending > 0) AddTo(group_size[group], pending);
  });
  groups.reset();
  // The sizes of the groups each preorder number heads: those of h end at heads_end[h], where
  // those of h + 1 begin. Counted, summed, and then each group placed moves its head's on.
  UnsetVector<uint32_t> heads_end = Filled<uint32_t>(numbered + 1, 0, pool);
  const auto heads = [&](uint32_t g) { return spanning.part[g] == g; };
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(numbered, part + 1, parts);
    for (uint32_t g = RangeStart(numbered, part, parts); g < end; ++g) {
      if (heads(g)) AddTo(heads_end[parent[g] + 1], 1);
    }
  });
  std::partial_sum(heads_end.begin(), heads_end.end(), heads_end.begin());
  std::vector<uint32_t> headed(heads_end[numbered]);
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(numbered, part + 1, parts);
    for (uint32_t g = RangeStart(numbered, part, parts); g < end; ++g) {
      if (!heads(g)) continue;
      headed[std::atomic_ref(heads_end[parent[g]]).fetch_add(1, std::memory_order_relaxed)] =
          group_size[g];
    }
  });
  LetGo(group_size);
  LetGo(forest.parent);
  const auto heads_begin = [&](uint32_t h) { return h == 0 ? 0 : heads_end[h - 1]; };

  // Relays: stations whose loss leaves more than one part. Each part counts its relays and
  // their parts, then writes them where its own begin. The trees are runs of preorder numbers
  // one after the other: a part walks them from the root of the tree of its first.
  const auto root_of = [&](uint32_t c) {
    return order[*(std::partition_point(roots.begin(), roots.end(),
                                        [&](uint32_t r) { return order[r] <= c; }) -
                   1)];
  };
  const auto parts_of = [&](uint32_t c, uint32_t root) {  // the groups it heads and the rest
    return heads_end[c] - heads_begin(c) + (c != root);
  };
  std::vector<uint32_t> cuts_first(parts + 1, 0), sizes_first(parts + 1, 0);
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t begin = RangeStart(numbered, part, parts);
    const uint32_t end = RangeStart(numbered, part + 1, parts);
    uint32_t cuts = 0, sizes = 0;
    for (uint32_t c = begin, root = begin < end ? root_of(begin) : 0; c < end; ++c) {
      if (c == root + size[root]) root = c;
      const uint32_t count = parts_of(c, root);
      if (count < 2) continue;
      ++cuts;
      sizes += count;
    }
    cuts_first[part + 1] = cuts;
    sizes_first[part + 1] = sizes;
  });
  std::partial_sum(cuts_first.begin(), cuts_first.end(), cuts_first.begin());
  std::partial_sum(sizes_first.begin(), sizes_first.end(), sizes_first.begin());
  shape.cuts.resize(cuts_first[parts]);
  shape.part_sizes.resize(sizes_first[parts]);
  // Each relay is written with its preorder number for its station, found below.
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t begin = RangeStart(numbered, part, parts);
    const uint32_t end = RangeStart(numbered, part + 1, parts);
    uint32_t cut = cuts_first[part], first = sizes_first[part];
    for (uint32_t c = begin, root = begin < end ? root_of(begin) : 0; c < end; ++c) {
      if (c == root + size[root]) root = c;
      const uint32_t count = parts_of(c, root);
      if (count < 2) continue;
      const auto sizes = shape.part_sizes.begin() + first;
      std::copy(headed.begin() + heads_begin(c), headed.begin() + heads_end[c], sizes);
      if (c != root) {  // the rest of the island, on the side of the parent
        uint32_t rest = size[root] - 1;
        for (uint32_t k = 0; k + 1 < count; ++k) rest -= sizes[k];
        sizes[count - 1] = rest;
      }
      std::sort(sizes, sizes + count, std::greater<>());
      shape.cuts[cut++] = {c, first, count, {}};
      first += count;
    }
  });
  LetGo(heads_end);
  LetGo(headed);
  // The forest's stations by preorder number.
  spanning.station = UnsetVector<uint32_t>(numbered);
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(n, part + 1, parts);
    for (uint32_t v = RangeStart(n, part, parts); v < end; ++v) {
      if (shape.island_size[shape.island[v]] > 1) spanning.station[order[v]] = v;
    }
  });
  pool.ParallelFor(parts, [&](size_t part) {
    const size_t end = RangeStart(shape.cuts.size(), part + 1, parts);
    for (size_t k = RangeStart(shape.cuts.size(), part, parts); k < end; ++k) {
      shape.cuts[k].station = spanning.station[shape.cuts[k].station];
    }
  });
  spanning.order = std::move(forest.order);
  spanning.size = std::move(forest.size);
  return shape;
}

}  // namespace

NetworkShape AnalyseNetwork(uint32_t station_count, const std::vector<LinkPair>& pairs,
                            WorkerPool& pool) {
  SpanningForest forest;
  NetworkShape shape =
      pool.Threads() == 0
          ? DepthFirstSearch(station_count, FindNeighbours(station_count, pairs), forest).Run()
          : SearchInParallel(station_count, pairs, pool, forest);
  FindCutOffs(forest, pairs, shape, pool);
  return shape;
}

}  // namespace zorcheck
