// SPDX-License-Identifier: MIT
// Exhaustive checks of QV_algorithms.h and of its typed forms in QV.hpp.
//
// Sort and merge run on every sequence of up to eight keys over a small
// alphabet, so that ties are frequent, and on every order of up to eight
// distinct keys; the result must be what std::stable_sort gives, element
// for element, with every link of every element as the picture says.
// Splice and reverse run on every run of every arrangement of up to six
// elements into one list or two, erase_if on every pattern of picks up to
// eight elements, with free() recorded, and with a disposer of the caller's.
#include <QV_algorithms.h>
#include <gtest/gtest.h>

#include <QV.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/arrangements.hpp"
#include "support/chain.hpp"
#include "support/param_name.hpp"
#include "support/recording_free.hpp"

namespace qv_test {
namespace {

// Lists of ids, as the exhaustive checks enumerate them: id i is the
// chain's element Letter(i), and keys[i] its key.
using Lists = Arrangement;

// The element with this id; -1 is NULL.
Element *At(const Chain &chain, int id) {
  return id < 0 ? nullptr : chain.At(Letter(id));
}

std::string KeysOf(const std::vector<int> &keys) {
  std::ostringstream out;
  out << "keys";
  for (int key : keys) out << ' ' << key;
  return out.str();
}

// ---- The two forms under test: C through function pointers, C++ typed ----

struct Counter {
  long comparisons = 0;
};

int32_t CompareKeys(const void *first, const void *second, void *user_pointer) {
  ++static_cast<Counter *>(user_pointer)->comparisons;
  const int x = static_cast<const Element *>(first)->key;
  const int y = static_cast<const Element *>(second)->key;
  return (x > y) - (x < y);
}

// What erase_if is asked and sees, and which ids it is to pick.
struct Picks {
  const Chain *chain;
  unsigned mask;
  std::string asked;
  bool sound = true;  // the list as each call finds it
};

bool Pick(const Element &e, Picks &p) {
  p.asked.push_back(e.name);
  const auto *prev = static_cast<const Element *>(e.link.QV_prev);
  const auto *next = static_cast<const Element *>(e.link.QV_next);
  if (prev != nullptr &&
      (p.chain->Released(prev->name) || prev->link.QV_next != &e))
    p.sound = false;
  if (next != nullptr && next->link.QV_prev != &e) p.sound = false;
  return (p.mask >> (e.name - 'a') & 1u) != 0;
}

struct Form {
  const char *name;
  Element *(*sort)(Element *handle, Counter &counter);
  Element *(*merge)(Element *a, Element *b, Counter &counter);
  Element *(*reverse)(Element *handle);
  void (*splice)(Element *at, Element *first, Element *last);
  Element *(*erase_if)(Element *handle, Picks &picks);
};

const Form kForms[] = {
    {"C",
     [](Element *h, Counter &c) {
       return static_cast<Element *>(QV_sort(h, &c, CompareKeys));
     },
     [](Element *a, Element *b, Counter &c) {
       return static_cast<Element *>(QV_merge(a, b, &c, CompareKeys));
     },
     [](Element *h) { return static_cast<Element *>(QV_reverse(h)); },
     [](Element *at, Element *f, Element *l) { QV_splice(at, f, l); },
     [](Element *h, Picks &p) {
       return static_cast<Element *>(
           QV_erase_if(h, &p, [](const void *e, void *user_pointer) -> int32_t {
             return Pick(*static_cast<const Element *>(e),
                         *static_cast<Picks *>(user_pointer));
           }));
     }},
    {"Cxx",
     [](Element *h, Counter &c) {
       return qv::sort(h, [&c](const Element &x, const Element &y) {
         ++c.comparisons;
         return x.key < y.key;
       });
     },
     [](Element *a, Element *b, Counter &c) {
       return qv::merge(a, b, [&c](const Element &x, const Element &y) {
         ++c.comparisons;
         return x.key < y.key;
       });
     },
     [](Element *h) { return qv::reverse(h); },
     [](Element *at, Element *f, Element *l) { qv::splice(at, f, l); },
     [](Element *h, Picks &p) {
       return qv::erase_if(h, [&p](const Element &e) { return Pick(e, p); });
     }},
};

void PrintTo(const Form &form, std::ostream *out) { *out << form.name; }

class AlgorithmsTest : public ::testing::TestWithParam<Form> {};

// Every sequence of `n` keys below `alphabet`, in counting order.
void ForEachSequence(int n, int alphabet,
                     const std::function<void(const std::vector<int> &)> &f) {
  std::vector<int> keys(n, 0);
  for (;;) {
    f(keys);
    int i = 0;
    while (i < n && ++keys[i] == alphabet) keys[i++] = 0;
    if (i == n) return;
  }
}

// Every key sequence the sort tests take: over three keys, and every order
// of distinct keys (which reach the strictly descending case).
void ForEachSortInput(const std::function<void(const std::vector<int> &)> &f) {
  for (int n = 0; n <= 8; ++n) {
    ForEachSequence(n, 3, f);
    std::vector<int> keys(n);
    std::iota(keys.begin(), keys.end(), 0);
    do {
      f(keys);
    } while (std::next_permutation(keys.begin(), keys.end()));
  }
}

std::vector<int> StableOrder(const std::vector<int> &ids,
                             const std::vector<int> &keys) {
  std::vector<int> order = ids;
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return keys[a] < keys[b]; });
  return order;
}

