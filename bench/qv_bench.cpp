// Side-by-side timings of libqv, its limit (the same loop inline), and the
// lists a user would pick instead: glib's GList, BSD TAILQ, POSIX
// insque/remque, boost::intrusive::list and std::list.
//
//   qv_bench [google benchmark flags]   absolute times, ns per element
//   qv_bench --paired [--rounds=N]      median ratios of paired bursts
//
// Every contender runs the same work on the same layout: N elements in one
// array, linked in address order or in a shuffled order. Peers missing at
// build time are left out with a note. std::list and boost::intrusive keep
// their ends in a header node, so they have no walk to an end; their
// traversal speed shows in the visit and loop benchmarks.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <search.h>
#include <sys/queue.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ops.hpp"

#if QV_BENCH_HAVE_GLIB
#include <glib.h>
#endif
#if QV_BENCH_HAVE_BOOST
#include <boost/intrusive/list.hpp>
#endif

namespace qv_bench {
namespace {

using Clock = std::chrono::steady_clock;

// ---- A contender: runs its operation `reps` times, timing only the part
// that is the operation (set-up such as allocating a list to release is
// left out), and says how many elements that touched. ----

struct Runner {
  virtual ~Runner() = default;
  // Seconds spent in the operation itself.
  virtual double Run(size_t reps) = 0;
  virtual size_t ElementsPerRep() const = 0;
};

template <typename Op>
struct TimedRunner : Runner {
  TimedRunner(size_t elements, Op op)
      : elements_(elements), op_(std::move(op)) {}
  double Run(size_t reps) override {
    const auto start = Clock::now();
    for (size_t i = 0; i < reps; ++i) op_();
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
  size_t ElementsPerRep() const override { return elements_; }
  size_t elements_;
  Op op_;
};

// Builds untimed before each timed operation (for releases).
template <typename Build, typename Op>
struct RebuildRunner : Runner {
  RebuildRunner(size_t elements, Build build, Op op)
      : elements_(elements), build_(std::move(build)), op_(std::move(op)) {}
  double Run(size_t reps) override {
    double seconds = 0;
    for (size_t i = 0; i < reps; ++i) {
      auto built = build_();
      const auto start = Clock::now();
      op_(built);
      seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    return seconds;
  }
  size_t ElementsPerRep() const override { return elements_; }
  size_t elements_;
  Build build_;
  Op op_;
};

template <typename Op>
std::unique_ptr<Runner> Timed(size_t elements, Op op) {
  return std::make_unique<TimedRunner<Op>>(elements, std::move(op));
}

template <typename Build, typename Op>
std::unique_ptr<Runner> Rebuilt(size_t elements, Build build, Op op) {
  return std::make_unique<RebuildRunner<Build, Op>>(elements, std::move(build),
                                                    std::move(op));
}

// Enough lists of n for one timed run to cover at least kBatch elements.
constexpr size_t kBatch = 4096;

template <typename T>
struct Batches {
  std::vector<std::vector<T>> lists;
  explicit Batches(size_t n)
      : lists(std::max<size_t>(1, kBatch / n), std::vector<T>(n)) {}
  size_t Elements() const { return lists.size() * lists.front().size(); }
  Batches *Reset() {
    for (auto &v : lists) {
      for (T &e : v)
        std::memset(static_cast<void *>(&e), 0, 2 * sizeof(void *));
    }
    return this;
  }
};

struct Case {
  std::string group;      // what is measured, e.g. "walk_tail"
  std::string contender;  // "limit", "qv", "glist", ...
  size_t n;
  bool shuffled;
  std::function<std::unique_ptr<Runner>()> make;

