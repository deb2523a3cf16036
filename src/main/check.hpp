// SPDX-License-Identifier: MIT
// Contract checks for the checked flavour of the library. main.cpp calls
// these hooks at the top of each operation and on each hop of each walk.
// Built with QV_CHECKED they verify, before anything is written, that the
// links the call writes through agree and that every walk ends, and abort
// with one line that names the call and the broken rule. Without it every
// hook is an empty inline function and Walk an empty class, so the default
// flavour compiles to exactly the same code as without them (the
// instruction gate, bench/instruction_gate.sh, holds it).
#ifndef QV_CHECK_HPP
#define QV_CHECK_HPP

#include "QV.h"

namespace qv_check {

// Which link a walk follows, or which side an insert writes.
enum class Way { kNext, kPrev };

#ifdef QV_CHECKED

// A call as its report names it: the operation and the arguments the
// caller gave, so that no check needs to be told which operation it is in.
struct Call {
  // What the report prints of the arguments.
  enum class Args : unsigned char {
    kOne,    // "QV_drop(0x1)"
    kTwo,    // "QV_append(0x1, 0x2)"
    kVisit,  // "QV_iterate(0x1, ...)": a visit function runs on each hop
  };

  const char *name;
  const void *operand;
  const void *other;  // the second argument: appendee, insertee, user pointer
  Args args;
};

// The call as a report is handed it, copied member by member: the call a
// hook is given then stays in registers, and only the cold path that
// reports writes a copy out. Copied whole, GCC keeps it in memory from the
// start of every operation, six more instructions in the checked QV_drop.
inline Call ForReport(const Call &call) {
  return Call{call.name, call.operand, call.other, call.args};
}

constexpr Call One(const char *name, const void *operand) {
  return Call{name, operand, nullptr, Call::Args::kOne};
}
constexpr Call Two(const char *name, const void *operand, const void *other) {
  return Call{name, operand, other, Call::Args::kTwo};
}
constexpr Call Visit(const void *operand, const void *user_pointer) {
  return Call{"QV_iterate", operand, user_pointer, Call::Args::kVisit};
}

// Brent's cycle finding, one hop at a time: the saved element moves to the
// current one after 1, 2, 4, ... hops, so a walk round a cycle meets it
// again within a few rounds of the cycle's length, for one compare a hop.
class Brent {
 public:
  explicit Brent(const void *start) : saved_(start) {}

  // Whether `element`, the walk's next, is the saved element again.
  [[nodiscard]] bool Meets(const void *element) const {
    return element == saved_;
  }

  // Hops from the saved element to the one that Meets() it: the length of
  // the cycle, when it does.
  [[nodiscard]] unsigned long Length() const { return power_ - left_ + 1; }

  // Past `element`, which did not meet the saved one.
  void Pass(const void *element) {
    if (--left_ == 0) {
      saved_ = element;
      power_ *= 2;
      left_ = power_;
    }
  }

 private:
  const void *saved_;
  unsigned long power_ = 1;
  unsigned long left_ = 1;
};

// A walk's cycle detector. The newcomer of QV_append and QV_prepend must
// not be met either. The call is held by value and handed on as a copy
// (ForReport) only on the cold path that reports, so that the walk never
// escapes: the compiler keeps what the hot path needs in registers and
// builds the call in memory only to report it. Only QV_iterate's visit
// function can link an element in again further ahead, so only there is a
// meeting confirmed before it is reported: by walking as many hops from the met
// element as the meeting took. Each confirmation costs at most the hops since
// the last one, so the checked QV_iterate stays linear whatever a visit
// function does.
class Walk {
 public:
  Walk(const Call &call, Way way, const void *start,
       const void *newcomer = nullptr)
      : call_(call),
        newcomer_(newcomer),
        start_(start),
        brent_(start),
        way_(way) {}

  // A hop that the cycle finder skips: a walk that hops once in two still
  // meets any cycle (the elements it samples run in a cycle too), but
  // every element is compared with the newcomer.
  void Step(const void *element) {
    if (__builtin_expect(static_cast<long>(element == newcomer_), 0L) != 0L) {
      Met(ForReport(call_), newcomer_, start_, way_, element, 0);
    }
  }

  void Hop(const void *element) {
    if (__builtin_expect(
            static_cast<long>(brent_.Meets(element) || element == newcomer_),
            0L) != 0L) {
      // The state by value, so that it never escapes and stays in
      // registers (or folds away), even across QV_iterate's visits.
      Met(ForReport(call_), newcomer_, start_, way_, element, brent_.Length());
      brent_ = Brent(element);  // a revisit, not a cycle: watch from here
    } else {
      brent_.Pass(element);
    }
  }

 private:
  // Reports a cycle or a met newcomer; returns on a revisit.
  static void Met(const Call &call, const void *newcomer, const void *start,
                  Way way, const void *element, unsigned long length);

