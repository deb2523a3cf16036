// SPDX-License-Identifier: MIT
// Sorting a list: qv::sort (inlined order) and QV_sort (order through a
// function pointer) against the sorts of the lists a user would pick
// instead, std::list, boost::intrusive::list and glib's GList, and against
// copying the pointers into a std::vector, std::stable_sort and relinking,
// which is what a sort that chases pointers can hope for; and against the
// library's own two earlier sorts, built from the project's history
// (sort_control.c), the controls that a change to the sort is measured
// against. After the paired rounds it counts each sort's comparisons.
//
// Every contender sorts the same keys in the same order, on nodes of 24
// bytes laid out one after another in memory. The layouts: distinct keys
// linked in address order (ordered) or in a shuffled order (shuffled),
// and, always in a shuffled order, keys already sorted (sorted) or sorted
// backwards (backwards), 16 distinct keys (few), runs of 8 equal keys in
// shuffled order (runs), a sawtooth of teeth 256 long (sawtooth) and keys
// rising to the middle, then falling (organ_pipe). Only the sort is timed;
// the list is put back in its first order, untimed, before every sort.
#include <QV_algorithms.h>

#include <QV.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "harness.hpp"
#include "ops.hpp"
#if QV_BENCH_HAVE_SORT_CONTROLS
#include "sort_control.h"
#endif

#if QV_BENCH_HAVE_GLIB
#include <glib.h>
#endif
#if QV_BENCH_HAVE_BOOST
#include <boost/intrusive/list.hpp>
#endif

