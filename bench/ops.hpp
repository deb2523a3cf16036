// SPDX-License-Identifier: MIT
// The list shapes and the loops every benchmark measures, written once over
// a table of operations: the library's, the control's (control.c) and the
// same work inline. Shared by the timings (rows_qv.cpp) and the
// instruction-count gate (instruction_counts.cpp), so that both measure
// exactly the same loops.
#pragma once

#include <QV.h>

#include <QV.hpp>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <type_traits>
#include <vector>

#include "control.h"
#include "harness.hpp"

namespace qv_bench {

// Every contender's element keeps its payload at offset 16, behind two
// pointers, so the visit work is the same for all of them.
struct Item {
  QV_operand link;
  long payload;
};

// Keeps a value alive without a memory barrier, so loops are not elided.
template <typename T>
inline void Keep(T const &value) {
  asm volatile("" : : "r,m"(value));
}

// Hides a value from the optimiser: it must assume the value is unknown.
template <typename T>
inline void Launder(T &value) {
  if constexpr (std::is_pointer_v<T> || std::is_integral_v<T>) {
    asm volatile("" : "+r"(value));
  } else {
    asm volatile("" : "+m"(value));
  }
}

// Returns `start`, made to depend on `previous` in the machine's data flow
// (an AND with a zero the compiler cannot see, then an add): consecutive
// walks then run one after another, at the memory's load-to-use latency,
// instead of overlapping as independent loops would.
template <typename T, typename P>
inline T *After(T *start, P previous) {
  uintptr_t zero = 0;
  Launder(zero);
  return reinterpret_cast<T *>(reinterpret_cast<uintptr_t>(start) +
                               ((uintptr_t)(previous)&zero));
}

// ---- Layouts: link order equal to address order, or shuffled ----

inline std::vector<size_t> LinkOrder(size_t n, bool shuffled) {
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  if (shuffled)
    std::shuffle(order.begin(), order.end(), std::mt19937_64(20261220));
  return order;
}

// N items in one array, linked in the given order with the library's own
// record layout (written directly, so set-up is the same for everyone).
struct QvList {
  std::vector<Item> storage;
  Item *head = nullptr;
  Item *tail = nullptr;

