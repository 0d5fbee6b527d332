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

// Least and greatest of a station's low and high over runs of preorder numbers: blocks of
// kBlock numbers, and a table of each power of two of blocks.
class RunBounds {
 public:
  RunBounds(UnsetVector<uint32_t> low, UnsetVector<uint32_t> high, size_t parts, WorkerPool& pool)
      : low_(std::move(low)), high_(std::move(high)) {
    const size_t blocks = (low_.size() + kBlock - 1) / kBlock;
    size_t levels = 1;
    while ((size_t{2} << (levels - 1)) <= blocks) ++levels;
    lows_.resize(levels);
    highs_.resize(levels);
    lows_[0].resize(blocks);
    highs_[0].resize(blocks);
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t end = RangeStart(blocks, part + 1, parts);
      for (uint32_t b = RangeStart(blocks, part, parts); b < end; ++b) {
        const size_t last = std::min(low_.size(), size_t{b + 1} * kBlock);
        lows_[0][b] = *std::min_element(low_.begin() + b * kBlock, low_.begin() + last);
        highs_[0][b] = *std::max_element(high_.begin() + b * kBlock, high_.begin() + last);
      }
    });
    for (size_t l = 1; l < levels; ++l) {
      const size_t half = size_t{1} << (l - 1), count = blocks - 2 * half + 1;
      lows_[l].resize(count);
      highs_[l].resize(count);
      pool.ParallelFor(parts, [&](size_t part) {
        const uint32_t end = RangeStart(count, part + 1, parts);
        for (uint32_t b = RangeStart(count, part, parts); b < end; ++b) {
          lows_[l][b] = std::min(lows_[l - 1][b], lows_[l - 1][b + half]);
          highs_[l][b] = std::max(highs_[l - 1][b], highs_[l - 1][b + half]);
        }
      });
    }
  }

  struct Range {
    uint32_t low, high;
    bool Within(uint32_t from, uint32_t to) const { return low >= from && high <= to; }
  };
  // The least low and the greatest high of first to last.
  Range Of(uint32_t first, uint32_t last) const {
    Range r{UINT32_MAX, 0};
    const auto scan = [&](uint32_t a, uint32_t b) {  // a to b - 1
      for (uint32_t i = a; i < b; ++i) {
        r.low = std::min(r.low, low_[i]);
        r.high = std::max(r.high, high_[i]);
      }
    };
    const uint32_t first_block = first / kBlock, last_block = last / kBlock;
    if (first_block == last_block) {
      scan(first, last + 1);
    } else {
      scan(first, (first_block + 1) * kBlock);
      scan(last_block * kBlock, last + 1);
      if (first_block + 1 < last_block) {
        const uint32_t from_block = first_block + 1, count = last_block - from_block;
        const int l = std::bit_width(count) - 1;
        const uint32_t other = last_block - (uint32_t{1} << l);
        r.low = std::min({r.low, lows_[l][from_block], lows_[l][other]});
        r.high = std::max({r.high, highs_[l][from_block], highs_[l][other]});
      }
    }
    return r;
  }

 private:
  static constexpr uint32_t kBlock = 32;
  UnsetVector<uint32_t> low_, high_;
  std::vector<std::vector<uint32_t>> lows_, highs_;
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

struct TreePair {
  uint32_t a, b, pair;
};

// A station's place in the spanning forest. Stations alone in their islands keep parent kNoStation
// and size 1 and have no order.
struct TreeStation {
  uint32_t order;        // preorder number
  uint32_t parent;       // kNoStation for a root
  uint32_t size;         // stations of its tree, itself included
  uint32_t parent_pair;  // the pair to its parent
};
struct Forest {
  UnsetVector<TreeStation> stations;  // side by side: a station's are read together
  uint32_t numbered = 0;  // stations in trees of more than one, numbered 0 to numbered - 1
};

