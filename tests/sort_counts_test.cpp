// SPDX-License-Identifier: MIT
// The comparisons of QV_sort and qv::sort at every length from 2 to 300
// and at sampled lengths up to 2^20 + 1, against a top-down merge sort (it
// halves the list at every level) on the same input: the sort may spend 1
// percent more, plus what its first pass spends finding the list in
// neither order. Every result is checked too: in order, stable, every
// link of every element sound.
#include <QV_algorithms.h>
#include <gtest/gtest.h>

#include <QV.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

#include "support/chain.hpp"
#include "support/param_name.hpp"

namespace qv_test {
namespace {

// ---- The reference: a recursive top-down merge sort over keys ----

// Sorts keys[from, to) stably, the first half n / 2 long, and counts its
// comparisons; a merge stops comparing when either half runs out.
long TopDown(std::vector<int> &keys, std::vector<int> &scratch, size_t from,
             size_t to) {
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

long TopDownComparisons(std::vector<int> keys) {
  std::vector<int> scratch(keys.size());
  return TopDown(keys, scratch, 0, keys.size());
}

// What the sort's first pass spends before it finds the list in neither
// order: it compares neighbours until the first pair that breaks the
// direction the first pair set.
long FirstPassComparisons(const std::vector<int> &keys) {
  const bool up = keys[0] <= keys[1];
  long comparisons = 1;
  for (size_t i = 1; i + 1 < keys.size(); ++i) {
    ++comparisons;
    if (up ? keys[i] > keys[i + 1] : keys[i] <= keys[i + 1]) break;
  }
  return comparisons;
}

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

// The keys: distinct and shuffled, or drawn from few values (many ties).
std::vector<int> Keys(size_t n, int alphabet, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int> keys(n);
  if (alphabet == 0) {
    std::iota(keys.begin(), keys.end(), 0);
    std::shuffle(keys.begin(), keys.end(), rng);
  } else {
    for (int &key : keys) key = static_cast<int>(rng() % alphabet);
  }
  return keys;
}

struct Worst {
  double ratio = 0;  // comparisons less the first pass's, over the reference
  size_t n = 0;
  long last = 0;  // the comparisons of the last sort
};

// Sorts one list, checks it, and holds its comparisons to the bound.
void SortAndCount(const Form &form, size_t n, int alphabet, uint32_t seed,
                  Worst &worst) {
  const std::vector<int> keys = Keys(n, alphabet, seed);
  std::vector<Element> items = LongList(keys);
  long comparisons = 0;
  const Element *e = form.sort(&items[seed % n], comparisons);

  const Element *prev = nullptr;
  size_t count = 0;
  for (; e != nullptr && count <= n;
       prev = e, e = static_cast<const Element *>(e->link.QV_next), ++count) {
    ASSERT_EQ(prev, e->link.QV_prev) << n << " keys below " << alphabet;
    if (prev != nullptr) {
      ASSERT_TRUE(prev->key < e->key || (prev->key == e->key && prev < e))
          << n << " keys below " << alphabet << ": order broken at " << count;
    }
  }
  ASSERT_EQ(n, count) << n << " keys below " << alphabet;

  worst.last = comparisons;
  const long reference = TopDownComparisons(keys);
  if (std::is_sorted(keys.begin(), keys.end())) {
    ASSERT_EQ(static_cast<long>(n) - 1, comparisons);
    return;
  }
  const long first_pass = FirstPassComparisons(keys);
  ASSERT_LE(
      static_cast<double>(comparisons),
      1.01 * static_cast<double>(reference) + static_cast<double>(first_pass))
      << n << " keys below " << alphabet << ", seed " << seed << ": "
      << comparisons << " comparisons, the top-down merge sort " << reference;
  const double ratio = static_cast<double>(comparisons - first_pass) /
                       static_cast<double>(reference);
  if (ratio > worst.ratio) worst = {ratio, n};
}

class SortCountsTest : public ::testing::TestWithParam<Form> {};

// Alphabets: 0 for distinct keys, then few values and two.
const int kAlphabets[] = {0, 5, 2};

TEST_P(SortCountsTest, EveryShortLengthComparesAsTopDown) {
  const Form &form = GetParam();
  for (int alphabet : kAlphabets) {
    Worst worst;
    for (size_t n = 2; n <= 300; ++n) {
      for (uint32_t seed = 1; seed <= 5; ++seed) {
        SortAndCount(form, n, alphabet, static_cast<uint32_t>(n * 7 + seed),
                     worst);
        if (HasFatalFailure()) return;
      }
    }
    std::printf(
        "%s, keys below %d (0: distinct), N = 2..300: worst %.4f x "
        "the top-down merge sort, at N = %zu\n",
        form.name, alphabet, worst.ratio, worst.n);
  }
}

// Powers of two and their neighbours, where a binary counter's leftover
// runs are most lopsided, and round numbers.
const size_t kSampledLengths[] = {
    511,    512,    513,    1000,   1023,    1024,    1025,    4095,   4096,
    4097,   8191,   8192,   8193,   10000,   12289,   65535,   65536,  65537,
    100000, 131071, 131072, 131073, 1000000, 1048575, 1048576, 1048577};

TEST_P(SortCountsTest, SampledLongLengthsCompareAsTopDown) {
  const Form &form = GetParam();
  for (int alphabet : {0, 2}) {
    Worst worst;
    for (size_t n : kSampledLengths) {
      SortAndCount(form, n, alphabet, static_cast<uint32_t>(n), worst);
      if (HasFatalFailure()) return;
      if (alphabet == 0) {
        // Against log2(N!), the least any comparison sort can average.
        const double least =
            std::lgamma(static_cast<double>(n) + 1.0) / std::log(2.0);
        std::printf("%s, N = %zu: %.4f x log2(N!)\n", form.name, n,
                    static_cast<double>(worst.last) / least);
      }
    }
    std::printf(
        "%s, keys below %d (0: distinct), sampled N: worst %.4f x "
        "the top-down merge sort, at N = %zu\n",
        form.name, alphabet, worst.ratio, worst.n);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, SortCountsTest, ::testing::ValuesIn(kForms),
                         ParamName());

}  // namespace
}  // namespace qv_test