  std::string Layout() const { return shuffled ? "shuffled" : "ordered"; }
  std::string Name() const {
    return group + "/" + contender + "/" + std::to_string(n) + "/" + Layout();
  }
};

std::vector<Case> &Cases() {
  static std::vector<Case> cases;
  return cases;
}

void Add(std::string group, std::string contender, size_t n, bool shuffled,
         std::function<std::unique_ptr<Runner>()> make) {
  Cases().push_back(
      {std::move(group), std::move(contender), n, shuffled, std::move(make)});
}

// Slots of elements that are interior in link order (every contender links
// its array in the same order), picked at random, for the relinking
// benchmarks.
std::vector<size_t> InteriorPicks(size_t n, bool shuffled, size_t count) {
  const std::vector<size_t> order = LinkOrder(n, shuffled);
  std::mt19937_64 random(7);
  std::vector<size_t> picks(count);
  for (size_t &p : picks) p = order[1 + random() % (n - 2)];
  return picks;
}

constexpr size_t kPicks = 4096;

// ---- The library and its limit ----

void AddLibrary(size_t n, bool shuffled) {
  auto list = [n, shuffled] { return std::make_shared<QvList>(n, shuffled); };

  // Each walk starts where the data flow of the previous one ends, so the
  // walks measure the latency of a hop, as a program that uses the result
  // would see it.
  Add("walk_tail", "limit", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l, end = static_cast<void *>(nullptr)]() mutable {
      end = InlineLast(After<void>(l->head, end));
    });
  });
  Add("walk_tail", "qv", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l, end = static_cast<void *>(nullptr)]() mutable {
      end = QV_get_last(After<void>(l->head, end));
    });
  });
  Add("walk_head", "limit", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l, end = static_cast<void *>(nullptr)]() mutable {
      end = InlineFirst(After<void>(l->tail, end));
    });
  });
  Add("walk_head", "qv", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l, end = static_cast<void *>(nullptr)]() mutable {
      end = QV_get_first(After<void>(l->tail, end));
    });
  });

  Add("visit", "limit", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l] {
      long sum = 0;
      InlineIterate(l->head, &sum, AddPayload);
      Keep(sum);
    });
  });
  Add("visit", "qv", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l] {
      long sum = 0;
      QV_iterate(l->head, &sum, AddPayload);
      Keep(sum);
    });
  });
  Add("visit", "qv_for_each", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l] { Keep(ForEachSum(l->head)); });
  });

  Add("sum_loop", "limit", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l] {
      Item *head = l->head;
      Launder(head);
      Keep(InlineSum(head));
    });
  });
  Add("sum_loop", "limit_read_ahead", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l] {
      Item *head = l->head;
      Launder(head);
      Keep(InlineSumReadAhead(head));
    });
  });
  Add("sum_loop", "qv_range_for", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l] {
      Item *head = l->head;
      Launder(head);
      Keep(ViewSum(head));
    });
  });

  // Builds reuse their elements: the links are cleared before each timed
  // build (fresh elements from calloc come cleared), in batches of at
  // least kBatch elements so that reading the clock costs nothing.
  auto batches = [n] { return std::make_shared<Batches<Item>>(n); };
  Add("append_tail", "limit", n, shuffled, [=] {
    auto b = batches();
    return Rebuilt(
        b->Elements(), [b] { return b->Reset(); },
        [](Batches<Item> *bb) {
          for (auto &v : bb->lists) InlineAppendThroughTail(v);
        });
  });
  Add("append_tail", "qv", n, shuffled, [=] {
    auto b = batches();
    return Rebuilt(
        b->Elements(), [b] { return b->Reset(); },
        [](Batches<Item> *bb) {
          for (auto &v : bb->lists) AppendThroughTail(v);
        });
  });
  auto items = [n] { return std::make_shared<std::vector<Item>>(n); };
  if (n <= 1000) {  // quadratic by design
    Add("append_head", "limit", n, shuffled, [=] {
      auto v = items();
      return Timed(n, [v] {
        ResetLinks(*v);
        InlineAppendThroughHead(*v);
      });
    });
    Add("append_head", "qv", n, shuffled, [=] {
      auto v = items();
      return Timed(n, [v] {
        ResetLinks(*v);
        AppendThroughHead(*v);
      });
    });
  }

  auto picks =
      std::make_shared<std::vector<size_t>>(InteriorPicks(n, shuffled, kPicks));
  Add("relink", "limit", n, shuffled, [=] {
    auto l = list();
    return Timed(kPicks, [l, picks] {
      for (size_t p : *picks) InlineRelink(&l->storage[p]);
    });
  });
  Add("relink", "qv", n, shuffled, [=] {
    auto l = list();
    return Timed(kPicks, [l, picks] {
      for (size_t p : *picks) Relink(&l->storage[p]);
    });
  });
  Add("relink", "qv_left", n, shuffled, [=] {
    auto l = list();
    return Timed(kPicks, [l, picks] {
      for (size_t p : *picks) {
        Item *item = &l->storage[p];
        void *next = item->link.QV_next;
        QV_drop(item);
        QV_insert_left(next, item);
      }
    });
  });
  Add("erase", "limit", n, shuffled, [=] {
    auto l = list();
    return Timed(kPicks, [l, picks] {
      for (size_t p : *picks) InlineEraseFresh(&l->storage[p]);
    });
  });
  Add("erase", "qv", n, shuffled, [=] {
    auto l = list();
    return Timed(kPicks, [l, picks] {
      for (size_t p : *picks) EraseFresh(&l->storage[p]);
    });
  });

  Add("free", "limit", n, shuffled, [=] {
    return Rebuilt(
        n, [n] { return MallocList(n); }, [](Item *head) { InlineFree(head); });
  });
  Add("free", "qv", n, shuffled, [=] {
    return Rebuilt(
        n, [n] { return MallocList(n); }, [](Item *head) { QV_free(head); });
  });
}