TEST_P(AlgorithmsTest, SortIsStableAndLinksEveryElement) {
  const Form &form = GetParam();
  long cases = 0;
  ForEachSortInput([&](const std::vector<int> &keys) {
    const int n = static_cast<int>(keys.size());
    std::vector<int> ids(n);
    std::iota(ids.begin(), ids.end(), 0);
    const std::vector<int> want = StableOrder(ids, keys);
    Chain chain(Letters(ids), keys);
    const auto before = chain.Snapshot();
    const int handle =
        n == 0 ? -1 : static_cast<int>(cases % n);  // any element
    ++cases;
    Counter counter;
    Element *head = form.sort(At(chain, handle), counter);

    ASSERT_EQ(n == 0 ? nullptr : At(chain, want[0]), head) << KeysOf(keys);
    ASSERT_TRUE(chain.Matches(before, Letters(want))) << KeysOf(keys);
    if (std::is_sorted(keys.begin(), keys.end())) {
      ASSERT_EQ(n < 2 ? 0 : n - 1, counter.comparisons) << KeysOf(keys);
    }
  });
}

// Every non-decreasing sequence of `n` keys below three.
std::vector<std::vector<int>> SortedSequences(int n) {
  std::vector<std::vector<int>> all;
  ForEachSequence(n, 3, [&](const std::vector<int> &keys) {
    if (std::is_sorted(keys.begin(), keys.end())) all.push_back(keys);
  });
  return all;
}

TEST_P(AlgorithmsTest, MergeIsStableFirstListFirst) {
  const Form &form = GetParam();
  for (int na = 0; na <= 8; ++na) {
    for (int nb = 0; na + nb <= 8; ++nb) {
      for (const auto &a_keys : SortedSequences(na)) {
        for (const auto &b_keys : SortedSequences(nb)) {
          std::vector<int> keys = a_keys;
          keys.insert(keys.end(), b_keys.begin(), b_keys.end());
          std::vector<int> a(na), b(nb), both(na + nb);
          std::iota(a.begin(), a.end(), 0);
          std::iota(b.begin(), b.end(), na);
          std::iota(both.begin(), both.end(), 0);
          const std::vector<int> want = StableOrder(both, keys);
          // Each list named by each of its elements, or NULL when empty.
          for (int ha = 0; ha < std::max(na, 1); ++ha) {
            for (int hb = 0; hb < std::max(nb, 1); ++hb) {
              Chain chain(Picture({a, b}), keys);
              const auto before = chain.Snapshot();
              Counter counter;
              Element *head =
                  form.merge(At(chain, na == 0 ? -1 : a[ha]),
                             At(chain, nb == 0 ? -1 : b[hb]), counter);
              const std::string what =
                  KeysOf(a_keys) + " and " + KeysOf(b_keys);
              ASSERT_EQ(want.empty() ? nullptr : At(chain, want[0]), head)
                  << what;
              ASSERT_TRUE(chain.Matches(before, Letters(want))) << what;
              ASSERT_LE(counter.comparisons, std::max(na + nb - 1, 0)) << what;
            }
          }
        }
      }
    }
  }
}

// Every arrangement of up to six elements into a first list (not empty)
// and a second (maybe empty), elements numbered along the lists.
void ForEachTwoLists(const std::function<void(const Lists &)> &f) {
  for (int n1 = 1; n1 <= 6; ++n1) {
    for (int n2 = 0; n1 + n2 <= 6; ++n2) {
      Lists lists(2);
      for (int id = 0; id < n1 + n2; ++id) lists[id < n1 ? 0 : 1].push_back(id);
      f(lists);
    }
  }
}

