// SPDX-License-Identifier: MIT
// Contract checks for the checked flavour of the library. main.cpp calls
// these hooks at the top of each operation and on each hop of each walk.
// Built with QV_CHECKED they verify, before anything is written, that the
// links the call writes through agree and that every walk ends, and abort
// with one line that names the call and the broken rule. Without it every
// hook is an empty inline function, so the default flavour compiles to
// exactly the same code as without them.
#ifndef QV_CHECK_HPP
#define QV_CHECK_HPP

#include "QV.h"

namespace qv_check {

// Which link a walk follows, or which side an insert writes.
enum class Way { kNext, kPrev };

#ifdef QV_CHECKED

// A walk's cycle detector (Brent's): one compare per hop against the saved
// element, which moves to the current one after 1, 2, 4, ... hops, so a
// cycle is met again within a few rounds of its length. The newcomer of
// QV_append and QV_prepend must not be met either. A meeting is confirmed
// by a second walk from the met element before it is reported, since a
// visit function may legally link an element in again further ahead.
class Walk {
 public:
  Walk(const char *op, const void *first, const void *second, Way way,
       const void *start, const void *newcomer)
      : op_(op),
        first_(first),
        second_(second),
        newcomer_(newcomer),
        start_(start),
        saved_(start),
        way_(way) {}

  inline void Hop(const void *element) {
    if (element == saved_ || element == newcomer_) {
      // By value, so that the walk's own state never escapes and stays in
      // registers (or folds away), even across QV_iterate's visits.
      Met(op_, first_, second_, newcomer_, start_, way_, element);
      saved_ = element;  // a revisit, not a cycle: watch from here
      power_ = 1;
      left_ = 2;
    }
    if (--left_ == 0) {
      saved_ = element;
      power_ *= 2;
      left_ = power_;
    }
  }

  // A hop that may be to the end.
  inline void Step(const void *element) {
    if (element != nullptr) Hop(element);
  }

 private:
  // Reports a cycle or a met newcomer; returns on a revisit.
  static void Met(const char *op, const void *first, const void *second,
                  const void *newcomer, const void *start, Way way,
                  const void *element);

  const char *op_;
  const void *first_;
  const void *second_;
  const void *newcomer_;
  const void *start_;
  const void *saved_;
  unsigned long power_ = 1;
  unsigned long left_ = 1;
  Way way_;
};

inline void Hop(Walk &walk, const void *element) { walk.Hop(element); }
inline void Step(Walk &walk, const void *element) { walk.Step(element); }

// Each check below is inline and only compares; a broken rule goes to the
// matching *Failed function in check.cpp, which finds the rule to name.
[[noreturn]] void UnlinkFailed(const char *op, const QV_operand *oper);
[[noreturn]] void InsertFailed(const char *op, const QV_operand *oper,
                               const QV_operand *new_oper, Way way);
[[noreturn]] void AppendFailed(const QV_operand *oper,
                               const QV_operand *new_oper);
[[noreturn]] void PrependFailed(const QV_operand *oper,
                                const QV_operand *new_oper);
[[noreturn]] void IterateFailed(const void *operand, const void *user_pointer);
[[noreturn]] void VisitedFailed(const void *operand, const QV_operand *cur_oper,
                                const QV_operand *next_oper);
void FreeWalk(const void *operand, const QV_operand *head);

inline const QV_operand *as_links(const void *element) {
  return static_cast<const QV_operand *>(element);
}

// Not linked to itself, and not with both links naming one element.
inline bool OwnLinksBroken(const QV_operand *oper) {
  const void *next = oper->QV_next;
  const void *prev = oper->QV_prev;
  return next == oper || prev == oper || (next != nullptr && next == prev);
}

inline void Unlink(const char *op, const QV_operand *oper) {
  const QV_operand *prev = as_links(oper->QV_prev);
  const QV_operand *next = as_links(oper->QV_next);
  if (OwnLinksBroken(oper) || (prev != nullptr && prev->QV_next != oper) ||
      (next != nullptr && next->QV_prev != oper)) {
    UnlinkFailed(op, oper);
  }
}

inline void Insert(const char *op, const QV_operand *oper,
                   const QV_operand *new_oper, Way way) {
  const QV_operand *beside =
      as_links(way == Way::kNext ? oper->QV_next : oper->QV_prev);
  const void *back = nullptr;
  if (beside != nullptr) {
    back = way == Way::kNext ? beside->QV_prev : beside->QV_next;
  }
  if (new_oper == oper || new_oper == oper->QV_next ||
      new_oper == oper->QV_prev || OwnLinksBroken(oper) ||
      (beside != nullptr && back != oper)) {
    InsertFailed(op, oper, new_oper, way);
  }
}

inline void Append(const QV_operand *oper, const QV_operand *new_oper) {
  if (new_oper->QV_prev != nullptr || new_oper->QV_next == new_oper ||
      new_oper == oper) {
    AppendFailed(oper, new_oper);
  }
}

inline void Prepend(const QV_operand *oper, const QV_operand *new_oper) {
  if (new_oper->QV_next != nullptr || new_oper->QV_prev == new_oper ||
      new_oper == oper || (oper == nullptr && new_oper->QV_prev != nullptr)) {
    PrependFailed(oper, new_oper);
  }
}

inline void Free(const void *operand, const QV_operand *head) {
  if (head != nullptr) FreeWalk(operand, head);
}

inline void Iterate(const void *operand, const void *user_pointer,
                    QV_visit_function user_function) {
  if (operand != nullptr && user_function == nullptr) {
    IterateFailed(operand, user_pointer);
  }
}

// The walk goes on from the successor it read before the visit, which the
// visit function must leave linked: whatever it did, that element's
// QV_prev then links back to it.
inline void Visited(const void *operand, const QV_operand *visited,
                    const QV_operand *successor) {
  if (successor == nullptr) return;
  const QV_operand *prev = as_links(successor->QV_prev);
  if (prev != nullptr && prev->QV_next != successor) {
    VisitedFailed(operand, visited, successor);
  }
}

#define QV_CHECK_WALK(name, op, first, second, way, start, newcomer)    \
  ::qv_check::Walk name(op, first, second, ::qv_check::Way::way, start, \
                        newcomer)

#else  // the default flavour: every hook is empty

class Walk {};

inline void Unlink(const char* /*op*/, const QV_operand* /*oper*/) {}
inline void Insert(const char* /*op*/, const QV_operand* /*oper*/,
                   const QV_operand* /*new_oper*/, Way /*way*/) {}
inline void Append(const QV_operand* /*oper*/, const QV_operand* /*new_oper*/) {
}
inline void Prepend(const QV_operand* /*oper*/,
                    const QV_operand* /*new_oper*/) {}
inline void Free(const void* /*operand*/, const QV_operand* /*head*/) {}
inline void Iterate(const void* /*operand*/, const void* /*user_pointer*/,
                    QV_visit_function /*user_function*/) {}
inline void Visited(const void* /*operand*/, const QV_operand* /*visited*/,
                    const QV_operand* /*successor*/) {}

inline void Hop(Walk& /*walk*/, const void* /*element*/) {}
inline void Step(Walk& /*walk*/, const void* /*element*/) {}

#define QV_CHECK_WALK(name, op, first, second, way, start, newcomer) \
  ::qv_check::Walk name

#endif

}  // namespace qv_check

#endif  // QV_CHECK_HPP