// ---- BSD TAILQ ----

struct TItem {
  TAILQ_ENTRY(TItem) entry;
  long payload;
};
TAILQ_HEAD(THead, TItem);

struct TailqList {
  std::vector<TItem> storage;
  THead head;
  explicit TailqList(size_t n, bool shuffled) : storage(n) {
    TAILQ_INIT(&head);
    for (size_t i : LinkOrder(n, shuffled)) {
      storage[i].payload = static_cast<long>(i);
      TAILQ_INSERT_TAIL(&head, &storage[i], entry);
    }
  }
};

void AddTailq(size_t n, bool shuffled) {
  auto list = [n, shuffled] {
    return std::make_shared<TailqList>(n, shuffled);
  };
  Add("walk_tail", "tailq", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l, end = static_cast<TItem *>(nullptr)]() mutable {
      TItem *e = After(TAILQ_FIRST(&l->head), end);
      while (TItem *next = TAILQ_NEXT(e, entry)) e = next;
      end = e;
    });
  });
  Add("walk_head", "tailq", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l, end = static_cast<TItem *>(nullptr)]() mutable {
      TItem *e = After(TAILQ_LAST(&l->head, THead), end);
      while (TItem *prev = TAILQ_PREV(e, THead, entry)) e = prev;
      end = e;
    });
  });
  Add("visit", "tailq", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l] {
      long sum = 0;
      QV_visit_function fn = AddPayload;
      Launder(fn);
      TItem *e;
      TAILQ_FOREACH(e, &l->head, entry) fn(e, &sum);
      Keep(sum);
    });
  });
  Add("append_tail", "tailq", n, shuffled, [=] {
    auto b = std::make_shared<Batches<TItem>>(n);
    return Rebuilt(
        b->Elements(), [b] { return b->Reset(); },
        [](Batches<TItem> *bb) {
          for (auto &v : bb->lists) {
            THead head;
            TAILQ_INIT(&head);
            for (TItem &e : v) TAILQ_INSERT_TAIL(&head, &e, entry);
            Keep(head.tqh_first);
          }
        });
  });
  auto picks =
      std::make_shared<std::vector<size_t>>(InteriorPicks(n, shuffled, kPicks));
  Add("relink", "tailq", n, shuffled, [=] {
    auto l = list();
    return Timed(kPicks, [l, picks] {
      for (size_t p : *picks) {
        TItem *e = &l->storage[p];
        TItem *prev = TAILQ_PREV(e, THead, entry);
        TAILQ_REMOVE(&l->head, e, entry);
        TAILQ_INSERT_AFTER(&l->head, prev, e, entry);
      }
    });
  });
}

// ---- POSIX insque/remque (linear lists, null-terminated) ----

struct QItem {
  QItem *next;
  QItem *prev;
  long payload;
};

struct InsqueList {
  std::vector<QItem> storage;
  QItem *head = nullptr;
  QItem *tail = nullptr;
  InsqueList(size_t n, bool shuffled) : storage(n) {
    for (size_t i : LinkOrder(n, shuffled)) {
      storage[i].payload = static_cast<long>(i);
      insque(&storage[i], tail);
      if (head == nullptr) head = &storage[i];
      tail = &storage[i];
    }
  }
};

