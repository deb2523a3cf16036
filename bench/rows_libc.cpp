// SPDX-License-Identifier: MIT
// The peers from the C library: BSD TAILQ (sys/queue.h, a head node that
// knows both ends) and POSIX insque/remque (linear lists, null-terminated,
// on the library's own record).
#include <search.h>
#include <sys/queue.h>

#include <vector>

#include "harness.hpp"
#include "ops.hpp"
#include "pool.h"

namespace qv_bench {
namespace {

// Interior elements handled by one timed run of a relink or erase row; the same number is given to
// Timed as the run's count.
constexpr size_t kPicks = 4096;

// The two link pointers come first because AddPayload reads the payload through Item's layout, and
// Builds clears exactly the first two pointers of each element.
struct TItem {
  TAILQ_ENTRY(TItem) entry;
  long payload;
};
TAILQ_HEAD(THead, TItem);

// The first element's back link points into head and the others link within storage, so a copied
// list would still refer to the old one; it is built in place and shared by pointer.
struct TailqList {
  std::vector<TItem> storage;
  THead head;
  TailqList(size_t n, const std::string &layout) : storage(n) {
    TAILQ_INIT(&head);
    for (size_t i : LinkOrder(n, layout == "shuffled")) {
      storage[i].payload = static_cast<long>(i);
      TAILQ_INSERT_TAIL(&head, &storage[i], entry);
    }
  }
};

std::shared_ptr<TailqList> Tailq(size_t n, const std::string &layout) {
  return std::make_shared<TailqList>(n, layout);
}

// insque's record is the library's: the lists of ops.hpp serve it.
struct QItem {
  QItem *next;
  QItem *prev;
};
// Valid because QV_operand also starts with the next pointer, followed by the previous one.
QItem *AsQ(void *element) { return static_cast<QItem *>(element); }

// Needs n above 2, since the draw is modulo n - 2. Picks may repeat, but none is the first or last
// in link order, so each has both neighbours.
std::vector<size_t> Picks(size_t n, const std::string &layout) {
  return InteriorPicks(n, layout == "shuffled", kPicks);
}

const Rows tailq({
    {"walk_tail", "tailq",
     [](size_t n, const std::string &layout) {
       return Timed(n,
                    [l = Tailq(n, layout), end = (TItem *)nullptr]() mutable {
                      // The end reached by the previous run feeds this start, so successive walks
                      // cannot overlap.
                      TItem *e = After(TAILQ_FIRST(&l->head), end);
                      while (TItem *next = TAILQ_NEXT(e, entry)) e = next;
                      end = e;
                    });
     }},
    {"walk_head", "tailq",
     [](size_t n, const std::string &layout) {
       return Timed(n,
                    [l = Tailq(n, layout), end = (TItem *)nullptr]() mutable {
                      // A TAILQ back link holds the address of the predecessor's next field, not
                      // of the predecessor. In A, B, C, stepping back from C reads B's back link,
                      // which is A's next field, and that field yields B: two dependent loads per
                      // step.
                      TItem *e = After(TAILQ_LAST(&l->head, THead), end);
                      while (TItem *prev = TAILQ_PREV(e, THead, entry))
                        e = prev;
                      end = e;
                    });
     }},
    {"visit", "tailq",
     [](size_t n, const std::string &layout) {
       return Timed(n, [l = Tailq(n, layout), last = 0L]() mutable {
         long sum = 0;
         QV_visit_function visit = AddPayload;
         Launder(visit);
         // The previous sum depends on every payload of its walk, so this walk cannot start early.
         for (TItem *e = After(TAILQ_FIRST(&l->head), last); e != nullptr;
              e = TAILQ_NEXT(e, entry))
           visit(e, &sum);
         last = sum;
       });
     }},
    {"append_tail", "tailq",
     [](size_t n, const std::string &) {
       return Builds<TItem>(n, [](std::vector<TItem> &list) {
         THead head;
         TAILQ_INIT(&head);
         for (TItem &e : list) TAILQ_INSERT_TAIL(&head, &e, entry);
         Keep(head.tqh_first);
       });
     }},
    {"relink", "tailq",
     [](size_t n, const std::string &layout) {
       return Timed(kPicks, [l = Tailq(n, layout), picks = Picks(n, layout)] {
         for (size_t p : picks) {
           TItem *e = &l->storage[p];
           // Taken while e is still linked, as the anchor for putting it back: A, e, B becomes A,
           // B and then A, e, B again, so every run meets the same list.
           TItem *prev = TAILQ_PREV(e, THead, entry);
           TAILQ_REMOVE(&l->head, e, entry);
           TAILQ_INSERT_AFTER(&l->head, prev, e, entry);
         }
       });
     }},
});

const Rows insque_remque({
    {"walk_tail", "insque",
     [](size_t n, const std::string &layout) {
       auto l = std::make_shared<QvList>(n, layout == "shuffled");
       return Timed(n, [l, end = (QItem *)nullptr]() mutable {
         QItem *e = After(AsQ(l->head), end);
         while (e->next != nullptr) e = e->next;
         end = e;
       });
     }},
    {"walk_head", "insque",
     [](size_t n, const std::string &layout) {
       auto l = std::make_shared<QvList>(n, layout == "shuffled");
       return Timed(n, [l, end = (QItem *)nullptr]() mutable {
         QItem *e = After(AsQ(l->tail), end);
         while (e->prev != nullptr) e = e->prev;
         end = e;
       });
     }},
    {"append_tail", "insque",
     [](size_t n, const std::string &) {
       return Builds<Item>(n, [](std::vector<Item> &list) {
         // A null predecessor makes insque start a linear list, setting both links of the first
         // element to null.
         void *tail = nullptr;
         for (Item &e : list) {
           insque(&e, tail);
           tail = &e;
         }
         Keep(tail);
       });
     }},
    {"relink", "insque",
     [](size_t n, const std::string &layout) {
       auto l = SharedList(n, layout == "shuffled");
       return Timed(kPicks, [l, picks = Picks(n, layout)] {
         for (size_t p : picks) {
           void *e = &l->storage[p];
           // Saved before remque so that insque restores the old order, which the other users of
           // the shared list rely on.
           void *prev = l->storage[p].link.QV_prev;
           remque(e);
           insque(e, prev);
         }
       });
     }},
    {"erase", "insque",
     [](size_t n, const std::string &layout) {
       auto l = SharedList(n, layout == "shuffled");
       // Registers the slots so that free leaves them alone; the closure holds them, keeping the
       // range registered while the row can run.
       auto s = std::make_shared<Spares<Item>>(kPicks);
       return Timed(kPicks, [l, picks = Picks(n, layout), s] {
         for (size_t i = 0; i < kPicks; ++i) {
           // Each spare goes in after its pick and comes out before the next one, so repeated
           // picks do no harm, the shared list ends unchanged and slot i is ready for the next
           // run.
           insque(&s->items[i], &l->storage[picks[i]]);
           remque(&s->items[i]);
           std::free(&s->items[i]);
         }
       });
     }},
});

}  // namespace
}  // namespace qv_bench
