// SPDX-License-Identifier: MIT
// Sorting a list: qv::sort (inlined order) and QV_sort (order through a
// function pointer) against the sorts of the lists a user would pick
// instead, std::list, boost::intrusive::list and glib's GList, and against
// copying the pointers into a std::vector, std::stable_sort and relinking,
// which is what a sort that chases pointers can hope for.
//
//   sort_bench [google benchmark flags]   absolute times, ns per element
//   sort_bench --paired [--rounds=N]      median ratios of paired runs and
//                                          comparison counts, as markdown
//
// Every contender sorts the same keys in the same order, on nodes of 24
// bytes laid out one after another in memory: linked in address order,
// in a shuffled order, or in a shuffled order whose keys are already
// sorted or sorted backwards. Keys are distinct. Only the sort is timed;
// the list is put back in its first order, untimed, before every sort.
#include <QV_algorithms.h>
#include <benchmark/benchmark.h>
#include <sched.h>

#include <QV.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#if QV_BENCH_HAVE_GLIB
#include <glib.h>
#endif
#if QV_BENCH_HAVE_BOOST
#include <boost/intrusive/list.hpp>
#endif

namespace qv_sort_bench {
namespace {

using Clock = std::chrono::steady_clock;

enum class Layout { ordered, shuffled, sorted, backwards };
const Layout kLayouts[] = {Layout::ordered, Layout::shuffled, Layout::sorted,
                           Layout::backwards};
const size_t kSizes[] = {1000, 1000000};

const char *NameOf(Layout layout) {
  switch (layout) {
    case Layout::ordered:
      return "ordered";
    case Layout::shuffled:
      return "shuffled";
    case Layout::sorted:
      return "sorted";
    case Layout::backwards:
      return "backwards";
  }
  return "?";
}

// Position i of the list is node slot[i] of the array, with key key[i].
struct Input {
  std::vector<uint32_t> slot;
  std::vector<int> key;
};

Input MakeInput(size_t n, Layout layout) {
  std::mt19937 rng(static_cast<uint32_t>(n * 4 + static_cast<int>(layout)));
  Input in{std::vector<uint32_t>(n), std::vector<int>(n)};
  std::iota(in.slot.begin(), in.slot.end(), 0u);
  if (layout != Layout::ordered)
    std::shuffle(in.slot.begin(), in.slot.end(), rng);
  std::iota(in.key.begin(), in.key.end(), 0);
  if (layout == Layout::backwards) std::reverse(in.key.begin(), in.key.end());
  if (layout == Layout::ordered || layout == Layout::shuffled) {
    std::shuffle(in.key.begin(), in.key.end(), rng);
  }
  return in;
}

// Hides a value from the optimiser.
template <typename T>
void Launder(T &value) {
  asm volatile("" : "+r"(value));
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
struct QvList : Contender {
  explicit QvList(const Input &in) : in_(in), nodes_(in.slot.size()) {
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
    const Element *prev = nullptr;
    size_t count = 0;
    for (const Element *e = head_; e != nullptr;
         prev = e, e = static_cast<const Element *>(e->link.QV_next), ++count) {
      if (e->link.QV_prev != prev || (prev != nullptr && prev->key > e->key))
        return false;
    }
    return count == nodes_.size();
  }
  const Input &in_;
  std::vector<Element> nodes_;
  Element *head_ = nullptr;
};

struct QvSortCxx : QvList {
  using QvList::QvList;
  void Sort() override {
    if (counting) {
      long &c = comparisons;
      head_ = qv::sort(head_, [&c](const Element &x, const Element &y) {
        ++c;
        return x.key < y.key;
      });
    } else {
      head_ = qv::sort(head_, [](const Element &x, const Element &y) {
        return x.key < y.key;
      });
    }
  }
};

struct QvSortC : QvList {
  using QvList::QvList;
  void Sort() override {
    // Through a pointer the optimiser cannot see, as from another unit.
    QV_compare_function compare = counting ? CountElements : CompareElements;
    Launder(compare);
    head_ = static_cast<Element *>(QV_sort(head_, &comparisons, compare));
  }
};

// Pointers copied into a vector, std::stable_sort, relinked.
struct VectorStableSort : QvList {
  using QvList::QvList;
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

struct StdList : Contender {
  using List = std::list<int, Arena<int>>;
  explicit StdList(const Input &in) : in_(in) {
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
    if (counting) {
      long &c = comparisons;
      list_.sort([&c](int x, int y) {
        ++c;
        return x < y;
      });
    } else {
      list_.sort();
    }
  }
  bool Sorted() const override {
    return list_.size() == at_.size() &&
           std::is_sorted(list_.begin(), list_.end());
  }
  const Input &in_;
  std::vector<unsigned char> storage_;
  List list_;
  std::vector<List::iterator> at_;
};

#if QV_BENCH_HAVE_BOOST
namespace bi = boost::intrusive;
struct BoostNode : bi::list_base_hook<bi::link_mode<bi::normal_link>> {
  int key;
};
struct BoostList : Contender {
  using List = bi::list<BoostNode, bi::constant_time_size<false>>;
  explicit BoostList(const Input &in) : in_(in), nodes_(in.slot.size()) {
    for (size_t i = 0; i < in.slot.size(); ++i)
      nodes_[in.slot[i]].key = in.key[i];
  }
  void Reset() override {
    list_.clear();
    for (uint32_t s : in_.slot) list_.push_back(nodes_[s]);
  }
  void Sort() override {
    if (counting) {
      long &c = comparisons;
      list_.sort([&c](const BoostNode &x, const BoostNode &y) {
        ++c;
        return x.key < y.key;
      });
    } else {
      list_.sort(
          [](const BoostNode &x, const BoostNode &y) { return x.key < y.key; });
    }
  }
  bool Sorted() const override {
    size_t count = 0;
    const BoostNode *prev = nullptr;
    for (const BoostNode &e : list_) {
      if (prev != nullptr && prev->key > e.key) return false;
      prev = &e;
      ++count;
    }
    return count == nodes_.size();
  }
  ~BoostList() override { list_.clear(); }
  const Input &in_;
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
  const Input &in_;
  std::vector<GList> nodes_;
  GList *head_ = nullptr;
};
#endif

struct Maker {
  const char *name;
  std::function<std::unique_ptr<Contender>(const Input &)> make;
};

template <typename C>
Maker Make(const char *name) {
  return {name, [](const Input &in) { return std::make_unique<C>(in); }};
}

const std::vector<Maker> &Makers() {
  static const std::vector<Maker> makers = {
    Make<QvSortCxx>("qv::sort"),
    Make<QvSortC>("QV_sort"),
    Make<StdList>("std::list::sort"),
#if QV_BENCH_HAVE_BOOST
    Make<BoostList>("boost::intrusive::list::sort"),
#endif
#if QV_BENCH_HAVE_GLIB
    Make<GListSort>("g_list_sort"),
#endif
    Make<VectorStableSort>("vector+stable_sort"),
  };
  return makers;
}

double TimeOneSort(Contender &c) {
  c.Reset();
  const auto start = Clock::now();
  c.Sort();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- Google Benchmark: absolute figures ----

void RegisterAll() {
  static std::vector<std::unique_ptr<Input>> inputs;
  for (size_t n : kSizes) {
    for (Layout layout : kLayouts) {
      inputs.push_back(std::make_unique<Input>(MakeInput(n, layout)));
      const Input *in = inputs.back().get();
      for (const Maker &m : Makers()) {
        const std::string name = std::string("sort/") + m.name + "/" +
                                 std::to_string(n) + "/" + NameOf(layout);
        benchmark::RegisterBenchmark(name.c_str(), [in, &m](benchmark::State
                                                                &state) {
          auto c = m.make(*in);
          for (auto _ : state) state.SetIterationTime(TimeOneSort(*c));
          if (!c->Sorted()) state.SkipWithError("not sorted");
          state.SetItemsProcessed(
              static_cast<int64_t>(state.iterations() * in->slot.size()));
        })->UseManualTime();
      }
    }
  }
}

// ---- Paired runs: ratios measured side by side, and comparisons ----

struct Pair {
  const char *contender;
  const char *reference;
  const char *goal;  // "" when there is none
};

const Pair kPairs[] = {
    {"qv::sort", "std::list::sort", "<= 1.00"},
    {"qv::sort", "boost::intrusive::list::sort", "<= 1.00"},
    {"QV_sort", "g_list_sort", "<= 0.90"},
    {"qv::sort", "vector+stable_sort", ""},
    {"QV_sort", "vector+stable_sort", ""},
    {"QV_sort", "qv::sort", ""},
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int RunPaired(int rounds) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);

  std::printf("| sort time ratio | goal |");
  for (size_t n : kSizes)
    for (Layout layout : kLayouts) std::printf(" %zu %s |", n, NameOf(layout));
  std::printf("\n|---|---|");
  for (size_t i = 0; i < std::size(kSizes) * std::size(kLayouts); ++i)
    std::printf("---|");
  std::printf("\n");

  // ratio[pair][column], and whether every goal held.
  std::vector<std::vector<double>> table(std::size(kPairs));
  bool met = true;
  for (size_t n : kSizes) {
    for (Layout layout : kLayouts) {
      const Input in = MakeInput(n, layout);
      std::vector<std::unique_ptr<Contender>> cs;
      for (const Maker &m : Makers()) cs.push_back(m.make(in));
      // Sorts of about a millisecond or more per burst; short bursts are
      // cheap, so they get five times the rounds, against the noise of a
      // shared machine.
      const int burst = n >= 100000 ? 1 : 40;
      const int these_rounds = n >= 100000 ? rounds : 5 * rounds;
      std::vector<std::vector<double>> times(cs.size());
      for (int round = 0; round < these_rounds; ++round) {
        for (size_t k = 0; k < cs.size(); ++k) {
          Contender &c = *cs[(k + round) % cs.size()];  // rotate who goes first
          double t = 0;
          for (int b = 0; b < burst; ++b) t += TimeOneSort(c);
          times[(k + round) % cs.size()].push_back(t);
        }
      }
      for (auto &c : cs) {
        if (!c->Sorted()) {
          std::fprintf(stderr, "sort_bench: a contender did not sort\n");
          return 1;
        }
      }
      for (size_t p = 0; p < std::size(kPairs); ++p) {
        int a = -1, b = -1;
        for (size_t k = 0; k < Makers().size(); ++k) {
          if (std::strcmp(Makers()[k].name, kPairs[p].contender) == 0)
            a = static_cast<int>(k);
          if (std::strcmp(Makers()[k].name, kPairs[p].reference) == 0)
            b = static_cast<int>(k);
        }
        if (a < 0 || b < 0) {
          table[p].push_back(NAN);
          continue;
        }
        std::vector<double> ratios;
        for (int r = 0; r < these_rounds; ++r)
          ratios.push_back(times[a][r] / times[b][r]);
        table[p].push_back(Median(ratios));
      }
    }
  }
  for (size_t p = 0; p < std::size(kPairs); ++p) {
    std::printf("| %s / %s | %s |", kPairs[p].contender, kPairs[p].reference,
                *kPairs[p].goal ? kPairs[p].goal : "-");
    const double bound =
        *kPairs[p].goal ? std::atof(kPairs[p].goal + 3) : INFINITY;
    for (double r : table[p]) {
      if (std::isnan(r)) {
        std::printf(" - |");
        continue;
      }
      const bool ok = r <= bound;
      met = met && ok;
      std::printf(" %.2f%s |", r, ok ? "" : " (over)");
    }
    std::printf("\n");
  }
  std::printf(
      "\nEvery goal %s in this run (%d paired rounds at N = 1,000,000, %d at "
      "1,000).\n",
      met ? "held" : "did NOT hold", rounds, 5 * rounds);

  // Comparisons on the shuffled list of a million, against log2(N!).
  const size_t n = 1000000;
  const Input in = MakeInput(n, Layout::shuffled);
  const double least =
      std::lgamma(static_cast<double>(n) + 1.0) / std::log(2.0);
  std::printf(
      "\n| comparisons, N = 1,000,000 shuffled | count | / log2(N!) "
      "|\n|---|---|---|\n");
  for (const Maker &m : Makers()) {
    if (std::strcmp(m.name, "vector+stable_sort") == 0) continue;
    auto c = m.make(in);
    c->counting = true;
    c->Reset();
    c->Sort();
    std::printf("| %s | %ld | %.4f |\n", m.name, c->comparisons,
                static_cast<double>(c->comparisons) / least);
  }
  std::printf("| log2(N!) | %.0f | 1 |\n", least);
  return 0;
}

}  // namespace
}  // namespace qv_sort_bench

int main(int argc, char **argv) {
  int rounds = 15;
  bool paired = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--paired") == 0) paired = true;
    if (std::strncmp(argv[i], "--rounds=", 9) == 0)
      rounds = std::atoi(argv[i] + 9);
  }
#if !QV_BENCH_HAVE_GLIB
  std::fprintf(stderr, "note: glib's GList not found at build time; skipped\n");
#endif
#if !QV_BENCH_HAVE_BOOST
  std::fprintf(stderr,
               "note: boost::intrusive not found at build time; skipped\n");
#endif
  if (paired) return qv_sort_bench::RunPaired(rounds < 3 ? 3 : rounds);
  qv_sort_bench::RegisterAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
