// SPDX-License-Identifier: MIT
// The library, the control (the obvious C code in a shared object of its
// own, control.c) and the limit (the same work inline): one body per
// operation, written once over ops.hpp's tables of operations.
#include <QV_algorithms.h>

#include <vector>

#include "harness.hpp"
#include "ops.hpp"
#include "pool.h"

namespace qv_bench {
namespace {

constexpr size_t kPicks = 4096;  // elements relinked or erased per rep

bool Shuffled(const std::string &layout) { return layout == "shuffled"; }

std::shared_ptr<QvList> List(size_t n, const std::string &layout) {
  return std::make_shared<QvList>(n, Shuffled(layout));
}

// Each walk starts where the data flow of the previous one ends, so the
// walks measure the latency of a hop, as a program that uses the result
// would see it; visits are chained the same way through their sums.
template <typename Ops>
std::vector<Row> Family(const char *who) {
  return {
      {"walk_tail", who,
       [](size_t n, const std::string &layout) {
         return Timed(n,
                      [l = List(n, layout), end = (void *)nullptr]() mutable {
                        end = Ops::get_last(After(l->head, end));
                      });
       }},
      {"walk_head", who,
       [](size_t n, const std::string &layout) {
         return Timed(n,
                      [l = List(n, layout), end = (void *)nullptr]() mutable {
                        end = Ops::get_first(After(l->tail, end));
                      });
       }},
      {"visit", who,
       [](size_t n, const std::string &layout) {
         return Timed(n, [l = List(n, layout), last = 0L]() mutable {
           long sum = 0;
           Ops::iterate(After(l->head, last), &sum, AddPayload);
           last = sum;
         });
       }},
      {"append_tail", who,
       [](size_t n, const std::string &) {
         return Builds<Item>(n, AppendThroughTail<Ops>);
       }},
      {"append_head", who,
       [](size_t n, const std::string &) {
         return Timed(n, [v = std::make_shared<std::vector<Item>>(n)] {
           ResetLinks(*v);
           AppendThroughHead<Ops>(*v);
         });
       },
       1000},
      {"relink", who,
       [](size_t n, const std::string &layout) {
         auto picks = InteriorPicks(n, Shuffled(layout), kPicks);
         return Timed(kPicks, [l = SharedList(n, Shuffled(layout)), picks] {
           for (size_t p : picks) Relink<Ops>(&l->storage[p]);
         });
       }},
      // A spare element per pick, linked in and erased: the spares lie in an
      // array that pool.c takes back from free, placed by the harness.
      {"erase", who,
       [](size_t n, const std::string &layout) {
         auto picks = InteriorPicks(n, Shuffled(layout), kPicks);
         return Timed(kPicks, [l = SharedList(n, Shuffled(layout)), picks,
                               s = std::make_shared<Spares<Item>>(kPicks)] {
           for (size_t i = 0; i < kPicks; ++i) {
             Ops::insert_right(&l->storage[picks[i]], &s->items[i]);
             Ops::erase(&s->items[i]);
           }
         });
       }},
      {"free", who,
       [](size_t n, const std::string &) {
         return Rebuilt(
             n, [n] { return MallocList(n); },
             [](Item *head) { Ops::free_all(head); });
       }},
  };
}

const Rows library(Family<LibOps>("qv"));
const Rows control(Family<ControlOps>("control"));
const Rows limit(Family<InlineOps>("limit"));

// The same loops once more, each to answer one question.
template <typename Ops>
Row VisitCalling(const char *who, QV_visit_function visit) {
  return {"visit", who, [visit](size_t n, const std::string &layout) {
            return Timed(n, [l = List(n, layout), last = 0L, visit]() mutable {
              long sum = 0;
              Ops::iterate(After(l->head, last), &sum, visit);
              last = sum;
            });
          }};
}

// The loop macros with the visit rows' one function through a pointer the
// compiler cannot see through, as the inline loop calls it: what a user's
// QV_FOREACH loop around a call costs beside the callback loops.
Row VisitForeach() {
  return {"visit", "qv_foreach", [](size_t n, const std::string &layout) {
            return Timed(n, [l = List(n, layout), last = 0L]() mutable {
              long sum = 0;
              QV_visit_function visit = AddPayload;
              Launder(visit);
              Item *e = nullptr;
              QV_FOREACH(e, After(l->head, last)) { visit(e, &sum); }
              last = sum;
            });
          }};
}

Row VisitForeachSafe() {
  return {"visit", "qv_foreach_safe", [](size_t n, const std::string &layout) {
            return Timed(n, [l = List(n, layout), last = 0L]() mutable {
              long sum = 0;
              QV_visit_function visit = AddPayload;
              Launder(visit);
              Item *e = nullptr;
              Item *next = nullptr;
              QV_FOREACH_SAFE(e, next, After(l->head, last)) { visit(e, &sum); }
              last = sum;
            });
          }};
}

template <long (*Sum)(Item *)>
Row SumLoop(const char *who) {
  return {"sum_loop", who, [](size_t n, const std::string &layout) {
            return Timed(n, [l = List(n, layout)] {
              Item *head = l->head;
              Launder(head);
              Keep(Sum(head));
            });
          }};
}

// ---- The loop macros against the loops a person writes ----
// Each macro and the loop it stands for, by hand over the same links, with
// a body the compiler cannot see into (a call through a laundered pointer)
// or one it must keep (a sum into a volatile): loop_call and loop_sum chain
// each walk to the one before, loop_sum_apart starts each afresh.
volatile long sink;

template <bool kCall>
inline void Body(Item *e, QV_visit_function visit, long *sum) {
  if constexpr (kCall) {
    visit(e, sum);
  } else {
    sink = sink + e->payload;
  }
}

template <bool kCall>
long Result(long sum) {
  return kCall ? sum : sink;
}

template <bool kCall>
long ForeachMacro(Item *h, QV_visit_function visit) {
  long sum = 0;
  Item *e = nullptr;
  QV_FOREACH(e, h) { Body<kCall>(e, visit, &sum); }
  return Result<kCall>(sum);
}
template <bool kCall>
long ForeachHand(Item *h, QV_visit_function visit) {
  long sum = 0;
  for (Item *e = h; e != nullptr; e = static_cast<Item *>(e->link.QV_next))
    Body<kCall>(e, visit, &sum);
  return Result<kCall>(sum);
}
template <bool kCall>
long ReverseMacro(Item *t, QV_visit_function visit) {
  long sum = 0;
  Item *e = nullptr;
  QV_FOREACH_REVERSE(e, t) { Body<kCall>(e, visit, &sum); }
  return Result<kCall>(sum);
}
template <bool kCall>
long ReverseHand(Item *t, QV_visit_function visit) {
  long sum = 0;
  for (Item *e = t; e != nullptr; e = static_cast<Item *>(e->link.QV_prev))
    Body<kCall>(e, visit, &sum);
  return Result<kCall>(sum);
}
template <bool kCall>
long SafeMacro(Item *h, QV_visit_function visit) {
  long sum = 0;
  Item *e = nullptr;
  Item *n = nullptr;
  QV_FOREACH_SAFE(e, n, h) { Body<kCall>(e, visit, &sum); }
  return Result<kCall>(sum);
}
template <bool kCall>
long SafeHand(Item *h, QV_visit_function visit) {
  long sum = 0;
  Item *n = nullptr;
  for (Item *e = h; e && (n = static_cast<Item *>(e->link.QV_next), 1); e = n)
    Body<kCall>(e, visit, &sum);
  return Result<kCall>(sum);
}
template <bool kCall>
long ReverseSafeMacro(Item *t, QV_visit_function visit) {
  long sum = 0;
  Item *e = nullptr;
  Item *p = nullptr;
  QV_FOREACH_REVERSE_SAFE(e, p, t) { Body<kCall>(e, visit, &sum); }
  return Result<kCall>(sum);
}
template <bool kCall>
long ReverseSafeHand(Item *t, QV_visit_function visit) {
  long sum = 0;
  Item *p = nullptr;
  for (Item *e = t; e && (p = static_cast<Item *>(e->link.QV_prev), 1); e = p)
    Body<kCall>(e, visit, &sum);
  return Result<kCall>(sum);
}

template <long (*Walk)(Item *, QV_visit_function)>
Row LoopRow(const char *operation, const char *who, bool reverse,
            bool chained) {
  return {
      operation, who, [reverse, chained](size_t n, const std::string &layout) {
        return Timed(
            n, [l = List(n, layout), last = 0L, reverse, chained]() mutable {
              QV_visit_function visit = AddPayload;
              Launder(visit);
              Item *start = reverse ? l->tail : l->head;
              if (chained) {
                start = After(start, last);
              } else {
                Launder(start);
              }
              last = Walk(start, visit);
            });
      }};
}

template <bool kCall>
std::vector<Row> Loops(const char *operation, bool chained) {
  return {
      LoopRow<ForeachMacro<kCall>>(operation, "foreach", false, chained),
      LoopRow<ForeachHand<kCall>>(operation, "foreach_hand", false, chained),
      LoopRow<ReverseMacro<kCall>>(operation, "reverse", true, chained),
      LoopRow<ReverseHand<kCall>>(operation, "reverse_hand", true, chained),
      LoopRow<SafeMacro<kCall>>(operation, "safe", false, chained),
      LoopRow<SafeHand<kCall>>(operation, "safe_hand", false, chained),
      LoopRow<ReverseSafeMacro<kCall>>(operation, "reverse_safe", true,
                                       chained),
      LoopRow<ReverseSafeHand<kCall>>(operation, "reverse_safe_hand", true,
                                      chained),
  };
}

const Rows loop_call(Loops<true>("loop_call", true));
const Rows loop_sum(Loops<false>("loop_sum", true));
const Rows loop_sum_apart(Loops<false>("loop_sum_apart", false));

const Rows questions({
    // The same contender on a second list: its ratio to the first is the
    // harness's own noise, the yardstick of how close a bound it can check.
    VisitCalling<LibOps>("qv_again", AddPayload),
    // The callback in a shared object: the library then calls among shared
    // objects, and the inline loop crosses out of the program, so the two
    // swap what the call costs.
    VisitCalling<LibOps>("qv_callee_in_library", control_add_payload),
    VisitCalling<InlineOps>("limit_callee_in_library", control_add_payload),
    {"visit", "qv_for_each",
     [](size_t n, const std::string &layout) {
       return Timed(n, [l = List(n, layout), last = 0L]() mutable {
         last = ForEachSum(After(l->head, last));
       });
     }},
    VisitForeach(),
    VisitForeachSafe(),
    SumLoop<InlineSum>("limit"),
    SumLoop<InlineSumReadAhead>("limit_read_ahead"),
    SumLoop<ViewSum>("qv_range_for"),
    {"relink", "control_scalar",
     [](size_t n, const std::string &layout) {
       auto picks = InteriorPicks(n, Shuffled(layout), kPicks);
       return Timed(kPicks, [l = SharedList(n, Shuffled(layout)), picks] {
         for (size_t p : picks) Relink<ScalarOps>(&l->storage[p]);
       });
     }},
    {"relink", "qv_left",
     [](size_t n, const std::string &layout) {
       auto picks = InteriorPicks(n, Shuffled(layout), kPicks);
       return Timed(kPicks, [l = SharedList(n, Shuffled(layout)), picks] {
         for (size_t p : picks) {
           Item *item = &l->storage[p];
           void *next = item->link.QV_next;
           QV_drop(item);
           QV_insert_left(next, item);
         }
       });
     }},
});

}  // namespace
}  // namespace qv_bench