void AddInsque(size_t n, bool shuffled) {
  auto list = [n, shuffled] {
    return std::make_shared<InsqueList>(n, shuffled);
  };
  Add("walk_tail", "insque", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l, end = static_cast<QItem *>(nullptr)]() mutable {
      QItem *e = After(l->head, end);
      while (e->next != nullptr) e = e->next;
      end = e;
    });
  });
  Add("walk_head", "insque", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l, end = static_cast<QItem *>(nullptr)]() mutable {
      QItem *e = After(l->tail, end);
      while (e->prev != nullptr) e = e->prev;
      end = e;
    });
  });
  Add("append_tail", "insque", n, shuffled, [=] {
    auto b = std::make_shared<Batches<QItem>>(n);
    return Rebuilt(
        b->Elements(), [b] { return b->Reset(); },
        [](Batches<QItem> *bb) {
          for (auto &v : bb->lists) {
            QItem *tail = nullptr;
            for (QItem &e : v) {
              insque(&e, tail);
              tail = &e;
            }
            Keep(tail);
          }
        });
  });
  auto picks =
      std::make_shared<std::vector<size_t>>(InteriorPicks(n, shuffled, kPicks));
  Add("relink", "insque", n, shuffled, [=] {
    auto l = list();
    return Timed(kPicks, [l, picks] {
      for (size_t p : *picks) {
        QItem *e = &l->storage[p];
        QItem *prev = e->prev;
        remque(e);
        insque(e, prev);
      }
    });
  });
  Add("erase", "insque", n, shuffled, [=] {
    auto l = list();
    return Timed(kPicks, [l, picks] {
      for (size_t p : *picks) {
        auto *e = static_cast<QItem *>(std::malloc(sizeof(QItem)));
        if (e == nullptr) std::abort();
        insque(e, &l->storage[p]);
        remque(e);
        std::free(e);
      }
    });
  });
}

// ---- std::list ----

struct StdList {
  std::list<Item> list;
  StdList(size_t n, bool shuffled) {
    std::list<Item> made;
    std::vector<std::list<Item>::iterator> at;
    for (size_t i = 0; i < n; ++i) {
      made.push_back(Item{{nullptr, nullptr}, static_cast<long>(i)});
      at.push_back(std::prev(made.end()));
    }
    // Splicing moves nodes without reallocating: memory keeps address
    // order while the links follow the shuffled order.
    for (size_t i : LinkOrder(n, shuffled))
      list.splice(list.end(), made, at[i]);
  }
};

void AddStdList(size_t n, bool shuffled) {
  auto list = [n, shuffled] { return std::make_shared<StdList>(n, shuffled); };
  Add("visit", "std_list", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l] {
      long sum = 0;
      QV_visit_function fn = AddPayload;
      Launder(fn);
      for (Item &item : l->list) fn(&item, &sum);
      Keep(sum);
    });
  });
  Add("sum_loop", "std_list", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l] {
      long sum = 0;
      for (const Item &item : l->list) sum += item.payload;
      Keep(sum);
    });
  });
  Add("append_tail", "std_list", n, shuffled, [=] {
    return Timed(n, [n] {
      std::list<Item> built;
      for (size_t i = 0; i < n; ++i) built.push_back(Item{});
      Keep(built.size());
    });
  });
  auto picks =
      std::make_shared<std::vector<size_t>>(InteriorPicks(n, shuffled, kPicks));
  Add("relink", "std_list", n, shuffled, [=] {
    auto l = list();
    auto at = std::make_shared<std::vector<std::list<Item>::iterator>>();
    for (auto it = l->list.begin(); it != l->list.end(); ++it)
      at->push_back(it);
    return Timed(kPicks, [l, at, picks] {
      for (size_t p : *picks) {
        // Out, and back in before its old predecessor: one unlink and one
        // link, as for the others.
        auto it = (*at)[p];
        l->list.splice(std::prev(it), l->list, it);
      }
    });
  });
  Add("free", "std_list", n, shuffled, [=] {
    return Rebuilt(
        n, [n] { return std::make_unique<std::list<Item>>(n); },
        [](std::unique_ptr<std::list<Item>> &built) { built.reset(); });
  });
}

// ---- boost::intrusive::list ----

