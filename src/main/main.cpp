// SPDX-License-Identifier: MIT
// The ten list operations. Each casts its untyped arguments once on entry,
// handles NULL first, and then writes exactly the links its contract in QV.h
// names. The library keeps no state, and it is built without the C++
// runtime: nothing here may need exceptions, RTTI, new/delete or static
// initialisation guards, and the only function it imports is free().
// The checked flavour is this same file built with QV_CHECKED: the qv_check
// hooks below then verify each call before it writes (check.cpp); otherwise
// they are empty.

#include <cstddef>
#include <cstdlib>

#include "QV.h"
#include "check.hpp"

static_assert(sizeof(void *) == 8, "the library is built for 64-bit targets");
static_assert(sizeof(QV_operand) == 16, "QV_operand is two pointers");
static_assert(offsetof(QV_operand, QV_next) == 0, "QV_next comes first");
static_assert(offsetof(QV_operand, QV_prev) == 8, "QV_prev comes second");

namespace {

inline QV_operand *as_operand(void *element) {
  return static_cast<QV_operand *>(element);
}

// Both unlinking operations join the neighbours the same way and report
// whether there were any, from values read before anything is written. Each
// path returns its status directly, so no flag is carried to the end: the
// instruction gate holds QV_drop + QV_insert_right at 33 per pair.
inline int32_t join_neighbours(QV_operand *oper) {
  QV_operand *oper_prev = as_operand(oper->QV_prev);
  QV_operand *oper_next = as_operand(oper->QV_next);
  if (oper_prev != nullptr) {
    oper_prev->QV_next = oper_next;
    if (oper_next != nullptr) {
      oper_next->QV_prev = oper_prev;
    }
    return 0;
  }
  if (oper_next != nullptr) {
    oper_next->QV_prev = nullptr;
    return 0;
  }
  return -1;
}

// Links an element between two neighbours, either of which may be NULL:
// the one linking step of both inserts, which write the same links
// mirrored. The instruction gate holds QV_insert_right at 16 per call.
inline void link_between(QV_operand *left, QV_operand *new_oper,
                         QV_operand *right) {
  new_oper->QV_prev = left;
  new_oper->QV_next = right;
  if (left != nullptr) {
    left->QV_next = new_oper;
  }
  if (right != nullptr) {
    right->QV_prev = new_oper;
  }
}

// Makes an element a list of one, whatever its links held.
inline void make_lone(QV_operand *oper) {
  oper->QV_next = nullptr;
  oper->QV_prev = nullptr;
}

// The walks behind QV_get_first and QV_get_last, for every operation that
// needs an end. Two hops per round, alternating registers: each hop is one
// load, one test and one branch, with no register copy on the dependent
// chain. The checked build's cycle finder takes one of the two, which finds
// any cycle all the same; the other is only compared with a newcomer. The
// instruction gate holds both walks within 1.02 of the plain inline loop, and
// QV_append through the tail at 17 per call.
inline QV_operand *first_of(QV_operand *cur_oper, qv_check::Walk &walk) {
  for (;;) {
    QV_operand *oper_prev = as_operand(cur_oper->QV_prev);
    if (qv_check::Ends(walk, cur_oper, oper_prev)) {
      return cur_oper;
    }
    qv_check::Hop(walk, oper_prev);
    cur_oper = as_operand(oper_prev->QV_prev);
    if (qv_check::Ends(walk, oper_prev, cur_oper)) {
      return oper_prev;
    }
    qv_check::Step(walk, cur_oper);
  }
}

inline QV_operand *last_of(QV_operand *cur_oper, qv_check::Walk &walk) {
  for (;;) {
    QV_operand *oper_next = as_operand(cur_oper->QV_next);
    if (qv_check::Ends(walk, cur_oper, oper_next)) {
      return cur_oper;
    }
    qv_check::Hop(walk, oper_next);
    cur_oper = as_operand(oper_next->QV_next);
    if (qv_check::Ends(walk, oper_next, cur_oper)) {
      return oper_next;
    }
    qv_check::Step(walk, cur_oper);
  }
}

inline QV_operand *first_or_null(QV_operand *cur_oper, qv_check::Walk &walk) {
  if (cur_oper == nullptr) {
    return nullptr;
  }
  return first_of(cur_oper, walk);
}

}  // namespace