TEST_P(AlgorithmsTest, SpliceMovesEveryRunAnywhere) {
  const Form &form = GetParam();
  ForEachTwoLists([&](const Lists &before) {
    const std::vector<int> &one = before[0];
    const int n1 = static_cast<int>(one.size());
    const int total = n1 + static_cast<int>(before[1].size());
    for (int i = 0; i < n1; ++i) {
      for (int j = i; j < n1; ++j) {
        const std::vector<int> run(one.begin() + i, one.begin() + j + 1);
        // NULL, every element of either list but those on the run.
        for (int at = -1; at < total; ++at) {
          if (at >= one[i] && at <= one[j]) continue;
          Lists want = before;
          want[0].erase(want[0].begin() + i, want[0].begin() + j + 1);
          if (at < 0) {
            want.push_back(run);
          } else {
            auto &list = at < n1 ? want[0] : want[1];
            const auto pos = std::find(list.begin(), list.end(), at) + 1;
            list.insert(pos, run.begin(), run.end());
          }
          Chain chain(Picture(before));
          const auto links = chain.Snapshot();
          form.splice(At(chain, at), At(chain, one[i]), At(chain, one[j]));
          ASSERT_TRUE(chain.Matches(links, Picture(want)))
              << '"' << Picture(before) << "\" run " << Letter(one[i]) << ".."
              << Letter(one[j]) << " after "
              << (at < 0 ? std::string("NULL") : std::string(1, Letter(at)));
        }
      }
    }
  });
}

TEST_P(AlgorithmsTest, SpliceWithoutARunWritesNothing) {
  const Form &form = GetParam();
  const char ends[][2] = {{'\0', 'b'}, {'b', '\0'}, {'\0', '\0'}};
  for (const auto &end : ends) {
    Chain chain("abc d");
    const auto before = chain.Snapshot();
    form.splice(chain.At('d'), chain.At(end[0]), chain.At(end[1]));
    EXPECT_TRUE(chain.Matches(before, "abc d"));
  }
}

TEST_P(AlgorithmsTest, ReverseTurnsOnlyItsOwnList) {
  const Form &form = GetParam();
  EXPECT_EQ(nullptr, form.reverse(nullptr));
  ForEachTwoLists([&](const Lists &before) {
    for (int handle : before[0]) {
      Lists want = before;
      std::reverse(want[0].begin(), want[0].end());
      Chain chain(Picture(before));
      const auto links = chain.Snapshot();
      ASSERT_EQ(At(chain, before[0].back()), form.reverse(At(chain, handle)));
      ASSERT_TRUE(chain.Matches(links, Picture(want)))
          << '"' << Picture(before) << '"';
    }
  });
}

// Every pattern of picks up to eight elements, from every handle: the picks
// are released head to tail, each asked about once, on a sound list.
void ExpectEraseIfReleasesPicks(Element *(*erase_if)(Element *, Picks &)) {
  {
    Picks none{nullptr, 0, {}};
    EXPECT_EQ(nullptr, erase_if(nullptr, none));
    EXPECT_TRUE(none.asked.empty());
  }
  for (int n = 1; n <= 8; ++n) {
    std::vector<int> ids(n);
    std::iota(ids.begin(), ids.end(), 0);
    for (unsigned mask = 0; mask < 1u << n; ++mask) {
      std::vector<int> picked, kept;
      for (int id : ids) (mask >> id & 1u ? picked : kept).push_back(id);
      for (int handle = 0; handle < n; ++handle) {
        Chain chain(Letters(ids));
        const auto before = chain.Snapshot();
        Picks picks{&chain, mask, {}};
        picks.asked.reserve(n);  // nothing but the list is freed meanwhile
        std::vector<void *> freed;
        Element *head = nullptr;
        {
          FreeRecorder recorder;
          head = erase_if(At(chain, handle), picks);
          freed = recorder.Stop();
        }
        const std::string released = chain.Release(freed);
        const std::string what = "picks \"" + Letters(picked) + "\" of \"" +
                                 Letters(ids) + "\" from " + Letter(handle);
        ASSERT_EQ(Letters(picked), released) << what;
        ASSERT_EQ(Letters(ids), picks.asked) << what;
        ASSERT_TRUE(picks.sound) << what;
        ASSERT_EQ(kept.empty() ? nullptr : At(chain, kept[0]), head) << what;
        ASSERT_TRUE(chain.Matches(before, Letters(kept))) << what;
      }
    }
  }
}

