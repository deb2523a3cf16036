// SPDX-License-Identifier: MIT
// Exhaustive checks of QV_algorithms.h and of its typed forms in QV.hpp.
//
// Sort and merge run on every sequence of up to eight keys over a small
// alphabet, so that ties are frequent, and on every order of up to eight
// distinct keys; the result must be what std::stable_sort gives, element
// for element, with every link of every element as the picture says.
// Splice and reverse run on every run of every arrangement of up to six
// elements into one list or two, erase_if on every pattern of picks up to
// eight elements, with free() recorded.
#include <QV_algorithms.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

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

#include "support/recording_free.hpp"

namespace qv_test {
namespace {

struct Item {
  QV_operand link;  // first: the item is the element
  int key;
  int id;
};

using Lists = std::vector<std::vector<int>>;

std::string Picture(const Lists &lists) {
  std::ostringstream out;
  for (const auto &list : lists) {
    out << '[';
    for (size_t i = 0; i < list.size(); ++i) out << (i ? " " : "") << list[i];
    out << ']';
  }
  return out.str();
}

// Items 0..n-1, each its own calloc()ed block so that free() may take it.
class Pool {
 public:
  explicit Pool(int n) : items_(n, nullptr), released_(n, false) {
    for (int id = 0; id < n; ++id) {
      items_[id] = static_cast<Item *>(std::calloc(1, sizeof(Item)));
      if (items_[id] == nullptr) throw std::bad_alloc();
      items_[id]->id = id;
    }
  }
  ~Pool() {
    for (size_t id = 0; id < items_.size(); ++id) {
      if (!released_[id]) std::free(items_[id]);
    }
  }
  Pool(const Pool &) = delete;
  Pool &operator=(const Pool &) = delete;

  Item *operator[](int id) const { return id < 0 ? nullptr : items_[id]; }
  int IdOf(const void *element) const {
    return element == nullptr ? -1 : static_cast<const Item *>(element)->id;
  }

  void SetKeys(const std::vector<int> &keys) {
    for (size_t id = 0; id < keys.size(); ++id) items_[id]->key = keys[id];
  }

  // Links each list as the picture says, NULL at both ends.
  void Link(const Lists &lists) {
    for (const auto &list : lists) {
      for (size_t i = 0; i < list.size(); ++i) {
        Item *e = items_[list[i]];
        e->link.QV_prev = i == 0 ? nullptr : items_[list[i - 1]];
        e->link.QV_next = i + 1 == list.size() ? nullptr : items_[list[i + 1]];
      }
    }
  }