  Call call_;
  const void *newcomer_;
  const void *start_;
  Brent brent_;
  Way way_;
};

inline void Hop(Walk &walk, const void *element) { walk.Hop(element); }
inline void Step(Walk &walk, const void *element) { walk.Step(element); }

// Each check below is inline and only compares; a broken rule goes to the
// matching *Failed function in check.cpp, which finds the rule to name.
[[noreturn]] void UnlinkFailed(const Call &call);
[[noreturn]] void InsertFailed(const Call &call, Way way);
[[noreturn]] void AppendFailed(const Call &call);
[[noreturn]] void PrependFailed(const Call &call);
[[noreturn]] void IterateFailed(const Call &call);
[[noreturn]] void EndFailed(const Call &call, const QV_operand *end, Way way);
void VisitedOutOfLine(const Call &call, const QV_operand *visited,
                      const QV_operand *successor);
void FreeWalk(const Call &call, const QV_operand *head);

inline const QV_operand *as_links(const void *element) {
  return static_cast<const QV_operand *>(element);
}

// Whether both links name one element: a ring of one (both name the
// element itself) or of two, whose neighbours link back as a sound list's
// would. A single link to itself needs no test of its own where the
// neighbours are checked too: that neighbour is the element itself, whose
// other link does not name it. The report (check_own_links) names either.
inline bool OwnLinksBroken(const QV_operand *oper) {
  const void *next = oper->QV_next;
  return next != nullptr && next == oper->QV_prev;
}

// QV_drop and QV_erase: the call's operand, about to be taken out.
inline void Unlink(const Call &call) {
  const QV_operand *oper = as_links(call.operand);
  const QV_operand *prev = as_links(oper->QV_prev);
  const QV_operand *next = as_links(oper->QV_next);
  if (OwnLinksBroken(oper) || (prev != nullptr && prev->QV_next != oper) ||
      (next != nullptr && next->QV_prev != oper)) {
    UnlinkFailed(ForReport(call));
  }
}

// QV_insert_left and QV_insert_right: the insertee goes on the `way` side.
// Both of the operand's neighbours must link back, not only the one beside
// the insertee: a dropped head or tail has NULL on one side, and only the
// neighbour on the other side shows that it is no longer on the list.
inline void Insert(const Call &call, Way way) {
  const QV_operand *oper = as_links(call.operand);
  const QV_operand *new_oper = as_links(call.other);
  const QV_operand *next = as_links(oper->QV_next);
  const QV_operand *prev = as_links(oper->QV_prev);
  if (new_oper == oper || new_oper == next || new_oper == prev ||
      OwnLinksBroken(oper) || (next != nullptr && next->QV_prev != oper) ||
      (prev != nullptr && prev->QV_next != oper)) {
    InsertFailed(ForReport(call), way);
  }
}

// An appendee is alone or a head, and a prependee alone or a tail: the link
// the call overwrites must already be NULL, since neither the value it
// holds nor the memory it names can tell stale from garbage.
inline void Append(const Call &call) {
  const QV_operand *new_oper = as_links(call.other);
  if (new_oper->QV_prev != nullptr || new_oper->QV_next == new_oper ||
      new_oper == call.operand) {
    AppendFailed(ForReport(call));
  }
}

inline void Prepend(const Call &call) {
  const QV_operand *new_oper = as_links(call.other);
  if (new_oper->QV_next != nullptr || new_oper->QV_prev == new_oper ||
      new_oper == call.operand ||
      (call.operand == nullptr && new_oper->QV_prev != nullptr)) {
    PrependFailed(ForReport(call));
  }
}

// The end that QV_append or QV_prepend found, before it is written: a
// dropped tail (or head) is its own end, and only its neighbour, which no
// longer links back, shows that it is off the list.
inline void End(const Call &call, const QV_operand *end, Way way) {
  const QV_operand *inner =
      as_links(way == Way::kNext ? end->QV_prev : end->QV_next);
  if (inner != nullptr &&
      (way == Way::kNext ? inner->QV_next : inner->QV_prev) != end) {
    EndFailed(ForReport(call), end, way);
  }
}

inline void Free(const Call &call, const QV_operand *head) {
  if (head != nullptr) {
    FreeWalk(ForReport(call), head);
  }
}

inline void Iterate(const Call &call, QV_visit_function user_function) {
  if (call.operand != nullptr && user_function == nullptr) {
    IterateFailed(ForReport(call));
  }
}

// The walk goes on from the successor it read before the visit, which the
// visit function must leave linked. The visited element is not read: the
// visit function may have released it. When the successor still names it
// as QV_prev and `after`, the successor's QV_next that the walk goes on
// with, links back, that is so; anything else, a visit that took its
// element out or linked others in, is judged out of line. The walk hands
// over `after` rather than the check reading it again, so that the checked
// loop loads each link once.
inline void Visited(const Call &call, const QV_operand *visited,
                    const QV_operand *successor, const QV_operand *after) {
  if (__builtin_expect(
          static_cast<long>(successor->QV_prev != visited || after == nullptr ||
                            after->QV_prev != successor),
          0L) != 0L) {
    VisitedOutOfLine(call, visited, successor);
  }
}

#else  // the default flavour: every hook is empty

struct Call {};

constexpr Call One(const char* /*name*/, const void* /*operand*/) {
  return Call{};
}
constexpr Call Two(const char* /*name*/, const void* /*operand*/,
                   const void* /*other*/) {
  return Call{};
}
constexpr Call Visit(const void* /*operand*/, const void* /*user_pointer*/) {
  return Call{};
}

class Walk {
 public:
  constexpr Walk(const Call& /*call*/, Way /*way*/, const void* /*start*/,
                 const void* /*newcomer*/ = nullptr) {}
};

inline void Unlink(const Call& /*call*/) {}
inline void Insert(const Call& /*call*/, Way /*way*/) {}
inline void Append(const Call& /*call*/) {}
inline void Prepend(const Call& /*call*/) {}
inline void End(const Call& /*call*/, const QV_operand* /*end*/, Way /*way*/) {}
inline void Free(const Call& /*call*/, const QV_operand* /*head*/) {}
inline void Iterate(const Call& /*call*/, QV_visit_function /*user_function*/) {
}
inline void Visited(const Call& /*call*/, const QV_operand* /*visited*/,
                    const QV_operand* /*successor*/,
                    const QV_operand* /*after*/) {}

inline void Hop(Walk& /*walk*/, const void* /*element*/) {}
inline void Step(Walk& /*walk*/, const void* /*element*/) {}

#endif

}  // namespace qv_check

#endif  // QV_CHECK_HPP
