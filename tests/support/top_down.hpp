// SPDX-License-Identifier: MIT
// The comparisons a sort is held to: those of a recursive top-down merge
// sort on the same keys, and of QV_sort()'s first walk; shared by
// tests/sort_counts_test.cpp and bench/sort_counts.cpp.
#ifndef QV_TEST_TOP_DOWN_HPP
#define QV_TEST_TOP_DOWN_HPP

#include <algorithm>
#include <cstddef>
#include <vector>

namespace qv_reference {

// Sorts keys[from, to) stably, the first half n / 2 long, and counts its
// comparisons; a merge stops comparing when either half runs out.
inline long TopDown(std::vector<int> &keys, std::vector<int> &scratch,
                    size_t from, size_t to) {
  const size_t n = to - from;
  if (n < 2) return 0;
  const size_t middle = from + n / 2;
  long comparisons =
      TopDown(keys, scratch, from, middle) + TopDown(keys, scratch, middle, to);
  size_t a = from;
  size_t b = middle;
  size_t out = from;
  while (a < middle && b < to) {
    ++comparisons;
    scratch[out++] = keys[b] < keys[a] ? keys[b++] : keys[a++];
  }
  while (a < middle) scratch[out++] = keys[a++];
  while (b < to) scratch[out++] = keys[b++];
  std::copy(scratch.begin() + static_cast<std::ptrdiff_t>(from),
            scratch.begin() + static_cast<std::ptrdiff_t>(to),
            keys.begin() + static_cast<std::ptrdiff_t>(from));
  return comparisons;
}

inline long TopDownComparisons(std::vector<int> keys) {
  std::vector<int> scratch(keys.size());
  return TopDown(keys, scratch, 0, keys.size());
}

// What QV_sort()'s first walk spends on a list of two keys or more: it
// compares neighbours until the first pair that breaks the direction the
// first pair set (in order, or strictly descending), or to the end.
inline long FirstWalkComparisons(const std::vector<int> &keys) {
  const bool up = keys[0] <= keys[1];
  long comparisons = 1;
  for (size_t i = 1; i + 1 < keys.size(); ++i) {
    ++comparisons;
    if (up ? keys[i] > keys[i + 1] : keys[i] <= keys[i + 1]) break;
  }
  return comparisons;
}

}  // namespace qv_reference

#endif