namespace qv_bench {
namespace {

// Position i of the list is node slot[i] of the array, with key key[i].
struct Input {
  std::vector<uint32_t> slot;
  std::vector<int> key;
};

const char *const kLayouts[] = {"ordered",   "shuffled",  "sorted",
                                "backwards", "few",       "runs",
                                "sawtooth",  "organ_pipe"};

Input MakeInput(size_t n, const std::string &layout) {
  uint32_t index = 0;
  while (layout != kLayouts[index]) ++index;
  // Seeded as ever for the first four layouts, so their figures carry on.
  std::mt19937 rng(
      static_cast<uint32_t>(index < 4 ? n * 4 + index : n * 16 + index));
  Input in{std::vector<uint32_t>(n), std::vector<int>(n)};
  std::iota(in.slot.begin(), in.slot.end(), 0u);
  if (layout != "ordered") std::shuffle(in.slot.begin(), in.slot.end(), rng);
  for (size_t i = 0; i < n; ++i) {
    const int k = static_cast<int>(i);
    const int last = static_cast<int>(n) - 1;
    in.key[i] = layout == "few"          ? static_cast<int>(rng() % 16)
                : layout == "runs"       ? k / 8
                : layout == "sawtooth"   ? k % 256
                : layout == "organ_pipe" ? std::min(k, last - k)
                                         : k;
  }
  if (layout == "backwards") std::reverse(in.key.begin(), in.key.end());
  if (layout == "ordered" || layout == "shuffled")
    std::shuffle(in.key.begin(), in.key.end(), rng);
  if (layout == "runs") {
    std::vector<int> order(n / 8 + 1);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    for (int &key : in.key) key = order[static_cast<size_t>(key)];
  }
  return in;
}

// ---- The contenders ----

struct Contender {
  virtual ~Contender() = default;
  virtual void Reset() = 0;  // back to the first order, untimed
  virtual void Sort() = 0;
  virtual bool Sorted() const = 0;  // in key order, links sound
  long comparisons = 0;             // counted only when counting is on
  bool counting = false;
};

struct Element {
  QV_operand link;
  int key;
};

int Key(int key) { return key; }
int Key(const Element &e) { return e.key; }

// Calls sort(less) with the order by key, one that counts comparisons when
// counting is on: a lambda of its own, so the timed sorts count nothing.
template <typename Sort>
void ByKey(bool counting, long &c, Sort sort) {
  if (counting) {
    sort([&c](const auto &x, const auto &y) { return ++c, Key(x) < Key(y); });
  } else {
    sort([](const auto &x, const auto &y) { return Key(x) < Key(y); });
  }
}

// All n elements of a range, in key order.
template <typename Range>
bool InOrder(const Range &range, size_t n) {
  size_t count = 0;
  const auto *prev = &*range.begin();
  for (const auto &e : range) {
    if (Key(*prev) > Key(e)) return false;
    prev = &e;
    ++count;
  }
  return count == n;
}

int32_t CompareElements(const void *first, const void *second,
                        void * /*user_pointer*/) {
  const int x = static_cast<const Element *>(first)->key;
  const int y = static_cast<const Element *>(second)->key;
  return (x > y) - (x < y);
}

int32_t CountElements(const void *first, const void *second,
                      void *user_pointer) {
  ++*static_cast<long *>(user_pointer);
  return CompareElements(first, second, nullptr);
}

// qv elements in one array; the sorts differ in how they are called.
struct QvNodes : Contender {
  explicit QvNodes(const Input &in) : in_(in), nodes_(in.slot.size()) {
    for (size_t i = 0; i < in.slot.size(); ++i)
      nodes_[in.slot[i]].key = in.key[i];
  }
  void Reset() override {
    const size_t n = in_.slot.size();
    for (size_t i = 0; i < n; ++i) {
      Element &e = nodes_[in_.slot[i]];
      e.link.QV_prev = i == 0 ? nullptr : &nodes_[in_.slot[i - 1]];
      e.link.QV_next = i + 1 == n ? nullptr : &nodes_[in_.slot[i + 1]];
    }
    head_ = &nodes_[in_.slot[0]];
  }
  bool Sorted() const override {
    return InOrder(qv::elements(head_), nodes_.size());
  }
  Input in_;
  std::vector<Element> nodes_;
  Element *head_ = nullptr;
};

struct QvSortCxx : QvNodes {
  using QvNodes::QvNodes;
  void Sort() override {
    ByKey(counting, comparisons,
          [&](auto less) { head_ = qv::sort(head_, less); });
  }
};

struct QvSortC : QvNodes {
  using QvNodes::QvNodes;
  void Sort() override {
    // Through a pointer the optimiser cannot see, as from another unit.
    QV_compare_function compare = counting ? CountElements : CompareElements;
    Launder(compare);
    head_ = static_cast<Element *>(QV_sort(head_, &comparisons, compare));
  }
};

#if QV_BENCH_HAVE_SORT_CONTROLS
// A predecessor of this library's sort (sort_control.h), the reference
// control of a change to the sort: called as QV_sort is, through a pointer,
// and as qv::sort calls it, with the order inlined (counting, through the
// pointer).
template <void *(*kSort)(void *, void *, QV_compare_function)>
struct ControlSortC : QvNodes {
  using QvNodes::QvNodes;
  void Sort() override {
    QV_compare_function compare = counting ? CountElements : CompareElements;
    Launder(compare);
    head_ = static_cast<Element *>(kSort(head_, &comparisons, compare));
  }
};

template <void *(*kSort)(void *),
          void *(*kCounted)(void *, void *, QV_compare_function)>
struct ControlSortCxx : QvNodes {
  using QvNodes::QvNodes;
  void Sort() override {
    head_ = static_cast<Element *>(
        counting ? kCounted(head_, &comparisons, CountElements) : kSort(head_));
  }
};

using EarlierSortC = ControlSortC<qv_bench_sort_earlier_c>;
using EarlierSortCxx =
    ControlSortCxx<qv_bench_sort_earlier_inline, qv_bench_sort_earlier_c>;
using PreviousSortC = ControlSortC<qv_bench_sort_previous_c>;
using PreviousSortCxx =
    ControlSortCxx<qv_bench_sort_previous_inline, qv_bench_sort_previous_c>;
#endif

// Pointers copied into a vector, std::stable_sort, relinked.
struct VectorStableSort : QvNodes {
  using QvNodes::QvNodes;
  void Sort() override {
    pointers_.clear();
    for (Element *e = head_; e != nullptr;
         e = static_cast<Element *>(e->link.QV_next))
      pointers_.push_back(e);
    std::stable_sort(
        pointers_.begin(), pointers_.end(),
        [](const Element *x, const Element *y) { return x->key < y->key; });
    const size_t n = pointers_.size();
    for (size_t i = 0; i < n; ++i) {
      pointers_[i]->link.QV_prev = i == 0 ? nullptr : pointers_[i - 1];
      pointers_[i]->link.QV_next = i + 1 == n ? nullptr : pointers_[i + 1];
    }
    head_ = pointers_[0];
  }
  std::vector<Element *> pointers_;
};

// std::list's nodes from one array too, so that they lie as ours do.
struct ArenaStore {
  static inline std::vector<unsigned char> *storage = nullptr;
  static inline size_t used = 0;
};

template <typename T>
struct Arena {
  using value_type = T;
  Arena() = default;
  template <typename U>
  Arena(const Arena<U> & /*other*/) {}  // NOLINT: rebinding converts
  T *allocate(size_t count) {
    const size_t bytes =
        (count * sizeof(T) + alignof(T) - 1) / alignof(T) * alignof(T);
    std::vector<unsigned char> *storage = ArenaStore::storage;
    if (storage == nullptr || ArenaStore::used + bytes > storage->size())
      std::abort();
    T *at = reinterpret_cast<T *>(storage->data() + ArenaStore::used);
    ArenaStore::used += bytes;
    return at;
  }
  void deallocate(T * /*at*/, size_t /*count*/) {}
  friend bool operator==(const Arena & /*a*/, const Arena & /*b*/) {
    return true;
  }
  friend bool operator!=(const Arena & /*a*/, const Arena & /*b*/) {
    return false;
  }
};

struct StdListSort : Contender {
  using List = std::list<int, Arena<int>>;
  explicit StdListSort(const Input &in) : in_(in) {
    const size_t n = in.slot.size();
    storage_.resize(n * 3 * sizeof(void *) + 64);
    ArenaStore::storage = &storage_;
    ArenaStore::used = 0;
    std::vector<List::iterator> by_slot;
    for (size_t s = 0; s < n; ++s) {
      list_.push_back(0);
      by_slot.push_back(std::prev(list_.end()));
    }
    ArenaStore::storage = nullptr;
    for (size_t i = 0; i < n; ++i) {
      at_.push_back(by_slot[in.slot[i]]);
      *at_.back() = in.key[i];
    }
  }
  void Reset() override {
    for (const auto &it : at_) list_.splice(list_.end(), list_, it);
  }
  void Sort() override {
    ByKey(counting, comparisons, [&](auto less) { list_.sort(less); });
  }
  bool Sorted() const override { return InOrder(list_, at_.size()); }
  Input in_;
  std::vector<unsigned char> storage_;
  List list_;
  std::vector<List::iterator> at_;
};

#if QV_BENCH_HAVE_BOOST
namespace bi = boost::intrusive;
struct BoostNode : bi::list_base_hook<bi::link_mode<bi::normal_link>> {
  int key;
};
int Key(const BoostNode &e) { return e.key; }
struct BoostSort : Contender {
  using List = bi::list<BoostNode, bi::constant_time_size<false>>;
  explicit BoostSort(const Input &in) : in_(in), nodes_(in.slot.size()) {
    for (size_t i = 0; i < in.slot.size(); ++i)
      nodes_[in.slot[i]].key = in.key[i];
  }
  void Reset() override {
    list_.clear();
    for (uint32_t s : in_.slot) list_.push_back(nodes_[s]);
  }
  void Sort() override {
    ByKey(counting, comparisons, [&](auto less) { list_.sort(less); });
  }
  bool Sorted() const override { return InOrder(list_, nodes_.size()); }
  ~BoostSort() override { list_.clear(); }
  Input in_;
  std::vector<BoostNode> nodes_;
  List list_;
};
#endif

#if QV_BENCH_HAVE_GLIB
long glist_comparisons = 0;
gint CompareData(gconstpointer a, gconstpointer b) {
  const int x = GPOINTER_TO_INT(a);
  const int y = GPOINTER_TO_INT(b);
  return (x > y) - (x < y);
}
gint CountData(gconstpointer a, gconstpointer b) {
  ++glist_comparisons;
  return CompareData(a, b);
}
// GList nodes in one array as well; g_list_sort neither allocates nor frees.
struct GListSort : Contender {
  explicit GListSort(const Input &in) : in_(in), nodes_(in.slot.size()) {
    for (size_t i = 0; i < in.slot.size(); ++i)
      nodes_[in.slot[i]].data = GINT_TO_POINTER(in.key[i]);
  }
  void Reset() override {
    const size_t n = in_.slot.size();
    for (size_t i = 0; i < n; ++i) {
      GList &e = nodes_[in_.slot[i]];
      e.prev = i == 0 ? nullptr : &nodes_[in_.slot[i - 1]];
      e.next = i + 1 == n ? nullptr : &nodes_[in_.slot[i + 1]];
    }
    head_ = &nodes_[in_.slot[0]];
  }
  void Sort() override {
    glist_comparisons = 0;
    head_ = g_list_sort(head_, counting ? CountData : CompareData);
    if (counting) comparisons += glist_comparisons;
  }
  bool Sorted() const override {
    size_t count = 0;
    const GList *prev = nullptr;
    for (const GList *e = head_; e != nullptr; prev = e, e = e->next, ++count) {
      if (e->prev != prev) return false;
      if (prev != nullptr &&
          GPOINTER_TO_INT(prev->data) > GPOINTER_TO_INT(e->data))
        return false;
    }
    return count == nodes_.size();
  }
  Input in_;
  std::vector<GList> nodes_;
  GList *head_ = nullptr;
};
#endif

// Sorts, untimed, check that the last sort sorted and put the list back.
template <typename C>
Row Sorting(const char *who) {
  return {"sort", who, [](size_t n, const std::string &layout) {
            auto c = std::make_shared<C>(MakeInput(n, layout));
            return Rebuilt(
                n,
                [c, sorted = false]() mutable {
                  if (sorted && !c->Sorted()) {
                    std::fprintf(stderr,
                                 "qv_sort_bench: a contender did not sort\n");
                    std::exit(1);
                  }
                  sorted = true;
                  c->Reset();
                  return c.get();
                },
                [](Contender *sorting) { sorting->Sort(); });
          }};
}

const Rows sorts({
  Sorting<QvSortCxx>("qv_cxx"), Sorting<QvSortC>("qv_c"),
#if QV_BENCH_HAVE_SORT_CONTROLS
      Sorting<EarlierSortCxx>("earlier_cxx"),
      Sorting<EarlierSortC>("earlier_c"),
      Sorting<PreviousSortCxx>("previous_cxx"),
      Sorting<PreviousSortC>("previous_c"),
#endif
      Sorting<StdListSort>("std_list"),
#if QV_BENCH_HAVE_BOOST
      Sorting<BoostSort>("boost_intrusive"),
#endif
#if QV_BENCH_HAVE_GLIB
      Sorting<GListSort>("glist"),
#endif
      Sorting<VectorStableSort>("vector"),
});

// Comparisons on the shuffled list of a million, against log2(N!).
void CountComparisons(std::FILE *data) {
  const size_t n = 1000000;
  const Input in = MakeInput(n, "shuffled");
  const double least =
      std::lgamma(static_cast<double>(n) + 1.0) / std::log(2.0);
  std::printf(
      "\n| comparisons, N = 1,000,000 shuffled | count | / log2(N!) |\n"
      "|---|---|---|\n");
  auto count = [&](const char *who, std::unique_ptr<Contender> c) {
    c->counting = true;
    c->Reset();
    c->Sort();
    std::printf("| %s | %ld | %.4f |\n", who, c->comparisons,
                static_cast<double>(c->comparisons) / least);
    if (data != nullptr)
      std::fprintf(data, "count\tsort\t%zu\tshuffled\t%s\t%ld\t%.0f\n", n, who,
                   c->comparisons, least);
  };
  count("qv_cxx", std::make_unique<QvSortCxx>(in));
  count("qv_c", std::make_unique<QvSortC>(in));
#if QV_BENCH_HAVE_SORT_CONTROLS
  count("earlier_c", std::make_unique<EarlierSortC>(in));
  count("previous_c", std::make_unique<PreviousSortC>(in));
#endif
  count("std_list", std::make_unique<StdListSort>(in));
#if QV_BENCH_HAVE_BOOST
  count("boost_intrusive", std::make_unique<BoostSort>(in));
#endif
#if QV_BENCH_HAVE_GLIB
  count("glist", std::make_unique<GListSort>(in));
#endif
}

}  // namespace
}  // namespace qv_bench

int main(int argc, char **argv) {
  return qv_bench::Main(
      argc, argv,
      {"sort",
       {1000, 10000, 100000, 1000000},
       {std::begin(qv_bench::kLayouts), std::end(qv_bench::kLayouts)},
       qv_bench::CountComparisons});
}