#if QV_BENCH_HAVE_BOOST
namespace bi = boost::intrusive;
struct BItem : bi::list_base_hook<bi::link_mode<bi::normal_link>> {
  long payload = 0;
};
using BList = bi::list<BItem>;

struct BoostList {
  std::vector<BItem> storage;
  BList list;
  BoostList(size_t n, bool shuffled) : storage(n) {
    for (size_t i : LinkOrder(n, shuffled)) {
      storage[i].payload = static_cast<long>(i);
      list.push_back(storage[i]);
    }
  }
  ~BoostList() { list.clear(); }
};

void AddBoost(size_t n, bool shuffled) {
  auto list = [n, shuffled] {
    return std::make_shared<BoostList>(n, shuffled);
  };
  Add("visit", "boost_intrusive", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l] {
      long sum = 0;
      QV_visit_function fn = AddPayload;
      Launder(fn);
      for (BItem &item : l->list) fn(&item, &sum);
      Keep(sum);
    });
  });
  Add("sum_loop", "boost_intrusive", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l] {
      long sum = 0;
      for (const BItem &item : l->list) sum += item.payload;
      Keep(sum);
    });
  });
  Add("append_tail", "boost_intrusive", n, shuffled, [=] {
    auto b = std::make_shared<Batches<BItem>>(n);
    return Rebuilt(
        b->Elements(), [b] { return b->Reset(); },
        [](Batches<BItem> *bb) {
          for (auto &v : bb->lists) {
            BList built;
            for (BItem &e : v) built.push_back(e);
            Keep(built.size());
            built.clear();
          }
        });
  });
  auto picks =
      std::make_shared<std::vector<size_t>>(InteriorPicks(n, shuffled, kPicks));
  Add("relink", "boost_intrusive", n, shuffled, [=] {
    auto l = list();
    return Timed(kPicks, [l, picks] {
      for (size_t p : *picks) {
        BItem &e = l->storage[p];
        auto next = l->list.erase(l->list.iterator_to(e));
        l->list.insert(next, e);
      }
    });
  });
}
#endif

// ---- glib's GList ----

#if QV_BENCH_HAVE_GLIB
void AddPayloadG(gpointer data, gpointer sum) { AddPayload(data, sum); }

struct GListFix {
  std::vector<Item> items;
  std::vector<GList> nodes;
  GList *head = nullptr;
  GList *tail = nullptr;
  GListFix(size_t n, bool shuffled) : items(n), nodes(n) {
    GList *prev = nullptr;
    for (size_t i : LinkOrder(n, shuffled)) {
      items[i].payload = static_cast<long>(i);
      GList *node = &nodes[i];
      node->data = &items[i];
      node->prev = prev;
      node->next = nullptr;
      if (prev != nullptr) prev->next = node;
      if (head == nullptr) head = node;
      prev = node;
    }
    tail = prev;
  }
};

void AddGlib(size_t n, bool shuffled) {
  auto list = [n, shuffled] { return std::make_shared<GListFix>(n, shuffled); };
  Add("walk_tail", "glist", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l, end = static_cast<GList *>(nullptr)]() mutable {
      end = g_list_last(After(l->head, end));
    });
  });
  Add("walk_head", "glist", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l, end = static_cast<GList *>(nullptr)]() mutable {
      end = g_list_first(After(l->tail, end));
    });
  });
  Add("visit", "glist", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l] {
      long sum = 0;
      g_list_foreach(l->head, AddPayloadG, &sum);
      Keep(sum);
    });
  });
  if (n <= 1000) {
    auto items = std::make_shared<std::vector<Item>>(n);
    Add("append_head", "glist", n, shuffled, [=] {
      return Rebuilt(
          n, [] { return static_cast<GList *>(nullptr); },
          [items](GList *&built) {
            for (Item &item : *items) built = g_list_append(built, &item);
            g_list_free(built);
          });
    });
  }
}
#endif

void AddAll() {
  for (size_t n : {size_t{16}, size_t{1000}, size_t{1000000}}) {
    for (bool shuffled : {false, true}) {
      AddLibrary(n, shuffled);
      AddTailq(n, shuffled);
      AddInsque(n, shuffled);
      AddStdList(n, shuffled);
#if QV_BENCH_HAVE_BOOST
      AddBoost(n, shuffled);
#endif
#if QV_BENCH_HAVE_GLIB
      AddGlib(n, shuffled);
#endif
    }
  }
}

