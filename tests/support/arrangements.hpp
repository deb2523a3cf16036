// SPDX-License-Identifier: MIT
// Every set of lists over n labelled elements, for the exhaustive checks:
// each set is produced once, as a permutation cut into lists whose first
// elements increase.
#pragma once

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace qv_test {

using Arrangement = std::vector<std::vector<int>>;

inline void ForEachArrangement(
    int n, const std::function<void(const Arrangement &)> &f) {
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  do {
    const unsigned cuts = n == 0 ? 1u : 1u << (n - 1);
    for (unsigned mask = 0; mask < cuts; ++mask) {
      Arrangement lists;
      for (int i = 0; i < n; ++i) {
        if (i == 0 || (mask >> (i - 1) & 1u)) lists.emplace_back();
        lists.back().push_back(order[i]);
      }
      bool canonical = true;
      for (size_t l = 1; l < lists.size(); ++l) {
        canonical = canonical && lists[l - 1].front() < lists[l].front();
      }
      if (canonical) f(lists);
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

// Element `id` is the one named Letter(id) in a Chain's shape.
inline char Letter(int id) { return static_cast<char>('a' + id); }

// The names of `ids`, in their order: {0, 1, 2} is "abc".
inline std::string Letters(const std::vector<int> &ids) {
  std::string s;
  for (int id : ids) s += Letter(id);
  return s;
}

// The arrangement as a Chain's shape: "abc de" is the lists a, b, c and
// d, e; "" when there are none. Empty lists are left out.
inline std::string Picture(const Arrangement &lists) {
  std::string s;
  for (const auto &list : lists) {
    if (list.empty()) continue;
    if (!s.empty()) s += ' ';
    s += Letters(list);
  }
  return s;
}

}  // namespace qv_test
