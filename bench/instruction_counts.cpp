// SPDX-License-Identifier: MIT
// Instruction counts of the library against the same work inline, for the
// gate in instruction_gate.sh. Run under valgrind --tool=callgrind: each
// measurement zeroes the counters, runs, and dumps them under its name.
// Outside valgrind the requests do nothing and the program only runs.
#include <QV_algorithms.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <string>
#include <vector>

#include "control.h"
#include "ops.hpp"

namespace qv_bench {
namespace {

constexpr size_t kLength = 1000;  // elements per walk
constexpr int kWalks = 200;       // walks per measurement
constexpr size_t kCalls =
    100000;  // calls per measurement of a constant-time call

template <typename Body>
void Measure(const char *name, Body body) {
  CALLGRIND_ZERO_STATS;
  body();
  CALLGRIND_DUMP_STATS_AT(name);
}

// kWalks walks, each from `start` hidden from the optimiser.
template <typename T, typename Walk>
void Walked(const char *name, T *start, Walk walk) {
  Measure(name, [&] {
    for (int i = 0; i < kWalks; ++i) {
      T *from = start;
      Launder(from);
      Keep(walk(from));
    }
  });
}

// kWalks calls of `visit`, whose work the optimiser cannot see.
template <typename Visit>
void Visited(const char *name, Visit visit) {
  Measure(name, [&] {
    for (int i = 0; i < kWalks; ++i) visit();
  });
}

void Walks() {
  QvList list(kLength, false);
  Visited("walk_last.qv", [&] { Keep(QV_get_last(list.head)); });
  Walked("walk_last.inline", list.head, InlineOps::get_last);
  Visited("walk_first.qv", [&] { Keep(QV_get_first(list.tail)); });
  Walked("walk_first.inline", list.tail, InlineOps::get_first);
}

// Elements more in a long visit than in a short one: the difference of
// their counts, divided by this, is the cost of one more element, without
// the fixed cost of a call.
constexpr size_t kExtraElements = kWalks * (kLength - kLength / 2);

void Visits() {
  QvList list(kLength, false);
  QvList half(kLength / 2, false);
  long sum = 0;
  // Binds each library's entries first, so no lookup of the dynamic linker
  // lands in a count.
  QV_iterate(half.head, &sum, AddPayload);
  control_iterate(half.head, &sum, AddPayload);
  Visited("iterate.qv", [&] { QV_iterate(list.head, &sum, AddPayload); });
  Visited("iterate.qv_half", [&] { QV_iterate(half.head, &sum, AddPayload); });
  Visited("iterate.control",
          [&] { control_iterate(list.head, &sum, AddPayload); });
  Visited("iterate.control_half",
          [&] { control_iterate(half.head, &sum, AddPayload); });
  Visited("iterate.inline",
          [&] { InlineOps::iterate(list.head, &sum, AddPayload); });
  Visited("for_each.view", [&] { Keep(ForEachSum(list.head)); });
  Walked("range_for.view", list.head, ViewSum);
  Walked("range_for.inline", list.head, InlineSum);
  Walked("range_for.inline_read_ahead", list.head, InlineSumReadAhead);
  Keep(sum);
}

// Constant-time calls: per call, the loop's count less that of the same
// loop without the call (the "baseline" measurements).
void Calls() {
  std::vector<Item> items(kCalls + 1);
  Measure("append_tail.baseline", [&] {
    for (size_t i = 1; i <= kCalls; ++i) Keep(&items[i]);
  });
  ResetLinks(items);
  Measure("append_tail.qv", [&] { AppendThroughTail<LibOps>(items); });
  ResetLinks(items);
  Measure("append_tail.inline", [&] { AppendThroughTail<InlineOps>(items); });

  // items is one list of kCalls + 1 now: relink each interior element.
  Measure("relink.baseline", [&] {
    for (size_t i = 1; i <= kCalls; ++i) Keep(&items[i]);
  });
  Measure("relink.qv", [&] {
    for (size_t i = 1; i <= kCalls; ++i) Relink<LibOps>(&items[i]);
  });
  Measure("relink.inline", [&] {
    for (size_t i = 1; i <= kCalls; ++i) Relink<InlineOps>(&items[i]);
  });

  // Insert each element after the head, then drop each again.
  ResetLinks(items);
  Measure("insert_right.qv", [&] {
    for (size_t i = 1; i <= kCalls; ++i) QV_insert_right(&items[0], &items[i]);
  });
  Measure("drop.qv", [&] {
    for (size_t i = 1; i <= kCalls; ++i) Keep(QV_drop(&items[i]));
  });
}

void Releases() {
  Item *list = MallocList(kLength);
  Measure("free.qv", [&] { QV_free(list); });
  list = MallocList(kLength);
  Measure("free.inline", [&] { InlineOps::free_all(list); });
}

void AppendsThroughHead() {
  std::vector<Item> items(kLength);
  ResetLinks(items);
  Measure("append_head.qv", [&] { AppendThroughHead<LibOps>(items); });
  ResetLinks(items);
  Measure("append_head.inline", [&] { AppendThroughHead<InlineOps>(items); });
}

// The loop macros of QV_algorithms.h beside the loops a person writes by
// hand, over the same list: each macro's figure per element is held to
// its hand-written loop's. `other` is the safe loops' saved neighbour.
#define QV_BENCH_SUM(name, loop, before) \
  long name(Item *start) {               \
    long sum = 0;                        \
    Item *e = nullptr, *other = nullptr; \
    (void)other;                         \
    loop {                               \
      before;                            \
      sum += e->payload;                 \
    }                                    \
    return sum;                          \
  }
#define QV_BENCH_LINK(e, side) static_cast<Item *>((e)->link.side)
QV_BENCH_SUM(MacroSum, QV_FOREACH(e, start), )
QV_BENCH_SUM(HandSum,
             for (e = start; e != nullptr; e = QV_BENCH_LINK(e, QV_next)), )
QV_BENCH_SUM(MacroSafeSum, QV_FOREACH_SAFE(e, other, start), )
QV_BENCH_SUM(HandSafeSum, for (e = start; e != nullptr; e = other),
             other = QV_BENCH_LINK(e, QV_next))
QV_BENCH_SUM(MacroReverseSum, QV_FOREACH_REVERSE(e, start), )
QV_BENCH_SUM(HandReverseSum,
             for (e = start; e != nullptr; e = QV_BENCH_LINK(e, QV_prev)), )
QV_BENCH_SUM(MacroReverseSafeSum, QV_FOREACH_REVERSE_SAFE(e, other, start), )
QV_BENCH_SUM(HandReverseSafeSum, for (e = start; e != nullptr; e = other),
             other = QV_BENCH_LINK(e, QV_prev))

void Loops() {
  QvList list(kLength, false);
  QvList half(kLength / 2, false);
  const auto measure = [&](const char *name, long (*loop)(Item *),
                           bool from_tail) {
    const std::string base = std::string("loops.") + name;
    for (QvList *l : {&list, &half})
      Walked((l == &list ? base : base + "_half").c_str(),
             from_tail ? l->tail : l->head, loop);
  };
  measure("foreach.macro", MacroSum, false);
  measure("foreach.hand", HandSum, false);
  measure("safe.macro", MacroSafeSum, false);
  measure("safe.hand", HandSafeSum, false);
  measure("reverse.macro", MacroReverseSum, true);
  measure("reverse.hand", HandReverseSum, true);
  measure("reverse_safe.macro", MacroReverseSafeSum, true);
  measure("reverse_safe.hand", HandReverseSafeSum, true);
}

// Moves each element, the first time it is visited, three places ahead,
// as the header allows: the walk then meets every element again after it
// moved, at a hop of the cycle finder as often as not. A checked walk that
// paid for each such meeting with a walk of its own would turn quadratic
// here; the gate holds its count per element at two lengths, ten times
// apart, to one figure.
int32_t MoveThreeAhead(void *element, void * /*unused*/) {
  Item *e = static_cast<Item *>(element);
  void *target = e;
  for (int i = 0; i < 3 && target != nullptr; ++i) {
    target = static_cast<Item *>(target)->link.QV_next;
  }
  if (e->payload != 0 || target == nullptr) {
    return 0;
  }
  e->payload = 1;
  QV_drop(e);
  QV_insert_right(target, e);
  return 0;
}

constexpr size_t kShortMoves = 1000;
constexpr size_t kLongMoves = 10000;

void MovesAhead() {
  for (const size_t n : {kShortMoves, kLongMoves}) {
    QvList list(n, false);
    for (Item &item : list.storage) item.payload = 0;
    QV_iterate(list.head, nullptr, MoveThreeAhead);  // binds the entries
    for (Item &item : list.storage) item.payload = 0;
    void *head = QV_get_first(list.head);  // wherever the moves left it
    Measure(n == kShortMoves ? "move_ahead.short" : "move_ahead.long",
            [&] { QV_iterate(head, nullptr, MoveThreeAhead); });
  }
}

}  // namespace
}  // namespace qv_bench

int main() {
  qv_bench::Walks();
  qv_bench::Visits();
  qv_bench::Calls();
  qv_bench::Releases();
  qv_bench::AppendsThroughHead();
  qv_bench::Loops();
  qv_bench::MovesAhead();
  // Read by instruction_gate.sh to turn loop totals into per-call figures.
  std::printf("calls %zu\n", qv_bench::kCalls);
  std::printf("extra_elements %zu\n", qv_bench::kExtraElements);
  std::printf("short_moves %zu\n", qv_bench::kShortMoves);
  std::printf("long_moves %zu\n", qv_bench::kLongMoves);
  return 0;
}
