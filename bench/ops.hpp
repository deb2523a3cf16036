// SPDX-License-Identifier: MIT
// The library's operations and their limit, the same work written inline,
// as benchmark bodies. Shared by the timing benchmarks and the
// instruction-count gate, so that both measure exactly the same loops.
#pragma once

#include <QV.h>

#include <QV.hpp>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <random>
#include <type_traits>
#include <vector>

#include "control.h"

namespace qv_bench {

// Every contender's element keeps its payload at offset 16, behind two
// pointers, so the visit work is the same for all of them.
struct Item {
  QV_operand link;
  long payload;
};

#define QV_BENCH_NOINLINE __attribute__((noinline))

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
template <typename T>
inline T *After(T *start, const void *previous) {
  uintptr_t zero = 0;
  Launder(zero);
  return reinterpret_cast<T *>(reinterpret_cast<uintptr_t>(start) +
                               (reinterpret_cast<uintptr_t>(previous) & zero));
}

// The same for a visit, whose result is a sum.
template <typename T>
inline T *After(T *start, long previous) {
  return After(start, reinterpret_cast<const void *>(previous));
}

// ---- Layouts: link order equal to address order, or shuffled ----

// The order in which `n` slots of an array are linked.
inline std::vector<size_t> LinkOrder(size_t n, bool shuffled) {
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  if (shuffled) {
    std::mt19937_64 random(20261220);
    std::shuffle(order.begin(), order.end(), random);
  }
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
      item->link.QV_prev = prev;
      item->link.QV_next = nullptr;
      if (prev != nullptr) prev->link.QV_next = item;
      prev = item;
    }
    head = &storage[order.front()];
    tail = prev;
  }
};

// ---- Walks ----

inline void *InlineLast(void *operand) {
  auto *cur = static_cast<QV_operand *>(operand);
  while (QV_operand *next = static_cast<QV_operand *>(cur->QV_next)) cur = next;
  return cur;
}

inline void *InlineFirst(void *operand) {
  auto *cur = static_cast<QV_operand *>(operand);
  while (QV_operand *prev = static_cast<QV_operand *>(cur->QV_prev)) cur = prev;
  return cur;
}

// ---- Visits: one non-inlined function does the work for every contender ----

extern "C" QV_BENCH_NOINLINE inline int32_t AddPayload(void *element,
                                                       void *sum) {
  *static_cast<long *>(sum) += static_cast<Item *>(element)->payload;
  return 0;
}

// The limit of QV_iterate: the same loop in the caller, calling the same
// function through a pointer the compiler cannot see through.
inline void InlineIterate(void *operand, void *user_pointer,
                          QV_visit_function fn) {
  Launder(fn);
  for (auto *cur = static_cast<QV_operand *>(InlineFirst(operand));
       cur != nullptr;) {
    auto *next = static_cast<QV_operand *>(cur->QV_next);
    if (fn(cur, user_pointer) == -1) return;
    cur = next;
  }
}

// Summing inline, the work a C++ loop would do without any call.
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

// ---- Linking: building a list of n from unlinked items ----

inline void ResetLinks(std::vector<Item> &items) {
  for (Item &item : items) item.link = QV_operand{nullptr, nullptr};
}

inline void AppendThroughTail(std::vector<Item> &items) {
  void *tail = &items[0];
  for (size_t i = 1; i < items.size(); ++i) {
    QV_append(tail, &items[i]);
    tail = &items[i];
  }
  Keep(tail);
}

inline void ControlAppendThroughTail(std::vector<Item> &items) {
  void *tail = &items[0];
  for (size_t i = 1; i < items.size(); ++i) {
    control_append(tail, &items[i]);
    tail = &items[i];
  }
  Keep(tail);
}

inline void InlineAppendThroughTail(std::vector<Item> &items) {
  Item *tail = &items[0];
  for (size_t i = 1; i < items.size(); ++i) {
    tail->link.QV_next = &items[i];
    items[i].link.QV_prev = tail;
    tail = &items[i];
  }
  Keep(tail);
}

inline void AppendThroughHead(std::vector<Item> &items) {
  for (size_t i = 1; i < items.size(); ++i) QV_append(&items[0], &items[i]);
}

inline void ControlAppendThroughHead(std::vector<Item> &items) {
  for (size_t i = 1; i < items.size(); ++i)
    control_append(&items[0], &items[i]);
}

inline void InlineAppendThroughHead(std::vector<Item> &items) {
  for (size_t i = 1; i < items.size(); ++i) {
    auto *tail = static_cast<Item *>(InlineLast(&items[0]));
    tail->link.QV_next = &items[i];
    items[i].link.QV_prev = tail;
  }
}

// ---- Relinking an interior element: out, and back in beside its neighbour
// ----

inline void Relink(Item *item) {
  void *prev = item->link.QV_prev;
  QV_drop(item);
  QV_insert_right(prev, item);
}

inline void ControlRelink(Item *item) {
  void *prev = item->link.QV_prev;
  control_drop(item);
  control_insert_right(prev, item);
}

inline void ControlScalarRelink(Item *item) {
  void *prev = item->link.QV_prev;
  control_scalar_drop(item);
  control_scalar_insert_right(prev, item);
}

inline void InlineRelink(Item *item) {
  auto *prev = static_cast<Item *>(item->link.QV_prev);
  auto *next = static_cast<Item *>(item->link.QV_next);
  prev->link.QV_next = next;
  if (next != nullptr) next->link.QV_prev = prev;
  item->link.QV_prev = prev;
  item->link.QV_next = next;
  prev->link.QV_next = item;
  if (next != nullptr) next->link.QV_prev = item;
}

// ---- Release: malloc'ed lists ----

inline Item *MallocList(size_t n) {
  Item *head = nullptr;
  Item *prev = nullptr;
  for (size_t i = 0; i < n; ++i) {
    auto *item = static_cast<Item *>(std::malloc(sizeof(Item)));
    if (item == nullptr) std::abort();
    item->payload = static_cast<long>(i);
    item->link.QV_prev = prev;
    item->link.QV_next = nullptr;
    if (prev != nullptr) prev->link.QV_next = item;
    if (head == nullptr) head = item;
    prev = item;
  }
  return head;
}

inline void InlineFree(void *operand) {
  auto *cur = static_cast<QV_operand *>(InlineFirst(operand));
  while (cur != nullptr) {
    auto *next = static_cast<QV_operand *>(cur->QV_next);
    std::free(cur);
    cur = next;
  }
}

// Erasing a malloc'ed interior element: allocate, link in, erase.
inline void EraseFresh(Item *at) {
  auto *item = static_cast<Item *>(std::malloc(sizeof(Item)));
  if (item == nullptr) std::abort();
  QV_insert_right(at, item);
  QV_erase(item);
}

inline void ControlEraseFresh(Item *at) {
  auto *item = static_cast<Item *>(std::malloc(sizeof(Item)));
  if (item == nullptr) std::abort();
  control_insert_right(at, item);
  control_erase(item);
}

inline void InlineEraseFresh(Item *at) {
  auto *item = static_cast<Item *>(std::malloc(sizeof(Item)));
  if (item == nullptr) std::abort();
  auto *next = static_cast<Item *>(at->link.QV_next);
  item->link.QV_prev = at;
  item->link.QV_next = next;
  at->link.QV_next = item;
  if (next != nullptr) next->link.QV_prev = item;
  at->link.QV_next = next;
  if (next != nullptr) next->link.QV_prev = at;
  std::free(item);
}

}  // namespace qv_bench