TEST_P(AlgorithmsTest, EraseIfReleasesThePicksHeadToTail) {
  ExpectEraseIfReleasesPicks(GetParam().erase_if);
}

// ---- erase_if with a disposer of the caller's ----

// A disposer that finds the element out of the list, and frees it, so
// that the recorder sees the same releases as for free() itself.
void Dispose(Element *e, Picks &p) {
  const auto *prev = static_cast<const Element *>(e->link.QV_prev);
  const auto *next = static_cast<const Element *>(e->link.QV_next);
  if ((prev != nullptr && prev->link.QV_next == e) ||
      (next != nullptr && next->link.QV_prev == e))
    p.sound = false;
  std::free(e);
}

struct DisposingForm {
  const char *name;
  Element *(*erase_if)(Element *handle, Picks &picks);
};

void PrintTo(const DisposingForm &form, std::ostream *out) {
  *out << form.name;
}

const DisposingForm kDisposingForms[] = {
    {"C",
     [](Element *h, Picks &p) {
       return static_cast<Element *>(QV_erase_if_full(
           h, &p,
           [](const void *e, void *user_pointer) -> int32_t {
             return Pick(*static_cast<const Element *>(e),
                         *static_cast<Picks *>(user_pointer));
           },
           [](void *e, void *user_pointer) {
             Dispose(static_cast<Element *>(e),
                     *static_cast<Picks *>(user_pointer));
           }));
     }},
    {"Cxx",
     [](Element *h, Picks &p) {
       return qv::erase_if_and_dispose(
           h, [&p](const Element &e) { return Pick(e, p); },
           [&p](Element *e) { Dispose(e, p); });
     }},
};

class DisposingTest : public ::testing::TestWithParam<DisposingForm> {};

TEST_P(DisposingTest, EraseIfHandsThePicksToTheDisposerHeadToTail) {
  ExpectEraseIfReleasesPicks(GetParam().erase_if);
}

INSTANTIATE_TEST_SUITE_P(Forms, DisposingTest,
                         ::testing::ValuesIn(kDisposingForms), ParamName());

// ---- What must only read: a sorted list's sort, a merge with nothing ----

TEST_P(AlgorithmsTest, InOrderListsAreOnlyRead) {
  const Form &form = GetParam();
  // Any write to these elements faults.
  const Chain chain("abcdefgh", {0, 1, 1, 2, 5, 5, 5, 9}, Chain::ReadOnly());
  Counter counter;
  EXPECT_EQ(chain.At('a'), form.sort(chain.At('f'), counter));
  EXPECT_EQ(7, counter.comparisons);
  EXPECT_EQ(chain.At('a'), form.merge(chain.At('d'), nullptr, counter));
  EXPECT_EQ(chain.At('a'), form.merge(nullptr, chain.At('g'), counter));
  EXPECT_EQ(7, counter.comparisons);
}

// ---- Long lists: merges of long runs, lopsided lengths ----

// Lengths on either side of powers of two, where halving leaves runs one
// element apart, and between them.
const int kLongLengths[] = {8191,  8192,  8193,  12289,
                            16384, 24577, 65537, 100003};

TEST_P(AlgorithmsTest, SortOfLongListsIsStable) {
  const Form &form = GetParam();
  for (int n : kLongLengths) {
    for (int alphabet : {2, 7, 1000}) {
      std::mt19937 rng(static_cast<uint32_t>(n * 31 + alphabet));
      std::vector<int> keys(n);
      for (int &key : keys) key = static_cast<int>(rng() % alphabet);
      std::vector<Element> items = LongList(keys);
      Counter counter;
      const Element *e = form.sort(&items[n - 1], counter);
      const Element *prev = nullptr;
      int count = 0;
      for (; e != nullptr; prev = e,
                           e = static_cast<const Element *>(e->link.QV_next),
                           ++count) {
        ASSERT_EQ(prev, e->link.QV_prev) << n << " keys below " << alphabet;
        if (prev != nullptr) {
          ASSERT_TRUE(prev->key < e->key || (prev->key == e->key && prev < e))
              << n << " keys below " << alphabet << ": order broken at "
              << count;
        }
      }
      ASSERT_EQ(n, count) << n << " keys below " << alphabet;
    }
  }
}

// ---- Comparisons on a long shuffled list, against log2(N!) ----