// The forest of the tree pairs, each tree rooted at its first station (roots, in order), from
// the Euler tours. Arcs are numbered in 32 bits, which holds networks of fewer than 2^31
// stations.
Forest TourForest(uint32_t n, const UnsetVector<TreePair>& tree, const std::vector<uint32_t>& roots,
                  size_t parts, WorkerPool& pool) {
  Forest forest;
  const uint32_t t = static_cast<uint32_t>(tree.size()), arcs = 2 * t;
  // Arc 2e runs from tree[e].A to tree[e].B, 2e + 1 back.
  const auto from = [&](uint32_t arc) { return arc & 1 ? tree[arc >> 1].b : tree[arc >> 1].a; };
  const auto to = [&](uint32_t arc) { return arc & 1 ? tree[arc >> 1].a : tree[arc >> 1].b; };
  UnsetVector<uint32_t> place;       // of each arc in the tour
  std::vector<uint32_t> tour_start;  // of each tree's tour
  {
    // The arcs leaving each station: out[start[v]] to out[start[v + 1] - 1]; at, each arc's
    // place there. Consecutive pairs mostly share a station, whose count is raised once.
    UnsetVector<uint32_t> start = Filled<uint32_t>(n + 1, 0, pool), out(arcs), at(arcs);
    const auto by_runs = [&](uint32_t begin, uint32_t end, auto station, auto run) {
      for (uint32_t e = begin; e < end;) {
        uint32_t stop = e + 1;
        while (stop < end && station(stop) == station(e)) ++stop;
        run(station(e), e, stop);
        e = stop;
      }
    };
    const auto end_a = [&](uint32_t e) { return tree[e].a; };
    const auto end_b = [&](uint32_t e) { return tree[e].b; };
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t begin = RangeStart(t, part, parts), end = RangeStart(t, part + 1, parts);
      const auto count = [&](uint32_t v, uint32_t e, uint32_t stop) {
        AddTo(start[v + 1], stop - e);
      };
      by_runs(begin, end, end_a, count);
      by_runs(begin, end, end_b, count);
    });
    std::partial_sum(start.begin(), start.end(), start.begin());
    UnsetVector<uint32_t> next(start.begin(), start.end() - 1);
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t begin = RangeStart(t, part, parts), end = RangeStart(t, part + 1, parts);
      for (uint32_t side = 0; side < 2; ++side) {
        const auto place_run = [&](uint32_t v, uint32_t e, uint32_t stop) {
          uint32_t i = std::atomic_ref(next[v]).fetch_add(stop - e, std::memory_order_relaxed);
          for (; e < stop; ++e, ++i) {
            out[i] = 2 * e + side;
            at[2 * e + side] = i;
          }
        };
        if (side == 0) {
          by_runs(begin, end, end_a, place_run);
        } else {
          by_runs(begin, end, end_b, place_run);
        }
      }
    });
    LetGo(next);
    // After an arc into w comes the arc out of w that follows the way back in w's list.
    UnsetVector<uint32_t> after(arcs);
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t end = RangeStart(arcs, part + 1, parts);
      for (uint32_t arc = RangeStart(arcs, part, parts); arc < end; ++arc) {
        const uint32_t w = to(arc);
        uint32_t i = at[arc ^ 1] + 1;
        if (i == start[w + 1]) i = start[w];
        after[arc] = out[i];
      }
    });
    LetGo(at);
    // Each tour begins with its root's first arc; the last arc into the root leads on to the
    // next tree's tour.
    const uint32_t trees = static_cast<uint32_t>(roots.size());
    std::vector<uint32_t> first_arc(trees);
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t end = RangeStart(trees, part + 1, parts);
      for (uint32_t j = RangeStart(trees, part, parts); j < end; ++j) {
        const uint32_t last = out[start[roots[j] + 1] - 1] ^ 1;
        after[last] = j + 1 < trees ? out[start[roots[j + 1]]] : kListEnd;
        first_arc[j] = out[start[roots[j]]];
      }
    });
    // What the ranking does not read is let go before it takes its own arrays.
    LetGo(start);
    LetGo(out);
    place = RankList(std::move(after), first_arc[0], pool);
    tour_start.resize(trees);
    for (uint32_t j = 0; j < trees; ++j) tour_start[j] = place[first_arc[j]];
  }
  // An arc goes down the tree when it comes before its way back; each arc down reaches a
  // station, numbered after the stations reached before it and the roots of the trees so far.
  // Each tree pair's arc down is found from its two places and marked there; so is the start
  // of each tour.
  const uint32_t trees = static_cast<uint32_t>(roots.size());
  Marks downs(arcs), starts(arcs);
  const auto down = [&](uint32_t e) { return place[2 * e] < place[2 * e + 1] ? 2 * e : 2 * e + 1; };
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(t, part + 1, parts);
    for (uint32_t e = RangeStart(t, part, parts); e < end; ++e) downs.Mark(place[down(e)]);
  });
  for (uint32_t j = 0; j < trees; ++j) starts.Mark(tour_start[j]);
  downs.Count();
  starts.Count();
  forest.stations = Filled(n, TreeStation{0, kNoStation, 1, 0}, pool);
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(t, part + 1, parts);
    for (uint32_t e = RangeStart(t, part, parts); e < end; ++e) {
      const uint32_t arc = down(e), i = place[arc], back = place[arc ^ 1];
      forest.stations[to(arc)] = {downs.Through(i) + starts.Through(i) - 1, from(arc),
                                  (back - i + 1) / 2, tree[e].pair};
    }
  });
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(trees, part + 1, parts);
    for (uint32_t j = RangeStart(trees, part, parts); j < end; ++j) {
      const uint32_t length = (j + 1 < trees ? tour_start[j + 1] : arcs) - tour_start[j];
      forest.stations[roots[j]].order = tour_start[j] / 2 + j;
      forest.stations[roots[j]].size = length / 2 + 1;
    }
  });
  forest.numbered = t + trees;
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
  UnsetVector<TreePair> tree;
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
    tree = UnsetVector<TreePair>(tree_first[parts]);
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t end = RangeStart(m, part + 1, parts);
      uint32_t e = tree_first[part];
      for (uint32_t k = RangeStart(m, part, parts); k < end; ++k) {
        if (in_tree[k]) tree[e++] = {pairs[k].a, pairs[k].b, k};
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
        std::atomic_ref(has_tree[islands.Find(tree[e].a)]).store(1, std::memory_order_relaxed);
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
  Forest forest = TourForest(n, tree, roots, parts, pool);
  LetGo(tree);
  const UnsetVector<TreeStation>& at = forest.stations;
  const auto in_forest = [&](uint32_t v) { return at[v].parent != kNoStation || at[v].size > 1; };
  for (uint32_t r : roots) shape.island_size[shape.island[r]] = at[r].size;

  std::optional<RunBounds> bounds;
  {
    UnsetVector<uint32_t> low(forest.numbered), high(forest.numbered);
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t end = RangeStart(n, part + 1, parts);
      for (uint32_t v = RangeStart(n, part, parts); v < end; ++v) {
        if (in_forest(v)) low[at[v].order] = high[at[v].order] = at[v].order;
      }
    });
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t end = RangeStart(m, part + 1, parts);
      for (uint32_t k = RangeStart(m, part, parts); k < end; ++k) {
        if (in_tree[k]) continue;
        const uint32_t a = at[pairs[k].a].order, b = at[pairs[k].b].order;
        LowerTo(low[a], b);
        RaiseTo(high[a], b);
        LowerTo(low[b], a);
        RaiseTo(high[b], a);
      }
    });
    bounds.emplace(std::move(low), std::move(high), parts, pool);
  }

  // Bridges, and the groups: joined across fences' other pairs to parents and cross links.
  std::optional<ConcurrentUnionFind> groups;
  groups.emplace(n, pool);
  // Each part marks and counts its bridges, then writes them where its own begin, beside
  // joining the cross links among its pairs.
  UnsetVector<uint8_t> is_bridge(n);
  std::vector<uint32_t> bridges_first(parts + 1, 0);
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(n, part + 1, parts);
    uint32_t count = 0;
    for (uint32_t v = RangeStart(n, part, parts); v < end; ++v) {
      is_bridge[v] = 0;
      const uint32_t p = at[v].parent;
      if (p == kNoStation) continue;
      const uint32_t first = at[v].order, last = first + at[v].size - 1;
      const RunBounds::Range reached = bounds->Of(first, last);
      if (reached.Within(first, last)) {
        is_bridge[v] = 1;
        ++count;
      } else if (!reached.Within(at[p].order, at[p].order + at[p].size - 1)) {
        groups->Union(v, p);
      }
    }
    bridges_first[part + 1] = count;
  });
  bounds.reset();
  std::partial_sum(bridges_first.begin(), bridges_first.end(), bridges_first.begin());
  shape.bridges.resize(bridges_first[parts]);
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(n, part + 1, parts);
    uint32_t bridge = bridges_first[part];
    for (uint32_t v = RangeStart(n, part, parts); v < end; ++v) {
      if (!is_bridge[v]) continue;
      const uint32_t rest = shape.island_size[shape.island[v]] - at[v].size;
      const uint32_t pair = at[v].parent_pair;
      shape.bridges[bridge++] = pairs[pair].a == v ? Bridge{pair, at[v].size, rest, {}}
                                                   : Bridge{pair, rest, at[v].size, {}};
    }
    const uint32_t pairs_end = RangeStart(m, part + 1, parts);
    for (uint32_t k = RangeStart(m, part, parts); k < pairs_end; ++k) {
      if (in_tree[k]) continue;
      const uint32_t a = pairs[k].a, b = pairs[k].b;
      const auto within = [&](uint32_t x, uint32_t tree_of) {
        return at[x].order >= at[tree_of].order &&
               at[x].order < at[tree_of].order + at[tree_of].size;
      };
      if (!within(a, b) && !within(b, a)) groups->Union(a, b);
    }
  });
  LetGo(is_bridge);

  // In one pass: the forest in preorder, a child's tree cut off lying in the part of its group;
  // the stations of each group under its head, and which stations have a parent, all the
  // relays read of the forest, which is let go with the groups before the heads' lists.
  spanning.order = UnsetVector<uint32_t>(n);
  spanning.station = UnsetVector<uint32_t>(forest.numbered);
  spanning.size = UnsetVector<uint32_t>(forest.numbered);
  spanning.part = UnsetVector<uint32_t>(forest.numbered);
  UnsetVector<uint32_t> group_size = Filled<uint32_t>(n, 0, pool),
                        head = Filled(n, kNoStation, pool);
  UnsetVector<uint8_t> has_parent(n);
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(n, part + 1, parts);
    uint32_t group = kNoStation, pending = 0;  // added at once where neighbours share a group
    for (uint32_t v = RangeStart(n, part, parts); v < end; ++v) {
      const uint32_t p = at[v].parent;
      has_parent[v] = p != kNoStation;
      if (!in_forest(v)) {
        spanning.order[v] = 0;
        continue;
      }
      const uint32_t t = at[v].order;
      spanning.order[v] = t;
      spanning.station[t] = v;
      spanning.size[t] = at[v].size;
      if (p == kNoStation) {
        spanning.part[t] = kJoinedAbove;
        continue;
      }
      const uint32_t g = groups->Find(v);
      if (g == groups->Find(p)) {
        spanning.part[t] = kJoinedAbove;
        continue;
      }
      spanning.part[t] = g;
      if (g != group) {
        if (pending > 0) AddTo(group_size[group], pending);
        group = g;
        pending = 0;
      }
      pending += at[v].size;
      std::atomic_ref(head[g]).store(p, std::memory_order_relaxed);
    }
    if (pending > 0) AddTo(group_size[group], pending);
  });
  groups.reset();
  LetGo(forest.stations);
  // The sizes of the groups each station heads: those of h are headed[heads_start[h]] on, up
  // to where those of h + 1 begin.
  UnsetVector<uint32_t> heads_start = Filled<uint32_t>(n + 1, 0, pool);
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(n, part + 1, parts);
    uint32_t h = kNoStation, pending = 0;
    for (uint32_t g = RangeStart(n, part, parts); g < end; ++g) {
      if (head[g] == kNoStation) continue;
      if (head[g] != h) {
        if (pending > 0) AddTo(heads_start[h + 1], pending);
        h = head[g];
        pending = 0;
      }
      ++pending;
    }
    if (pending > 0) AddTo(heads_start[h + 1], pending);
  });
  std::partial_sum(heads_start.begin(), heads_start.end(), heads_start.begin());
  std::vector<uint32_t> headed(heads_start[n]);
  {
    UnsetVector<uint32_t> next(heads_start.begin(), heads_start.end() - 1);
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t end = RangeStart(n, part + 1, parts);
      std::vector<uint32_t> sizes;  // of the groups of head h found in a row
      uint32_t h = kNoStation;
      const auto flush = [&] {
        if (sizes.empty()) return;
        const uint32_t place =
            std::atomic_ref(next[h]).fetch_add(sizes.size(), std::memory_order_relaxed);
        std::copy(sizes.begin(), sizes.end(), headed.begin() + place);
        sizes.clear();
      };
      for (uint32_t g = RangeStart(n, part, parts); g < end; ++g) {
        if (head[g] == kNoStation) continue;
        if (head[g] != h) {
          flush();
          h = head[g];
        }
        sizes.push_back(group_size[g]);
      }
      flush();
    });
  }
  LetGo(head);
  LetGo(group_size);

  // Relays: stations whose loss leaves more than one part. Each part counts its relays and
  // their parts, then writes them where its own begin.
  const auto parts_of = [&](uint32_t v) {  // the groups it heads and the rest of its island
    return heads_start[v + 1] - heads_start[v] + has_parent[v];
  };
  std::vector<uint32_t> cuts_first(parts + 1, 0), sizes_first(parts + 1, 0);
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(n, part + 1, parts);
    uint32_t cuts = 0, sizes = 0;
    for (uint32_t v = RangeStart(n, part, parts); v < end; ++v) {
      const uint32_t count = parts_of(v);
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
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(n, part + 1, parts);
    uint32_t cut = cuts_first[part], first = sizes_first[part];
    for (uint32_t v = RangeStart(n, part, parts); v < end; ++v) {
      const uint32_t count = parts_of(v);
      if (count < 2) continue;
      const auto sizes = shape.part_sizes.begin() + first;
      std::copy(headed.begin() + heads_start[v], headed.begin() + heads_start[v + 1], sizes);
      if (has_parent[v]) {  // the rest of the island, on the side of the parent
        uint32_t rest = shape.island_size[shape.island[v]] - 1;
        for (uint32_t k = 0; k + 1 < count; ++k) rest -= sizes[k];
        sizes[count - 1] = rest;
      }
      std::sort(sizes, sizes + count, std::greater<>());
      shape.cuts[cut++] = {v, first, count, {}};
      first += count;
    }
  });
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
