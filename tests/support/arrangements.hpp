// SPDX-License-Identifier: MIT
// Every set of lists over n labelled elements, for the exhaustive checks:
// each set is produced once, as a permutation cut into lists whose first
// elements increase. Element i is named 'a' + i in pictures.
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

// "abc de": the lists a, b, c and d, e; "(none)" when there are none.
inline std::string Picture(const Arrangement &lists) {
  std::string s;
  for (const auto &list : lists) {
    if (!s.empty()) s += ' ';
    for (int id : list) s += static_cast<char>('a' + id);
  }
  return s.empty() ? "(none)" : s;
}

}  // namespace qv_test
