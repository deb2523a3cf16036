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