  // Every link of every item named in `lists`, both ways.
  ::testing::AssertionResult Holds(const Lists &lists) const {
    std::ostringstream faults;
    for (const auto &list : lists) {
      for (size_t i = 0; i < list.size(); ++i) {
        const Item *e = items_[list[i]];
        const int want_prev = i == 0 ? -1 : list[i - 1];
        const int want_next = i + 1 == list.size() ? -1 : list[i + 1];
        if (IdOf(e->link.QV_prev) != want_prev ||
            IdOf(e->link.QV_next) != want_next) {
          faults << "\n  " << list[i] << ": prev " << IdOf(e->link.QV_prev)
                 << " next " << IdOf(e->link.QV_next) << ", expected prev "
                 << want_prev << " next " << want_next;
        }
      }
    }
    if (faults.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "links differ from " << Picture(lists) << ":" << faults.str();
  }

  // Ids of released blocks, in order; they are no longer the pool's.
  std::vector<int> Release(const std::vector<void *> &blocks) {
    std::vector<int> ids;
    for (void *block : blocks) {
      const auto at = std::find(items_.begin(), items_.end(), block);
      const int id =
          at == items_.end() ? -1 : static_cast<int>(at - items_.begin());
      if (id >= 0) released_[id] = true;
      ids.push_back(id);
    }
    return ids;
  }
  bool Released(int id) const { return released_[id]; }

 private:
  std::vector<Item *> items_;
  std::vector<bool> released_;
};

// ---- The two forms under test: C through function pointers, C++ typed ----

struct Counter {
  long comparisons = 0;
};

int32_t CompareKeys(const void *first, const void *second, void *user_pointer) {
  ++static_cast<Counter *>(user_pointer)->comparisons;
  const int x = static_cast<const Item *>(first)->key;
  const int y = static_cast<const Item *>(second)->key;
  return (x > y) - (x < y);
}

// What erase_if is asked and sees, and which ids it is to pick.
struct Picks {
  const Pool *pool;
  unsigned mask;
  std::vector<int> asked;
  bool sound = true;  // the list as each call finds it
};

bool Pick(const Item &e, Picks &p) {
  p.asked.push_back(e.id);
  const auto *prev = static_cast<const Item *>(e.link.QV_prev);
  const auto *next = static_cast<const Item *>(e.link.QV_next);
  if (prev != nullptr &&
      (p.pool->Released(prev->id) || prev->link.QV_next != &e))
    p.sound = false;
  if (next != nullptr && next->link.QV_prev != &e) p.sound = false;
  return (p.mask >> e.id & 1u) != 0;
}

struct Form {
  const char *name;
  Item *(*sort)(Item *handle, Counter &counter);
  Item *(*merge)(Item *a, Item *b, Counter &counter);
  Item *(*reverse)(Item *handle);
  void (*splice)(Item *at, Item *first, Item *last);
  Item *(*erase_if)(Item *handle, Picks &picks);
};

const Form kForms[] = {
    {"C",
     [](Item *h, Counter &c) {
       return static_cast<Item *>(QV_sort(h, &c, CompareKeys));
     },
     [](Item *a, Item *b, Counter &c) {
       return static_cast<Item *>(QV_merge(a, b, &c, CompareKeys));
     },
     [](Item *h) { return static_cast<Item *>(QV_reverse(h)); },
     [](Item *at, Item *f, Item *l) { QV_splice(at, f, l); },
     [](Item *h, Picks &p) {
       return static_cast<Item *>(
           QV_erase_if(h, &p, [](const void *e, void *user_pointer) -> int32_t {
             return Pick(*static_cast<const Item *>(e),
                         *static_cast<Picks *>(user_pointer));
           }));
     }},
    {"Cxx",
     [](Item *h, Counter &c) {
       return qv::sort(h, [&c](const Item &x, const Item &y) {
         ++c.comparisons;
         return x.key < y.key;
       });
     },
     [](Item *a, Item *b, Counter &c) {
       return qv::merge(a, b, [&c](const Item &x, const Item &y) {
         ++c.comparisons;
         return x.key < y.key;
       });
     },
     [](Item *h) { return qv::reverse(h); },
     [](Item *at, Item *f, Item *l) { qv::splice(at, f, l); },
     [](Item *h, Picks &p) {
       return qv::erase_if(h, [&p](const Item &e) { return Pick(e, p); });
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
    Pool pool(n);
    pool.SetKeys(keys);
    pool.Link({ids});
    const int handle =
        n == 0 ? -1 : static_cast<int>(cases % n);  // any element
    ++cases;
    Counter counter;
    Item *head = form.sort(pool[handle], counter);

    ASSERT_EQ(n == 0 ? nullptr : pool[want[0]], head) << Picture({keys});
    ASSERT_TRUE(pool.Holds({want})) << "keys " << Picture({keys});
    if (std::is_sorted(keys.begin(), keys.end())) {
      ASSERT_EQ(n < 2 ? 0 : n - 1, counter.comparisons) << Picture({keys});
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
              Pool pool(na + nb);
              pool.SetKeys(keys);
              pool.Link({a, b});
              Counter counter;
              Item *head = form.merge(pool[na == 0 ? -1 : a[ha]],
                                      pool[nb == 0 ? -1 : b[hb]], counter);
              const std::string what = Picture({a_keys, b_keys});
              ASSERT_EQ(want.empty() ? nullptr : pool[want[0]], head) << what;
              ASSERT_TRUE(pool.Holds({want})) << what;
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

Lists WithoutEmpty(Lists lists) {
  lists.erase(
      std::remove_if(lists.begin(), lists.end(),
                     [](const std::vector<int> &l) { return l.empty(); }),
      lists.end());
  return lists;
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
          Pool pool(total);
          pool.Link(before);
          form.splice(pool[at], pool[one[i]], pool[one[j]]);
          ASSERT_TRUE(pool.Holds(WithoutEmpty(want)))
              << Picture(before) << " run " << one[i] << ".." << one[j]
              << " after " << at;
        }
      }
    }
  });
}

TEST_P(AlgorithmsTest, SpliceWithoutARunWritesNothing) {
  const Form &form = GetParam();
  const Lists before = {{0, 1, 2}, {3}};
  const int ends[][2] = {{-1, 1}, {1, -1}, {-1, -1}};
  for (const auto &end : ends) {
    Pool pool(4);
    pool.Link(before);
    form.splice(pool[3], pool[end[0]], pool[end[1]]);
    EXPECT_TRUE(pool.Holds(before));
  }
}

TEST_P(AlgorithmsTest, ReverseTurnsOnlyItsOwnList) {
  const Form &form = GetParam();
  EXPECT_EQ(nullptr, form.reverse(nullptr));
  ForEachTwoLists([&](const Lists &before) {
    for (int handle : before[0]) {
      Lists want = before;
      std::reverse(want[0].begin(), want[0].end());
      Pool pool(static_cast<int>(before[0].size() + before[1].size()));
      pool.Link(before);
      ASSERT_EQ(pool[before[0].back()], form.reverse(pool[handle]));
      ASSERT_TRUE(pool.Holds(WithoutEmpty(want))) << Picture(before);
    }
  });
}

TEST_P(AlgorithmsTest, EraseIfReleasesThePicksHeadToTail) {
  const Form &form = GetParam();
  {
    Picks none{nullptr, 0, {}};
    EXPECT_EQ(nullptr, form.erase_if(nullptr, none));
    EXPECT_TRUE(none.asked.empty());
  }
  for (int n = 1; n <= 8; ++n) {
    std::vector<int> ids(n);
    std::iota(ids.begin(), ids.end(), 0);
    for (unsigned mask = 0; mask < 1u << n; ++mask) {
      std::vector<int> picked, kept;
      for (int id : ids) (mask >> id & 1u ? picked : kept).push_back(id);
      for (int handle = 0; handle < n; ++handle) {
        Pool pool(n);
        pool.Link({ids});
        Picks picks{&pool, mask, {}};
        picks.asked.reserve(n);  // nothing but the list is freed meanwhile
        std::vector<void *> freed;
        Item *head = nullptr;
        {
          FreeRecorder recorder;
          head = form.erase_if(pool[handle], picks);
          freed = recorder.Stop();
        }
        const std::vector<int> released = pool.Release(freed);
        const std::string what = "mask " + std::to_string(mask) + " of " +
                                 std::to_string(n) + " from " +
                                 std::to_string(handle);
        ASSERT_EQ(picked, released) << what;
        ASSERT_EQ(ids, picks.asked) << what;
        ASSERT_TRUE(picks.sound) << what;
        ASSERT_EQ(kept.empty() ? nullptr : pool[kept[0]], head) << what;
        ASSERT_TRUE(pool.Holds({kept})) << what;
      }
    }
  }
}

// ---- What must only read: a sorted list's sort, a merge with nothing ----

// Elements on a page of their own that can be made read-only, so that any
// write to them faults.
class ReadOnlyItems {
 public:
  explicit ReadOnlyItems(const std::vector<int> &keys)
      : size_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    page_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page_ == MAP_FAILED) throw std::bad_alloc();
    items_ = static_cast<Item *>(page_);
    const size_t n = keys.size();
    for (size_t i = 0; i < n; ++i) {
      items_[i] = Item{{i + 1 == n ? nullptr : &items_[i + 1],
                        i == 0 ? nullptr : &items_[i - 1]},
                       keys[i],
                       static_cast<int>(i)};
    }
    mprotect(page_, size_, PROT_READ);
  }
  ~ReadOnlyItems() { munmap(page_, size_); }
  ReadOnlyItems(const ReadOnlyItems &) = delete;
  ReadOnlyItems &operator=(const ReadOnlyItems &) = delete;
  Item *operator[](int i) const { return &items_[i]; }

