// SortGroup: sorts one group of a counting sort, stably: entries that compare equal keep the
// order they had. Most groups are a few entries (a station has a few links), which an
// insertion sort puts in order for less than a library sort costs.
#ifndef ZORCHECK_NETMAP_GROUP_SORT_H_
#define ZORCHECK_NETMAP_GROUP_SORT_H_

#include <algorithm>

namespace zorcheck {

template <typename Iterator, typename Less>
void SortGroup(Iterator first, Iterator last, Less less) {
  if (last - first > 16) {
    std::stable_sort(first, last, less);
    return;
  }
  for (Iterator e = first + 1; e < last; ++e) {
    auto moved = *e;
    Iterator to = e;
    for (; to != first && less(moved, *(to - 1)); --to) *to = *(to - 1);
    *to = moved;
  }
}

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_GROUP_SORT_H_