extern "C" {

// ---- Navigation ----

void *QV_get_first(void *operand) {
  const qv_check::Call call = qv_check::One("QV_get_first", operand);
  qv_check::Walk walk(call, qv_check::Way::kPrev, operand);
  return first_or_null(as_operand(operand), walk);
}

void *QV_get_last(void *operand) {
  QV_operand *cur_oper = as_operand(operand);
  if (cur_oper == nullptr) {
    return nullptr;
  }
  const qv_check::Call call = qv_check::One("QV_get_last", operand);
  qv_check::Walk walk(call, qv_check::Way::kNext, cur_oper);
  return last_of(cur_oper, walk);
}

// ---- Linking ----

void QV_append(void *operand, void *appendee) {
  QV_operand *new_oper = as_operand(appendee);
  if (new_oper == nullptr) {
    return;
  }
  // The appendee's QV_next is never written: a whole list handed as the
  // appendee stays whole, on an empty list as on a non-empty one.
  qv_check::Append(qv_check::Two("QV_append", operand, appendee));
  if (operand == nullptr) {
    new_oper->QV_prev = nullptr;
    return;
  }
  const qv_check::Call call = qv_check::Two("QV_append", operand, appendee);
  qv_check::Walk walk(call, qv_check::Way::kNext, operand, new_oper);
  QV_operand *last_element = last_of(as_operand(operand), walk);
  qv_check::End(call, last_element, qv_check::Way::kNext);
  last_element->QV_next = new_oper;
  new_oper->QV_prev = last_element;
}

void QV_prepend(void *operand, void *prependee) {
  QV_operand *new_oper = as_operand(prependee);
  if (new_oper == nullptr) {
    return;
  }
  qv_check::Prepend(qv_check::Two("QV_prepend", operand, prependee));
  if (operand == nullptr) {
    make_lone(new_oper);
    return;
  }
  const qv_check::Call call = qv_check::Two("QV_prepend", operand, prependee);
  qv_check::Walk walk(call, qv_check::Way::kPrev, operand, new_oper);
  QV_operand *first_element = first_of(as_operand(operand), walk);
  qv_check::End(call, first_element, qv_check::Way::kPrev);
  first_element->QV_prev = new_oper;
  new_oper->QV_next = first_element;
}

void QV_insert_left(void *operand, void *insertee) {
  QV_operand *new_oper = as_operand(insertee);
  if (new_oper == nullptr) {
    return;
  }
  QV_operand *oper = as_operand(operand);
  // Insertion always overwrites both of the insertee's links, so whatever
  // stale values they held, the insertee comes out a sound list of one.
  if (oper == nullptr) {
    make_lone(new_oper);
    return;
  }
  qv_check::Insert(qv_check::Two("QV_insert_left", oper, new_oper),
                   qv_check::Way::kPrev);
  link_between(as_operand(oper->QV_prev), new_oper, oper);
}

void QV_insert_right(void *operand, void *insertee) {
  QV_operand *new_oper = as_operand(insertee);
  if (new_oper == nullptr) {
    return;
  }
  QV_operand *oper = as_operand(operand);
  if (oper == nullptr) {
    make_lone(new_oper);
    return;
  }
  qv_check::Insert(qv_check::Two("QV_insert_right", oper, new_oper),
                   qv_check::Way::kNext);
  link_between(oper, new_oper, as_operand(oper->QV_next));
}

// ---- Unlinking and release ----

int32_t QV_drop(void *operand) {
  QV_operand *oper = as_operand(operand);
  if (oper == nullptr) {
    return -1;
  }
  qv_check::Unlink(qv_check::One("QV_drop", oper));
  return join_neighbours(oper);
}

int32_t QV_erase(void *operand) {
  QV_operand *oper = as_operand(operand);
  if (oper == nullptr) {
    return -1;
  }
  qv_check::Unlink(qv_check::One("QV_erase", oper));
  const int32_t status = join_neighbours(oper);
  std::free(oper);
  return status;
}

void QV_free(void *operand) {
  const qv_check::Call call = qv_check::One("QV_free", operand);
  qv_check::Walk back(call, qv_check::Way::kPrev, operand);
  QV_operand *cur_oper = first_or_null(as_operand(operand), back);
  // Every element is released on the way, so the checked build makes sure
  // before the first free() that the walk ends, by the same walk as
  // QV_get_last: one that came round again would read released memory.
  if constexpr (qv_check::kChecked) {
    if (cur_oper != nullptr) {
      qv_check::Walk ahead(call, qv_check::Way::kNext, cur_oper);
      (void)last_of(cur_oper, ahead);
    }
  }
  while (cur_oper != nullptr) {
    QV_operand *oper_next = as_operand(cur_oper->QV_next);
    std::free(cur_oper);
    cur_oper = oper_next;
  }
}

// ---- Traversal ----

// Not noexcept: an exception thrown by the visit function unwinds through
// this frame to the caller, which the unwind tables of the build allow.
void QV_iterate(void *operand, void *user_pointer,
                QV_visit_function user_function) {
  const qv_check::Call call = qv_check::Visit(operand, user_pointer);
  qv_check::Iterate(call, user_function);
  QV_operand *cur_oper = as_operand(operand);
  if (cur_oper == nullptr) {
    return;
  }
  // Most visits start at the head: the walk back to it is laid out off the
  // straight path, so they enter the loop without a taken branch (the
  // instruction gate holds a visit from the head within 1.05 of the inline
  // loop).
  const bool not_head = cur_oper->QV_prev != nullptr;
  if (__builtin_expect(static_cast<long>(not_head), 0L) != 0L) {
    qv_check::Walk back(call, qv_check::Way::kPrev, operand);
    cur_oper = first_of(cur_oper, back);
  }
  qv_check::Walk walk(call, qv_check::Way::kNext, cur_oper);
  // Two elements per round, as in the walks, and each call followed at once
  // by both tests of leaving, so that the one taken branch is the jump back:
  // one per two elements. The instruction gate holds the loop at the plain
  // control loop's count per element visited, 12.
  // Each successor is read before the call on the element before it: the
  // visit function may drop or erase that element.
  QV_operand *oper_next = as_operand(cur_oper->QV_next);
  qv_check::Follow(walk, cur_oper, oper_next);
  for (;;) {
    if (user_function(cur_oper, user_pointer) == -1 || oper_next == nullptr) {
      return;
    }
    QV_operand *after = as_operand(oper_next->QV_next);
    qv_check::Visited(call, cur_oper, oper_next, after);
    // One hop of the cycle finder a round finds any cycle all the same, at
    // half the cost per element (Walk::Met confirms over twice the hops).
    qv_check::Hop(walk, oper_next);
    if (user_function(oper_next, user_pointer) == -1 || after == nullptr) {
      return;
    }
    // The hops alternate registers: oper_next is the element just visited.
    cur_oper = after;
    QV_operand *visited = oper_next;
    oper_next = as_operand(cur_oper->QV_next);
    qv_check::Visited(call, visited, cur_oper, oper_next);
  }
}

}  // extern "C"
