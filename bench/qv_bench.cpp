// SPDX-License-Identifier: MIT
// Side-by-side timings of libqv, its limit (the same loop inline), and the
// lists a user would pick instead: glib's GList, BSD TAILQ, POSIX
// insque/remque, boost::intrusive::list and std::list.
//
//   qv_bench [google benchmark flags]   absolute times, ns per element
//   qv_bench --paired [--rounds=N] [--seed=S] [--chart=FILE]
//                                       median ratios of paired bursts, and
//                                       ns per element for the chart
//                  [--only=visit,relink] only these operations
//
// Every contender runs the same work on the same layout: N elements in one
// array, linked in address order or in a shuffled order. Peers missing at
// build time are left out with a note. std::list and boost::intrusive keep
// their ends in a header node, so they have no walk to an end; their
// traversal speed shows in the visit and loop benchmarks.
#include <benchmark/benchmark.h>
#include <malloc.h>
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

// One list of each size and layout for every relinking contender whose
// record it fits (the library's record is insque's too). Relinking leaves
// it as it was, and each contender then finds the same elements in the
// same state of the caches and TLB, whichever ran before it: at N =
// 1,000,000, lists of their own made the ratios swing by 20 percent.
std::shared_ptr<QvList> SharedList(size_t n, bool shuffled) {
  static std::map<std::pair<size_t, bool>, std::weak_ptr<QvList>> lists;
  std::weak_ptr<QvList> &slot = lists[{n, shuffled}];
  std::shared_ptr<QvList> list = slot.lock();
  if (list == nullptr) {
    list = std::make_shared<QvList>(n, shuffled);
    slot = list;
  }
  return list;
}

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

  // Visits are chained the same way: each starts from the head as the
  // previous visit's sum leaves it, so the end of one visit cannot overlap
  // the start of the next.
  Add("visit", "limit", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l, last = 0L]() mutable {
      long sum = 0;
      InlineIterate(After(l->head, last), &sum, AddPayload);
      last = sum;
    });
  });
  Add("visit", "qv", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l, last = 0L]() mutable {
      long sum = 0;
      QV_iterate(After(l->head, last), &sum, AddPayload);
      last = sum;
    });
  });
  // The same contender on a second list: its ratio to the first is the
  // harness's own noise, the yardstick of how close a bound it can check.
  Add("visit", "qv_again", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l, last = 0L]() mutable {
      long sum = 0;
      QV_iterate(After(l->head, last), &sum, AddPayload);
      last = sum;
    });
  });
  Add("visit", "qv_for_each", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l, last = 0L]() mutable {
      last = ForEachSum(After(l->head, last));
    });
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
    auto l = SharedList(n, shuffled);
    return Timed(kPicks, [l, picks] {
      for (size_t p : *picks) InlineRelink(&l->storage[p]);
    });
  });
  Add("relink", "qv", n, shuffled, [=] {
    auto l = SharedList(n, shuffled);
    return Timed(kPicks, [l, picks] {
      for (size_t p : *picks) Relink(&l->storage[p]);
    });
  });
  Add("relink", "qv_left", n, shuffled, [=] {
    auto l = SharedList(n, shuffled);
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

// ---- The control: the obvious C code, built plainly in its own object ----

void AddControl(size_t n, bool shuffled) {
  auto list = [n, shuffled] { return std::make_shared<QvList>(n, shuffled); };
  Add("walk_tail", "control", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l, end = static_cast<void *>(nullptr)]() mutable {
      end = control_get_last(After<void>(l->head, end));
    });
  });
  Add("walk_head", "control", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l, end = static_cast<void *>(nullptr)]() mutable {
      end = control_get_first(After<void>(l->tail, end));
    });
  });
  // The same loops with the visit function in a shared object: the library
  // then calls among shared objects, and the inline loop crosses out of the
  // program, so the two swap what the call costs.
  Add("visit", "qv_callee_in_library", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l, last = 0L]() mutable {
      long sum = 0;
      QV_iterate(After(l->head, last), &sum, control_add_payload);
      last = sum;
    });
  });
  Add("visit", "limit_callee_in_library", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l, last = 0L]() mutable {
      long sum = 0;
      InlineIterate(After(l->head, last), &sum, control_add_payload);
      last = sum;
    });
  });
  Add("visit", "control", n, shuffled, [=] {
    auto l = list();
    return Timed(n, [l, last = 0L]() mutable {
      long sum = 0;
      control_iterate(After(l->head, last), &sum, AddPayload);
      last = sum;
    });
  });
  auto batches = [n] { return std::make_shared<Batches<Item>>(n); };
  Add("append_tail", "control", n, shuffled, [=] {
    auto b = batches();
    return Rebuilt(
        b->Elements(), [b] { return b->Reset(); },
        [](Batches<Item> *bb) {
          for (auto &v : bb->lists) ControlAppendThroughTail(v);
        });
  });
  if (n <= 1000) {
    auto v = std::make_shared<std::vector<Item>>(n);
    Add("append_head", "control", n, shuffled, [=] {
      return Timed(n, [v] {
        ResetLinks(*v);
        ControlAppendThroughHead(*v);
      });
    });
  }
  auto picks =
      std::make_shared<std::vector<size_t>>(InteriorPicks(n, shuffled, kPicks));
  Add("relink", "control", n, shuffled, [=] {
    auto l = SharedList(n, shuffled);
    return Timed(kPicks, [l, picks] {
      for (size_t p : *picks) ControlRelink(&l->storage[p]);
    });
  });
  Add("relink", "control_scalar", n, shuffled, [=] {
    auto l = SharedList(n, shuffled);
    return Timed(kPicks, [l, picks] {
      for (size_t p : *picks) ControlScalarRelink(&l->storage[p]);
    });
  });
  Add("erase", "control", n, shuffled, [=] {
    auto l = list();
    return Timed(kPicks, [l, picks] {
      for (size_t p : *picks) ControlEraseFresh(&l->storage[p]);
    });
  });
  Add("free", "control", n, shuffled, [=] {
    return Rebuilt(
        n, [n] { return MallocList(n); },
        [](Item *head) { control_free(head); });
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
    return Timed(n, [l, last = 0L]() mutable {
      long sum = 0;
      QV_visit_function fn = AddPayload;
      Launder(fn);
      for (TItem *e = After(TAILQ_FIRST(&l->head), last); e != nullptr;
           e = TAILQ_NEXT(e, entry))
        fn(e, &sum);
      last = sum;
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
    auto l = SharedList(n, shuffled);
    return Timed(kPicks, [l, picks] {
      for (size_t p : *picks) {
        void *e = &l->storage[p];
        void *prev = l->storage[p].link.QV_prev;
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
    return Timed(n, [l, last = 0L]() mutable {
      long sum = 0;
      QV_visit_function fn = AddPayload;
      Launder(fn);
      for (Item &item : *After(&l->list, last)) fn(&item, &sum);
      last = sum;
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
    return Timed(n, [l, last = 0L]() mutable {
      long sum = 0;
      QV_visit_function fn = AddPayload;
      Launder(fn);
      for (BItem &item : *After(&l->list, last)) fn(&item, &sum);
      last = sum;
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
// The visit functions do their work themselves: a wrapper around
// AddPayload would add a jump per element to GList's side only.
void AddPayloadG(gpointer data, gpointer sum) {
  *static_cast<long *>(sum) += static_cast<Item *>(data)->payload;
}
void AddDataG(gpointer data, gpointer sum) {
  *static_cast<long *>(sum) += static_cast<long>(GPOINTER_TO_SIZE(data));
}

// GList nodes hold their payload either through `data`, pointing at an
// Item (one more dependent load per element than an intrusive list), or
// in `data` itself, as GList is often used for small values.
struct GListFix {
  std::vector<Item> items;
  std::vector<GList> nodes;
  GList *head = nullptr;
  GList *tail = nullptr;
  GListFix(size_t n, bool shuffled, bool in_data) : items(n), nodes(n) {
    GList *prev = nullptr;
    for (size_t i : LinkOrder(n, shuffled)) {
      items[i].payload = static_cast<long>(i);
      GList *node = &nodes[i];
      node->data = in_data ? GSIZE_TO_POINTER(i) : &items[i];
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
  auto list = [n, shuffled](bool in_data = false) {
    return std::make_shared<GListFix>(n, shuffled, in_data);
  };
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
    return Timed(n, [l, last = 0L]() mutable {
      long sum = 0;
      g_list_foreach(After(l->head, last), AddPayloadG, &sum);
      last = sum;
    });
  });
  Add("visit", "glist_data", n, shuffled, [=] {
    auto l = list(true);
    return Timed(n, [l, last = 0L]() mutable {
      long sum = 0;
      g_list_foreach(After(l->head, last), AddDataG, &sum);
      last = sum;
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
      AddControl(n, shuffled);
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

// ---- Paired bursts: ratios of contenders measured side by side ----

struct Pair {
  std::string group;
  std::string contender;
  std::string reference;
};

// "control" is the obvious C code built plainly in a shared object of its
// own (control.c): the library must not trail it.
const Pair kPairs[] = {
    {"walk_tail", "qv", "limit"},
    {"walk_tail", "qv", "control"},
    {"walk_head", "qv", "limit"},
    {"walk_head", "qv", "control"},
    {"visit", "qv", "limit"},
    {"visit", "control", "limit"},
    {"visit", "glist", "limit"},
    {"visit", "glist_data", "limit"},
    {"visit", "qv", "control"},
    {"visit", "qv", "glist"},
    {"visit", "qv", "glist_data"},
    {"visit", "qv_again", "qv"},
    {"visit", "qv_for_each", "qv"},
    {"visit", "qv_callee_in_library", "limit"},
    {"visit", "limit_callee_in_library", "limit"},
    {"sum_loop", "qv_range_for", "limit_read_ahead"},
    {"sum_loop", "qv_range_for", "limit"},
    {"sum_loop", "qv_range_for", "std_list"},
    {"sum_loop", "qv_range_for", "boost_intrusive"},
    {"append_tail", "qv", "limit"},
    {"append_tail", "qv", "control"},
    {"append_tail", "qv", "insque"},
    {"append_tail", "qv", "std_list"},
    {"append_head", "qv", "limit"},
    {"append_head", "qv", "control"},
    {"relink", "qv", "limit"},
    {"relink", "insque", "limit"},
    {"relink", "qv", "control"},
    {"relink", "qv", "control_scalar"},
    {"relink", "control_scalar", "control"},
    {"relink", "qv", "insque"},
    {"erase", "qv", "control"},
    {"erase", "qv", "insque"},
    {"free", "qv", "limit"},
    {"free", "qv", "control"},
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

double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1) +
                                    0.5)];
}

// Where a list's pages fall in physical memory moves its time: at a million
// elements in a shuffled order, two loops doing the same work differed by 4
// to 8 percent for as long as each kept its own memory, and by under 1.5
// percent once they took turns on it; the placement of a run decided the
// ratio of two contenders more than their code did. So every
// kRoundsPerPlacement rounds all lists are released and built again, in a
// fresh random order, from the heap memory they released (main() keeps large
// blocks off mmap for this): over a run each contender runs on many
// placements, the same ones as the others.
constexpr int kRoundsPerPlacement = 8;

// A list of a million elements outgrows the caches. Each burst on one starts
// with the caches holding none of it, whatever ran before: reading a block
// three times the last-level cache evicts it.
constexpr size_t kColdStartFrom = 1000000;
void EvictCaches() {
  static std::vector<long> scratch((size_t{96} << 20) / sizeof(long), 1);
  long sum = 0;
  for (size_t i = 0; i < scratch.size(); i += 64 / sizeof(long))
    sum += scratch[i];
  Keep(sum);
}

// Every contender of an operation that some pair names runs in each round,
// one ~1 ms burst each, in a fresh random order every round, so that drift,
// a neighbour's load and what the previous burst left in the caches hit
// them all alike. Each pair's ratio
// is the median of its per-round ratios. Medians of the nanoseconds per
// element go to `chart` (if given) for bench/chart.py.
int RunPaired(int rounds, unsigned seed, const char *chart,
              const std::string &only) {
  // All contenders run on the same core: a migration between bursts would
  // compare two machines. bench/run.sh picks the core with taskset.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);
  FILE *data = chart != nullptr ? std::fopen(chart, "w") : nullptr;
  if (chart != nullptr && data == nullptr) {
    std::perror(chart);
    return 1;
  }
  if (data != nullptr)
    std::fprintf(data, "# operation contender N layout ns_per_element\n");

  const size_t sizes[] = {16, 1000, 1000000};
  std::vector<std::string> lines[std::size(kPairs)];
  std::vector<std::string> groups;
  for (const Pair &pair : kPairs) {
    if (std::find(groups.begin(), groups.end(), pair.group) == groups.end())
      groups.push_back(pair.group);
  }
  for (const std::string &group : groups) {
    if (!only.empty() &&
        ("," + only + ",").find("," + group + ",") == std::string::npos)
      continue;
    std::vector<std::string> names;
    for (const Pair &pair : kPairs) {
      if (pair.group != group) continue;
      for (const std::string *name : {&pair.contender, &pair.reference}) {
        if (std::find(names.begin(), names.end(), *name) == names.end())
          names.push_back(*name);
      }
    }
    for (size_t n : sizes) {
      for (bool shuffled : {false, true}) {
        std::vector<std::string> here;
        std::vector<std::unique_ptr<Runner>> runners;
        std::vector<const Case *> cases;
        for (const std::string &name : names) {
          if (const Case *c = Find(group, name, n, shuffled)) {
            here.push_back(name);
            cases.push_back(c);
            runners.push_back(c->make());
          }
        }
        if (runners.empty()) continue;
        std::vector<size_t> reps;
        for (auto &runner : runners) reps.push_back(Calibrate(*runner));
        const size_t m = runners.size();
        // ns[k][round]: nanoseconds per element of contender k.
        std::vector<std::vector<double>> ns(m);
        std::vector<size_t> turn(m);
        std::iota(turn.begin(), turn.end(), size_t{0});
        std::mt19937 random(seed * 7919u + static_cast<unsigned>(n) + shuffled);
        for (int round = 0; round < rounds; ++round) {
          if (round > 0 && round % kRoundsPerPlacement == 0) {
            for (auto &runner : runners) runner.reset();
            std::shuffle(turn.begin(), turn.end(), random);
            for (size_t k : turn) runners[k] = cases[k]->make();
          }
          std::shuffle(turn.begin(), turn.end(), random);
          for (size_t k : turn) {
            if (n >= kColdStartFrom) EvictCaches();
            const double seconds = runners[k]->Run(reps[k]);
            ns[k].push_back(
                1e9 * seconds /
                static_cast<double>(reps[k] * runners[k]->ElementsPerRep()));
          }
        }
        const char *layout = shuffled ? "shuffled" : "ordered";
        for (size_t k = 0; k < m; ++k) {
          if (data != nullptr)
            std::fprintf(data, "%s %s %zu %s %.4f\n", group.c_str(),
                         here[k].c_str(), n, layout, Quantile(ns[k], 0.5));
        }
        for (size_t p = 0; p < std::size(kPairs); ++p) {
          const Pair &pair = kPairs[p];
          if (pair.group != group) continue;
          const auto a = std::find(here.begin(), here.end(), pair.contender);
          const auto b = std::find(here.begin(), here.end(), pair.reference);
          if (a == here.end() || b == here.end()) continue;
          const auto &na = ns[static_cast<size_t>(a - here.begin())];
          const auto &nb = ns[static_cast<size_t>(b - here.begin())];
          std::vector<double> ratios;
          for (size_t r = 0; r < na.size(); ++r)
            ratios.push_back(na[r] / nb[r]);
          char line[256];
          std::snprintf(line, sizeof line,
                        "| %s | %zu | %s | %s / %s | %.3f | %.3f-%.3f |",
                        group.c_str(), n, layout, pair.contender.c_str(),
                        pair.reference.c_str(), Quantile(ratios, 0.5),
                        Quantile(ratios, 0.25), Quantile(ratios, 0.75));
          lines[p].push_back(line);
        }
      }
    }
  }
  std::printf(
      "| operation | N | layout | contender / reference | median ratio | "
      "spread (p25-p75) |\n|---|---|---|---|---|---|\n");
  for (const auto &pair_lines : lines) {
    for (const std::string &line : pair_lines)
      std::printf("%s\n", line.c_str());
  }
  if (data != nullptr) std::fclose(data);
  return 0;
}

}  // namespace
}  // namespace qv_bench

int main(int argc, char **argv) {
  qv_bench::AddAll();
  int rounds = 41;
  unsigned seed = 1;
  bool paired = false;
  const char *chart = nullptr;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--paired") == 0) paired = true;
    if (std::strncmp(argv[i], "--chart=", 8) == 0) chart = argv[i] + 8;
    if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
    if (std::strncmp(argv[i], "--rounds=", 9) == 0)
      rounds = std::atoi(argv[i] + 9);
    if (std::strncmp(argv[i], "--seed=", 7) == 0)
      seed = static_cast<unsigned>(std::strtoul(argv[i] + 7, nullptr, 10));
  }
#if !QV_BENCH_HAVE_GLIB
  std::fprintf(stderr, "note: glib's GList not found at build time; skipped\n");
#endif
#if !QV_BENCH_HAVE_BOOST
  std::fprintf(stderr,
               "note: boost::intrusive not found at build time; skipped\n");
#endif
  if (paired) {
    // Lists come from the heap, not from blocks mapped for each: released
    // and built again, they take each other's memory (see RunPaired).
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return qv_bench::RunPaired(rounds < 3 ? 3 : rounds, seed, chart, only);
  }
  qv_bench::RegisterAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