TEST_P(AlgorithmsTest, SortComparesNearTheLeastPossible) {
  const Form &form = GetParam();
  constexpr int kN = 1000000;
  std::vector<int> keys(kN);
  std::iota(keys.begin(), keys.end(), 0);
  std::shuffle(keys.begin(), keys.end(), std::mt19937(20261221));
  std::vector<Element> items = LongList(keys);
  Counter counter;
  Element *e = form.sort(&items[kN / 2], counter);

  const Element *prev = nullptr;
  for (int want = 0; want < kN;
       ++want, prev = e, e = static_cast<Element *>(e->link.QV_next)) {
    ASSERT_NE(nullptr, e);
    ASSERT_EQ(want, e->key);
    ASSERT_EQ(prev, e->link.QV_prev);
  }
  ASSERT_EQ(nullptr, e);

  const double least = std::lgamma(kN + 1.0) / std::log(2.0);
  const double ratio = static_cast<double>(counter.comparisons) / least;
  std::printf("%s sort of %d shuffled: %ld comparisons, %.4f x log2(N!)\n",
              form.name, kN, counter.comparisons, ratio);
  EXPECT_LE(ratio, 1.03);
}

// ---- Which element the order is asked about first ----

// Records, for every call, whether its first argument is the element the
// contract puts first; the keys' order is not symmetric in them, so a
// form that swaps them would also sort wrongly, but this says so at once.
struct ArgumentOrder {
  const Element *insertee = nullptr;     // QV_insert_sorted(): second
  const Element *second_list = nullptr;  // QV_merge(): its elements second
  size_t second_size = 0;
  long calls = 0;
  long swapped = 0;
};

int32_t RecordArguments(const void *first, const void *second,
                        void *user_pointer) {
  auto &r = *static_cast<ArgumentOrder *>(user_pointer);
  const auto *x = static_cast<const Element *>(first);
  const auto *y = static_cast<const Element *>(second);
  ++r.calls;
  if (r.insertee != nullptr) {
    if (y != r.insertee || x == r.insertee) ++r.swapped;
  } else if (r.second_list != nullptr) {
    const auto in_second = [&r](const Element *e) {
      return e >= r.second_list && e < r.second_list + r.second_size;
    };
    if (in_second(x) || !in_second(y)) ++r.swapped;
  } else if (!(x < y)) {  // one block, in list order: earlier, lower
    ++r.swapped;
  }
  return (x->key > y->key) - (x->key < y->key);
}

TEST(SortedFamilyTest, CompareIsAskedWithTheEarlierElementFirst) {
  // Shapes long enough for merges from both ends, and short ones.
  for (int n : {3, 17, 300, 8192, 20000}) {
    for (int alphabet : {2, 16, 1 << 30}) {
      std::mt19937 rng(static_cast<uint32_t>(n + alphabet));
      std::vector<int> keys(static_cast<size_t>(n));
      for (int &key : keys) key = static_cast<int>(rng() % alphabet);
      std::vector<Element> items = LongList(keys);
      ArgumentOrder record;
      QV_sort(&items[0], &record, RecordArguments);
      EXPECT_LT(0, record.calls);
      EXPECT_EQ(0, record.swapped)
          << "QV_sort, " << n << " keys below " << alphabet;
    }
  }
  std::vector<int> a_keys(100), b_keys(100);
  for (int i = 0; i < 100; ++i) a_keys[i] = i / 3, b_keys[i] = i / 2;
  std::vector<Element> a = LongList(a_keys), b = LongList(b_keys);
  ArgumentOrder merge_record;
  merge_record.second_list = b.data();
  merge_record.second_size = b.size();
  QV_merge(&a[50], &b[50], &merge_record, RecordArguments);
  EXPECT_LT(0, merge_record.calls);
  EXPECT_EQ(0, merge_record.swapped) << "QV_merge";

  std::vector<Element> list = LongList({1, 2, 2, 3});
  Element insertee{};
  insertee.key = 2;
  ArgumentOrder insert_record;
  insert_record.insertee = &insertee;
  QV_insert_sorted(&list[0], &insertee, &insert_record, RecordArguments);
  EXPECT_EQ(4, insert_record.calls);  // 1, 2, 2 go before it, then 3
  EXPECT_EQ(0, insert_record.swapped) << "QV_insert_sorted";
  EXPECT_EQ(&insertee, list[2].link.QV_next);  // after the equal ones
}

// ---- The bound of a merge from both ends ----

// Two sorted runs of one length, linked both ways as the sort's long runs
// are, merged from both ends: the result must be the stable merge, and the
// comparisons at most n / 24 + 2 more than a one-way merge makes on the
// same runs (which stops comparing when either runs out).
struct EndsCase {
  const char *name;
  std::function<int(size_t i, size_t half, std::mt19937 &rng)> a, b;
};