// ---- Google Benchmark: absolute figures ----

void RegisterAll() {
  for (const Case &c : Cases()) {
    benchmark::RegisterBenchmark(c.Name().c_str(), [&c](benchmark::State
                                                            &state) {
      auto runner = c.make();
      // Enough repetitions per iteration for the clock to be exact.
      const size_t reps = std::max<size_t>(1, 20000 / runner->ElementsPerRep());
      for (auto _ : state) state.SetIterationTime(runner->Run(reps));
      // items_per_second is elements per second: the report inverts it.
      state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * reps *
                                                   runner->ElementsPerRep()));
    })->UseManualTime();
  }
}

// ---- Paired bursts: the ratio of two contenders, measured side by side ----

struct Pair {
  std::string group;
  std::string contender;
  std::string reference;
};

const Pair kPairs[] = {
    {"walk_tail", "qv", "limit"},
    {"walk_head", "qv", "limit"},
    {"visit", "qv", "limit"},
    {"visit", "qv", "glist"},
    {"visit", "qv_for_each", "qv"},
    {"sum_loop", "qv_range_for", "limit_read_ahead"},
    {"sum_loop", "qv_range_for", "limit"},
    {"sum_loop", "qv_range_for", "std_list"},
    {"sum_loop", "qv_range_for", "boost_intrusive"},
    {"append_tail", "qv", "limit"},
    {"append_tail", "qv", "insque"},
    {"append_head", "qv", "limit"},
    {"relink", "qv", "insque"},
    {"relink", "qv", "limit"},
    {"free", "qv", "limit"},
};

const Case *Find(const std::string &group, const std::string &contender,
                 size_t n, bool shuffled) {
  for (const Case &c : Cases()) {
    if (c.group == group && c.contender == contender && c.n == n &&
        c.shuffled == shuffled) {
      return &c;
    }
  }
  return nullptr;
}

// Repetitions for a burst of about a millisecond.
size_t Calibrate(Runner &runner) {
  size_t reps = 1;
  while (runner.Run(reps) < 1e-3 && reps < (size_t{1} << 30)) reps *= 2;
  return reps;
}

int RunPaired(int rounds) {
  // Both contenders of a pair run on the same core: a migration between
  // bursts would compare two machines.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);
  std::printf(
      "| operation | N | layout | contender / reference | median ratio | "
      "spread (p25-p75) |\n|---|---|---|---|---|---|\n");
  for (const Pair &pair : kPairs) {
    for (size_t n : {size_t{16}, size_t{1000}, size_t{1000000}}) {
      for (bool shuffled : {false, true}) {
        const Case *a = Find(pair.group, pair.contender, n, shuffled);
        const Case *b = Find(pair.group, pair.reference, n, shuffled);
        if (a == nullptr || b == nullptr) continue;
        auto ra = a->make();
        auto rb = b->make();
        const size_t reps_a = Calibrate(*ra);
        const size_t reps_b = Calibrate(*rb);
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round) {
          // Alternate which goes first, so drift hits both alike.
          double ta = 0, tb = 0;
          if (round % 2 == 0) {
            ta = ra->Run(reps_a);
            tb = rb->Run(reps_b);
          } else {
            tb = rb->Run(reps_b);
            ta = ra->Run(reps_a);
          }
          const double per_a =
              ta / static_cast<double>(reps_a * ra->ElementsPerRep());
          const double per_b =
              tb / static_cast<double>(reps_b * rb->ElementsPerRep());
          ratios.push_back(per_a / per_b);
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("| %s | %zu | %s | %s / %s | %.3f | %.3f-%.3f |\n",
                    pair.group.c_str(), n, a->Layout().c_str(),
                    pair.contender.c_str(), pair.reference.c_str(),
                    ratios[ratios.size() / 2], ratios[ratios.size() / 4],
                    ratios[ratios.size() * 3 / 4]);
        std::fflush(stdout);
      }
    }
  }
  return 0;
}

}  // namespace
}  // namespace qv_bench

int main(int argc, char **argv) {
  qv_bench::AddAll();
  int rounds = 41;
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
  if (paired) return qv_bench::RunPaired(rounds < 3 ? 3 : rounds);
  qv_bench::RegisterAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