  QvList(size_t n, bool shuffled) : storage(n) {
    const std::vector<size_t> order = LinkOrder(n, shuffled);
    Item *prev = nullptr;
    for (size_t i : order) {
      Item *item = &storage[i];
      item->payload = static_cast<long>(i);
      item->link = QV_operand{nullptr, prev};
      if (prev != nullptr) prev->link.QV_next = item;
      prev = item;
    }
    head = &storage[order.front()];
    tail = prev;
  }
};

// One list of each size and layout for all the contenders that relink in
// place. Relinking leaves it as it was, and each contender then finds the
// same elements in the same state of the caches and TLB, whichever ran
// before it: at N = 1,000,000, lists of their own made the ratios swing by
// 20 percent.
inline std::shared_ptr<QvList> SharedList(size_t n, bool shuffled) {
  static std::map<std::pair<size_t, bool>, std::weak_ptr<QvList>> lists;
  std::shared_ptr<QvList> list = lists[{n, shuffled}].lock();
  if (list == nullptr) {
    list = std::make_shared<QvList>(n, shuffled);
    lists[{n, shuffled}] = list;
  }
  return list;
}

// Slots of elements that are interior in link order, picked at random.
inline std::vector<size_t> InteriorPicks(size_t n, bool shuffled,
                                         size_t count) {
  const std::vector<size_t> order = LinkOrder(n, shuffled);
  std::mt19937_64 random(7);
  std::vector<size_t> picks(count);
  for (size_t &p : picks) p = order[1 + random() % (n - 2)];
  return picks;
}

// ---- One non-inlined visit function does the work for every contender ----

extern "C" __attribute__((noinline)) inline int32_t AddPayload(void *element,
                                                               void *sum) {
  *static_cast<long *>(sum) += static_cast<Item *>(element)->payload;
  return 0;
}

// ---- The tables of operations ----

// The library's calls (LibOps), and the obvious C code in a shared object
// of its own (ControlOps, control.c), under the same names.
#define QV_BENCH_OPS(name, prefix)                                    \
  struct name {                                                       \
    static void *get_first(void *o) { return prefix##_get_first(o); } \
    static void *get_last(void *o) { return prefix##_get_last(o); }   \
    static void append(void *o, void *a) { prefix##_append(o, a); }   \
    static void append_to_tail(void *tail, void *a) {                 \
      prefix##_append(tail, a);                                       \
    }                                                                 \
    static int32_t drop(void *o) { return prefix##_drop(o); }         \
    static void insert_right(void *o, void *i) {                      \
      prefix##_insert_right(o, i);                                    \
    }                                                                 \
    static int32_t erase(void *o) { return prefix##_erase(o); }       \
    static void free_all(void *o) { prefix##_free(o); }               \
    static void iterate(void *o, void *u, QV_visit_function f) {      \
      prefix##_iterate(o, u, f);                                      \
    }                                                                 \
  };
QV_BENCH_OPS(LibOps, QV)
QV_BENCH_OPS(ControlOps, control)
#undef QV_BENCH_OPS

// The control built with its link stores kept apart (control_scalar.c).
struct ScalarOps : ControlOps {
  static int32_t drop(void *o) { return control_scalar_drop(o); }
  static void insert_right(void *o, void *i) {
    control_scalar_insert_right(o, i);
  }
};

// The same work written in the caller: the limit of each call.
struct InlineOps {
  static QV_operand *at(void *o) { return static_cast<QV_operand *>(o); }
  static void *get_first(void *o) {
    while (void *prev = at(o)->QV_prev) o = prev;
    return o;
  }
  static void *get_last(void *o) {
    while (void *next = at(o)->QV_next) o = next;
    return o;
  }
  static void link(void *tail, void *a) {
    at(tail)->QV_next = a;
    at(a)->QV_prev = tail;
  }
  static void append(void *o, void *a) { link(get_last(o), a); }
  // Through the tail the caller knows it has: one link, no walk.
  static void append_to_tail(void *tail, void *a) { link(tail, a); }
  // Unlink and link of an interior element, whose predecessor exists.
  static int32_t drop(void *o) {
    void *prev = at(o)->QV_prev;
    void *next = at(o)->QV_next;
    at(prev)->QV_next = next;
    if (next != nullptr) at(next)->QV_prev = prev;
    return 0;
  }
  static void insert_right(void *o, void *i) {
    void *next = at(o)->QV_next;
    at(i)->QV_prev = o;
    at(i)->QV_next = next;
    at(o)->QV_next = i;
    if (next != nullptr) at(next)->QV_prev = i;
  }
  static int32_t erase(void *o) {
    drop(o);
    std::free(o);
    return 0;
  }
  static void free_all(void *o) {
    for (void *cur = get_first(o); cur != nullptr;) {
      void *next = at(cur)->QV_next;
      std::free(cur);
      cur = next;
    }
  }
  // The same loop in the caller, calling the same function through a
  // pointer the compiler cannot see through.
  static void iterate(void *o, void *u, QV_visit_function f) {
    Launder(f);
    for (void *cur = get_first(o); cur != nullptr;) {
      void *next = at(cur)->QV_next;
      if (f(cur, u) == -1) return;
      cur = next;
    }
  }
};

// ---- The loops, over any of the tables ----

inline void ResetLinks(std::vector<Item> &items) {
  for (Item &item : items) item.link = QV_operand{nullptr, nullptr};
}

// A list of n built from unlinked items, each appended through the tail.
template <typename Ops>
void AppendThroughTail(std::vector<Item> &items) {
  void *tail = &items[0];
  for (size_t i = 1; i < items.size(); ++i) {
    Ops::append_to_tail(tail, &items[i]);
    tail = &items[i];
  }
  Keep(tail);
}

// The same through the head: a walk per append, quadratic by design.
template <typename Ops>
void AppendThroughHead(std::vector<Item> &items) {
  for (size_t i = 1; i < items.size(); ++i) Ops::append(&items[0], &items[i]);
}

// An interior element out, and back in beside its old predecessor.
template <typename Ops>
void Relink(Item *item) {
  void *prev = item->link.QV_prev;
  Ops::drop(item);
  Ops::insert_right(prev, item);
}

// Builds of lists of n from unlinked elements: enough lists for one timed
// build to cover at least 4,096 elements, their links (the first two
// pointers of each element) cleared, untimed, before each build, as fresh
// elements from calloc would come.
template <typename T, typename Build>
std::unique_ptr<Runner> Builds(size_t n, Build build) {
  using Lists = std::vector<std::vector<T>>;
  auto lists =
      std::make_shared<Lists>(std::max<size_t>(1, 4096 / n), std::vector<T>(n));
  return Rebuilt(
      lists->size() * n,
      [lists] {
        for (auto &list : *lists)
          for (T &e : list)
            std::memset(static_cast<void *>(&e), 0, 2 * sizeof(void *));
        return lists.get();
      },
      [build](Lists *built) {
        for (auto &list : *built) build(list);
      });
}

// A list of n elements from malloc, for the releases.
inline Item *MallocList(size_t n) {
  Item *head = nullptr;
  Item *prev = nullptr;
  for (size_t i = 0; i < n; ++i) {
    auto *item = static_cast<Item *>(std::malloc(sizeof(Item)));
    if (item == nullptr) std::abort();
    item->payload = static_cast<long>(i);
    item->link = QV_operand{nullptr, prev};
    if (prev != nullptr) prev->link.QV_next = item;
    if (head == nullptr) head = item;
    prev = item;
  }
  return head;
}

// ---- C++ loops that make no call ----

inline long InlineSum(Item *head) {
  long sum = 0;
  for (auto *cur = &head->link; cur != nullptr;
       cur = static_cast<QV_operand *>(cur->QV_next)) {
    sum += reinterpret_cast<Item *>(cur)->payload;
  }
  return sum;
}

// The same loop written to survive removal of the visited element, as the
// view's iterator does: the successor is read before the body runs. It
// costs one register copy per element over InlineSum.
inline long InlineSumReadAhead(Item *head) {
  long sum = 0;
  for (auto *cur = &head->link; cur != nullptr;) {
    auto *next = static_cast<QV_operand *>(cur->QV_next);
    sum += reinterpret_cast<Item *>(cur)->payload;
    cur = next;
  }
  return sum;
}

inline long ViewSum(Item *head) {
  long sum = 0;
  for (const Item &item : qv::elements(head)) sum += item.payload;
  return sum;
}

inline long ForEachSum(Item *head) {
  long sum = 0;
  qv::for_each(head, [&sum](Item &item) { sum += item.payload; });
  return sum;
}

}  // namespace qv_bench