const EndsCase kEndsCases[] = {
    {"Shuffled", [](size_t, size_t, std::mt19937 &r) { return int(r() >> 2); },
     [](size_t, size_t, std::mt19937 &r) { return int(r() >> 2); }},
    {"SixteenKeys",
     [](size_t, size_t, std::mt19937 &r) { return int(r() % 16); },
     [](size_t, size_t, std::mt19937 &r) { return int(r() % 16); }},
    // The back's first quarter all from @b: it must stop at n / 24.
    {"TwoKeys", [](size_t, size_t, std::mt19937 &r) { return int(r() % 2); },
     [](size_t, size_t, std::mt19937 &r) { return int(r() % 2); }},
    // A last stretch from @a just short of n / 24: the back goes on.
    {"StretchShortOfTheStop",
     [](size_t i, size_t half, std::mt19937 &) {
       return i + half / 12 - 1 >= half ? int(4 * half + i) : int(2 * i);
     },
     [](size_t i, size_t, std::mt19937 &) { return int(2 * i + 1); }},
    {"Apart", [](size_t i, size_t, std::mt19937 &) { return int(i); },
     [](size_t i, size_t half, std::mt19937 &) { return int(half + i); }},
    {"ApartSecondFirst",
     [](size_t i, size_t half, std::mt19937 &) { return int(half + i); },
     [](size_t i, size_t, std::mt19937 &) { return int(i); }},
};

void PrintTo(const EndsCase &c, std::ostream *out) { *out << c.name; }

class MergeEndsTest : public ::testing::TestWithParam<EndsCase> {};

TEST_P(MergeEndsTest, ComparesAtMostATwentyFourthMoreThanOneWay) {
  const EndsCase &c = GetParam();
  for (size_t half : {size_t{4096}, size_t{5000}, size_t{65536}}) {
    std::mt19937 rng(static_cast<uint32_t>(half));
    std::vector<int> a_keys(half), b_keys(half);
    for (size_t i = 0; i < half; ++i) a_keys[i] = c.a(i, half, rng);
    for (size_t i = 0; i < half; ++i) b_keys[i] = c.b(i, half, rng);
    std::sort(a_keys.begin(), a_keys.end());
    std::sort(b_keys.begin(), b_keys.end());
    // One block, @a's elements first, so that address order is the order
    // a stable merge keeps among equal keys.
    std::vector<int> keys = a_keys;
    keys.insert(keys.end(), b_keys.begin(), b_keys.end());
    std::vector<Element> items = LongList(keys);
    items[half - 1].link.QV_next = nullptr;
    items[half].link.QV_prev = nullptr;

    long one_way = 0;
    for (size_t i = 0, j = 0; i < half && j < half; ++one_way)
      (b_keys[j] < a_keys[i] ? j : i)++;

    Counter counter;
    const QV_detail_sort_run merged = QV_detail_merge_ends(
        {&items[0].link, &items[half - 1].link, half},
        {&items[half].link, &items[2 * half - 1].link, half}, &counter,
        CompareKeys);
    const Element *prev = nullptr;
    size_t count = 0;
    for (const auto *e = reinterpret_cast<const Element *>(merged.head);
         e != nullptr && count <= 2 * half;
         prev = e, e = static_cast<const Element *>(e->link.QV_next), ++count) {
      ASSERT_EQ(prev, e->link.QV_prev) << half;
      if (prev != nullptr) {
        ASSERT_TRUE(prev->key < e->key || (prev->key == e->key && prev < e))
            << half << ": order broken at " << count;
      }
    }
    ASSERT_EQ(2 * half, count) << half;
    EXPECT_EQ(static_cast<const void *>(prev), merged.tail) << half;
    if (a_keys.back() <= b_keys.front() || b_keys.back() < a_keys.front()) {
      EXPECT_LE(counter.comparisons, 2) << half << ": runs apart, joined";
    }
    EXPECT_LE(counter.comparisons,
              one_way + static_cast<long>(2 * half / 24) + 2)
        << half << " and " << half << ": a one-way merge makes " << one_way;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, MergeEndsTest, ::testing::ValuesIn(kEndsCases),
                         [](const auto &i) {
                           return std::string(i.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Forms, AlgorithmsTest, ::testing::ValuesIn(kForms),
                         ParamName());

}  // namespace
}  // namespace qv_test
