// SPDX-License-Identifier: MIT
// The comparisons of QV_sort and qv::sort, against a top-down merge sort
// (it halves the list at every level) on the same input, as the header
// states them: on a table of input shapes at every length from 2 to 300
// and at sampled lengths up to 2^20 + 1, and averaged over shuffled keys.
// Every result is checked too: in order, stable, every link sound.
#include <QV_algorithms.h>
#include <gtest/gtest.h>

#include <QV.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

#include "support/chain.hpp"
#include "support/param_name.hpp"
#include "support/top_down.hpp"

namespace qv_test {
namespace {

using qv_reference::FirstWalkComparisons;
using qv_reference::TopDownComparisons;

// ---- The two forms under test ----

int32_t CompareKeys(const void *first, const void *second, void *user_pointer) {
  ++*static_cast<long *>(user_pointer);
  const int x = static_cast<const Element *>(first)->key;
  const int y = static_cast<const Element *>(second)->key;
  return (x > y) - (x < y);
}

struct Form {
  const char *name;
  Element *(*sort)(Element *handle, long &comparisons);
};

const Form kForms[] = {
    {"C",
     [](Element *h, long &c) {
       return static_cast<Element *>(QV_sort(h, &c, CompareKeys));
     }},
    {"Cxx",
     [](Element *h, long &c) {
       return qv::sort(h, [&c](const Element &x, const Element &y) {
         ++c;
         return x.key < y.key;
       });
     }},
};

void PrintTo(const Form &form, std::ostream *out) { *out << form.name; }

// ---- The shapes: key i of n, drawn with rng where they are random ----

// The bounds QV_sort()'s comment states: its comparisons, less its first
// walk's, over the top-down merge sort's on the same keys, below 300
// elements and from 300 on.
constexpr double kRandomBelow300 = 1.15;
constexpr double kRandomFrom300 = 1.05;
constexpr double kOrderedBelow300 = 1.25;
constexpr double kOrderedFrom300 = 1.20;

struct Shape {
  const char *name;
  std::function<int(size_t i, size_t n, std::mt19937 &rng)> key;
  bool shuffle;  // a random permutation of the keys drawn
  bool ordered;  // made in an order, not at random: the looser bound
};

const Shape kShapes[] = {
    {"Shuffled", [](size_t i, size_t, std::mt19937 &) { return int(i); }, true,
     false},
    {"Sorted", [](size_t i, size_t, std::mt19937 &) { return int(i); }, false,
     true},
    {"Reversed", [](size_t i, size_t n, std::mt19937 &) { return int(n - i); },
     false, true},
    {"SixteenKeys",
     [](size_t, size_t, std::mt19937 &r) { return int(r() % 16); }, false,
     false},
    {"TwoKeys", [](size_t, size_t, std::mt19937 &r) { return int(r() % 2); },
     false, false},
    // Runs of eight equal keys: ascending (in order, with ties), descending
    // (ending where the list ends, so every alignment comes up as N
    // grows), and in shuffled order.
    {"RunsAscending",
     [](size_t i, size_t, std::mt19937 &) { return int(i / 8); }, false, true},
    {"RunsDescending",
     [](size_t i, size_t n, std::mt19937 &) { return int((n - 1 - i) / 8); },
     false, true},
    {"RunsOfSixteenDescending",
     [](size_t i, size_t n, std::mt19937 &) { return int((n - 1 - i) / 16); },
     false, true},
    {"RunsShuffled",
     [](size_t i, size_t, std::mt19937 &) { return int(i / 8); }, true, false},
    {"Sawtooth", [](size_t i, size_t, std::mt19937 &) { return int(i % 64); },
     false, true},
    {"OrganPipe",
     [](size_t i, size_t n, std::mt19937 &) {
       return int(i < n / 2 ? i : n - 1 - i);
     },
     false, true},
};

std::vector<int> Keys(const Shape &shape, size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int> keys(n);
  for (size_t i = 0; i < n; ++i) keys[i] = shape.key(i, n, rng);
  if (shape.shuffle) {
    if (std::string(shape.name) == "RunsShuffled") {
      // Shuffle the runs, not the keys: each run of eight stays together.
      std::vector<int> runs((n + 7) / 8);
      std::iota(runs.begin(), runs.end(), 0);
      std::shuffle(runs.begin(), runs.end(), rng);
      for (size_t i = 0; i < n; ++i) keys[i] = runs[i / 8];
    } else {
      std::shuffle(keys.begin(), keys.end(), rng);
    }
  }
  return keys;
}

struct Worst {
  double ratio = 0;  // comparisons less the first walk's, over the reference
  size_t n = 0;
  long last = 0;  // the comparisons of the last sort
};

// Sorts one list, checks it, and holds its comparisons to the bound.
void SortAndCount(const Form &form, const Shape &shape, size_t n, uint32_t seed,
                  Worst &worst) {
  const std::vector<int> keys = Keys(shape, n, seed);
  std::vector<Element> items = LongList(keys);
  long comparisons = 0;
  const Element *e = form.sort(&items[seed % n], comparisons);

  const Element *prev = nullptr;
  size_t count = 0;
  for (; e != nullptr && count <= n;
       prev = e, e = static_cast<const Element *>(e->link.QV_next), ++count) {
    ASSERT_EQ(prev, e->link.QV_prev) << shape.name << ", " << n;
    if (prev != nullptr) {
      ASSERT_TRUE(prev->key < e->key || (prev->key == e->key && prev < e))
          << shape.name << ", " << n << ": order broken at " << count;
    }
  }
  ASSERT_EQ(n, count) << shape.name << ", " << n;

  worst.last = comparisons;
  if (std::is_sorted(keys.begin(), keys.end()) ||
      std::adjacent_find(keys.begin(), keys.end(), std::less_equal<int>()) ==
          keys.end()) {
    ASSERT_EQ(static_cast<long>(n) - 1, comparisons)
        << shape.name << ", " << n << ": in order or strictly descending";
    return;
  }
  const long reference = TopDownComparisons(keys);
  const long first_walk = FirstWalkComparisons(keys);
  const double bound = shape.ordered
                           ? (n < 300 ? kOrderedBelow300 : kOrderedFrom300)
                           : (n < 300 ? kRandomBelow300 : kRandomFrom300);
  ASSERT_LE(
      static_cast<double>(comparisons),
      bound * static_cast<double>(reference) + static_cast<double>(first_walk))
      << shape.name << ", " << n << ", seed " << seed << ": " << comparisons
      << " comparisons, the top-down merge sort " << reference
      << ", the first walk " << first_walk;
  const double ratio = static_cast<double>(comparisons - first_walk) /
                       static_cast<double>(reference);
  if (ratio > worst.ratio) worst = {ratio, n, comparisons};
}

class SortCountsTest : public ::testing::TestWithParam<Form> {};

TEST_P(SortCountsTest, EveryShapeAtEveryShortLength) {
  const Form &form = GetParam();
  for (const Shape &shape : kShapes) {
    Worst worst;
    for (size_t n = 2; n <= 300; ++n) {
      for (uint32_t seed = 1; seed <= 3; ++seed) {
        SortAndCount(form, shape, n, static_cast<uint32_t>(n * 7 + seed),
                     worst);
        if (HasFatalFailure()) return;
      }
    }
    std::printf(
        "%s, %s, N = 2..300: worst %.4f x the top-down merge sort, "
        "at N = %zu\n",
        form.name, shape.name, worst.ratio, worst.n);
  }
}

// Powers of two and their neighbours, where a bottom-up sort's runs are
// most lopsided, odd lengths past the merges from both ends, and round
// numbers.
const size_t kSampledLengths[] = {
    511,   512,   513,   1000,   1023,   1024,   1025,    4095,
    4097,  8191,  8192,  8193,   10000,  10001,  10005,   12289,
    24577, 65535, 65537, 100000, 131071, 131073, 1000000, 1048577};

TEST_P(SortCountsTest, EveryShapeAtSampledLongLengths) {
  const Form &form = GetParam();
  for (const Shape &shape : kShapes) {
    Worst worst;
    for (size_t n : kSampledLengths) {
      SortAndCount(form, shape, n, static_cast<uint32_t>(n), worst);
      if (HasFatalFailure()) return;
    }
    std::printf(
        "%s, %s, sampled N: worst %.4f x the top-down merge sort, "
        "at N = %zu\n",
        form.name, shape.name, worst.ratio, worst.n);
  }
}

// Averaged over shuffled keys: at most 1.01 times the top-down merge
// sort's comparisons, plus 2, from 16 elements on.
TEST_P(SortCountsTest, ShuffledKeysAverageAsTopDown) {
  const Form &form = GetParam();
  const Shape &shuffled = kShapes[0];
  for (size_t n : {size_t{16}, size_t{17}, size_t{24}, size_t{33}, size_t{64},
                   size_t{100}, size_t{129}, size_t{300}, size_t{1000},
                   size_t{4097}, size_t{12289}, size_t{100000}}) {
    const int rounds = n <= 300 ? 400 : n <= 20000 ? 20 : 3;
    double ours = 0;
    double reference = 0;
    for (int round = 0; round < rounds; ++round) {
      const std::vector<int> keys =
          Keys(shuffled, n, static_cast<uint32_t>(n * 1000 + round));
      std::vector<Element> items = LongList(keys);
      long comparisons = 0;
      form.sort(&items[0], comparisons);
      ours += static_cast<double>(comparisons);
      reference += static_cast<double>(TopDownComparisons(keys));
    }
    ours /= rounds;
    reference /= rounds;
    std::printf(
        "%s, shuffled, N = %zu: %.2f comparisons on average, the "
        "top-down merge sort %.2f (%.4f x)\n",
        form.name, n, ours, reference, ours / reference);
    EXPECT_LE(ours, 1.01 * reference + 2) << n;
  }
  // Against log2(N!), the least any comparison sort can average.
  const size_t n = 1000000;
  const std::vector<int> keys = Keys(shuffled, n, 20261221);
  std::vector<Element> items = LongList(keys);
  long comparisons = 0;
  form.sort(&items[0], comparisons);
  std::printf("%s, shuffled, N = %zu: %.4f x log2(N!)\n", form.name, n,
              static_cast<double>(comparisons) /
                  (std::lgamma(static_cast<double>(n) + 1.0) / std::log(2.0)));
}

INSTANTIATE_TEST_SUITE_P(Forms, SortCountsTest, ::testing::ValuesIn(kForms),
                         ParamName());

}  // namespace
}  // namespace qv_test