 private:
  size_t size_;
  void *page_;
  Item *items_;
};

TEST_P(AlgorithmsTest, InOrderListsAreOnlyRead) {
  const Form &form = GetParam();
  const std::vector<int> keys = {0, 1, 1, 2, 5, 5, 5, 9};
  ReadOnlyItems items(keys);
  Counter counter;
  EXPECT_EQ(items[0], form.sort(items[5], counter));
  EXPECT_EQ(7, counter.comparisons);
  EXPECT_EQ(items[0], form.merge(items[3], nullptr, counter));
  EXPECT_EQ(items[0], form.merge(nullptr, items[6], counter));
  EXPECT_EQ(7, counter.comparisons);
}

// ---- Long lists: the merges of long runs, from both ends ----

// Lengths on either side of where runs start to merge from both ends
// (4096 and more) and of the powers of two where the counter carries.
const int kLongLengths[] = {8191,  8192,  8193,  12289,
                            16384, 24577, 65537, 100003};

TEST_P(AlgorithmsTest, SortOfLongListsIsStable) {
  const Form &form = GetParam();
  for (int n : kLongLengths) {
    for (int alphabet : {2, 7, 1000}) {
      std::mt19937 rng(static_cast<uint32_t>(n * 31 + alphabet));
      std::vector<Item> items(n);
      for (int i = 0; i < n; ++i) {
        items[i].key = static_cast<int>(rng() % alphabet);
        items[i].id = i;
        items[i].link.QV_prev = i == 0 ? nullptr : &items[i - 1];
        items[i].link.QV_next = i + 1 == n ? nullptr : &items[i + 1];
      }
      Counter counter;
      const Item *e = form.sort(&items[n - 1], counter);
      const Item *prev = nullptr;
      int count = 0;
      for (; e != nullptr;
           prev = e, e = static_cast<const Item *>(e->link.QV_next), ++count) {
        ASSERT_EQ(prev, e->link.QV_prev) << n << " keys below " << alphabet;
        if (prev != nullptr) {
          ASSERT_TRUE(prev->key < e->key ||
                      (prev->key == e->key && prev->id < e->id))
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
  std::vector<Item> items(kN);
  for (int i = 0; i < kN; ++i) {
    items[i].key = keys[i];
    items[i].id = i;
    items[i].link.QV_prev = i == 0 ? nullptr : &items[i - 1];
    items[i].link.QV_next = i + 1 == kN ? nullptr : &items[i + 1];
  }
  Counter counter;
  Item *e = form.sort(&items[kN / 2], counter);

  const Item *prev = nullptr;
  for (int want = 0; want < kN;
       ++want, prev = e, e = static_cast<Item *>(e->link.QV_next)) {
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

INSTANTIATE_TEST_SUITE_P(Forms, AlgorithmsTest, ::testing::ValuesIn(kForms),
                         [](const auto &i) {
                           return std::string(i.param.name);
                         });

}  // namespace
}  // namespace qv_test
