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

#include <cstdint>

#include "QV.h"

namespace qv_check {

// Which link a walk follows, or which side an insert writes.
enum class Way { kNext, kPrev };

#ifdef QV_CHECKED

// Whether the hooks check: main.cpp makes the walk that only the checks
// need on this alone.
constexpr bool kChecked = true;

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

// Whether a link cannot name an element, so that it is not followed: in
// the first page (NULL included, which the callers that allow it tell
// apart off the straight path), not a multiple of 8 (a QV_operand's
// alignment), or above the 128 TiB that x86-64 Linux gives a process
// unless it asks for more. One subtraction and one test of the bits that
// no element address has; the instruction gate holds what it costs.
constexpr std::uintptr_t kFirstPage = 4096;
constexpr std::uintptr_t kNoElement = 0xFFFF800000000007U;

inline std::uintptr_t PastFirstPage(const void *link) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): compared only
  return reinterpret_cast<std::uintptr_t>(link) - kFirstPage;
}

inline bool Suspect(const void *link) {
  return (PastFirstPage(link) & kNoElement) != 0;
}

// Whether either of two links is Suspect(), in one test.
inline bool EitherSuspect(const void *one, const void *other) {
  return ((PastFirstPage(one) | PastFirstPage(other)) & kNoElement) != 0;
}

// Reports a link that Suspect() rejected: `holder` is the element that
// holds it and `link` which link it is, or, with a NULL `holder`, `link`
// names the argument ("the operand"). It never returns, but is not
// declared so: declared [[noreturn]], GCC keeps the walk that calls it in
// memory rather than in registers, two stores a hop.
void NotAnElement(const Call &call, const void *holder, const char *link,
                  const void *value);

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
        way_(way) {
    if (__builtin_expect(static_cast<long>(Suspect(start)), 0L) != 0L &&
        start != nullptr) {
      NotAnElement(ForReport(call), nullptr, "the operand", start);
    }
  }

  // Whether `link`, read from `holder`, ends the walk: NULL does, and a
  // link that cannot name an element is reported before it is followed.
  // In one test with the walk's own test of NULL.
  bool Ends(const void *holder, const void *link) const {
    if (__builtin_expect(static_cast<long>(Suspect(link)), 0L) != 0L) {
      if (link == nullptr) {
        return true;
      }
      NotAnElement(ForReport(call_), holder,
                   way_ == Way::kNext ? "QV_next" : "QV_prev", link);
    }
    return false;
  }

  // A hop that the cycle finder skips: a walk that hops once in two still
  // meets any cycle (the elements it samples run in a cycle too), but
  // every element is compared with the newcomer.
  void Step(const void *element) {
    Followed(element);
    if (__builtin_expect(static_cast<long>(element == newcomer_), 0L) != 0L) {
      Met(ForReport(call_), newcomer_, start_, way_, element, 0);
    }
  }

  void Hop(const void *element) {
    Followed(element);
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
  // An element the walk goes on to has passed Ends(), so it is not NULL;
  // said here, the compiler drops the compare with a NULL newcomer.
  static void Followed(const void *element) {
    if (element == nullptr) {
      __builtin_unreachable();
    }
  }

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
inline bool Ends(const Walk &walk, const void *holder, const void *link) {
  return walk.Ends(holder, link);
}

// Reports a link of an element that is being followed, checked only in
// QV_iterate before its first element is visited.
inline void Follow(const Walk &walk, const void *holder, const void *link) {
  (void)walk.Ends(holder, link);
}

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

inline const QV_operand *as_links(const void *element) {
  return static_cast<const QV_operand *>(element);
}

// Whether `neighbour`, which a link of `oper` names, fails to name `oper`
// back through its link `back`. NULL, no neighbour, agrees, and is tested
// first, since ends are common; a link that cannot name an element is not
// followed.
inline bool NoLinkBack(const QV_operand *neighbour, Way back,
                       const void *oper) {
  return neighbour != nullptr &&
         (Suspect(neighbour) ||
          (back == Way::kNext ? neighbour->QV_next : neighbour->QV_prev) !=
              oper);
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
  if (Suspect(oper) || OwnLinksBroken(oper) ||
      NoLinkBack(as_links(oper->QV_prev), Way::kNext, oper) ||
      NoLinkBack(as_links(oper->QV_next), Way::kPrev, oper)) {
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
  if (EitherSuspect(oper, new_oper) || new_oper == oper ||
      new_oper == oper->QV_next || new_oper == oper->QV_prev ||
      OwnLinksBroken(oper) ||
      NoLinkBack(as_links(oper->QV_next), Way::kPrev, oper) ||
      NoLinkBack(as_links(oper->QV_prev), Way::kNext, oper)) {
    InsertFailed(ForReport(call), way);
  }
}

// An appendee is alone or a head, and a prependee alone or a tail: the link
// the call overwrites must already be NULL, since neither the value it
// holds nor the memory it names can tell stale from garbage. The link it
// keeps must be linked back: a dropped head keeps its stale QV_next (a
// dropped tail its QV_prev), which would close a cycle through the list
// it left. One load of the neighbour tells that from the head (tail) of
// another list, and the other checks of the link follow from it: its own
// element does not link back to itself, since the link it overwrites is
// NULL.
inline void Append(const Call &call) {
  const QV_operand *new_oper = as_links(call.other);
  if (Suspect(new_oper) || new_oper->QV_prev != nullptr ||
      new_oper == call.operand ||
      NoLinkBack(as_links(new_oper->QV_next), Way::kPrev, new_oper)) {
    AppendFailed(ForReport(call));
  }
}

inline void Prepend(const Call &call) {
  const QV_operand *new_oper = as_links(call.other);
  if (Suspect(new_oper) || new_oper->QV_next != nullptr ||
      new_oper == call.operand ||
      (call.operand == nullptr && new_oper->QV_prev != nullptr) ||
      NoLinkBack(as_links(new_oper->QV_prev), Way::kNext, new_oper)) {
    PrependFailed(ForReport(call));
  }
}

// The end that QV_append or QV_prepend found, before it is written: a
// dropped tail (or head) is its own end, and only its neighbour, which no
// longer links back, shows that it is off the list.
inline void End(const Call &call, const QV_operand *end, Way way) {
  const QV_operand *inner =
      as_links(way == Way::kNext ? end->QV_prev : end->QV_next);
  if (NoLinkBack(inner, way, end)) {
    EndFailed(ForReport(call), end, way);
  }
}

// A NULL visit function on a non-empty list, or an operand that cannot be
// an element.
inline void Iterate(const Call &call, QV_visit_function user_function) {
  if (Suspect(call.operand) ? call.operand != nullptr
                            : user_function == nullptr) {
    IterateFailed(ForReport(call));
  }
}

// The walk goes on from the successor it read before the visit, which the
// visit function must leave linked. The visited element is not read: the
// visit function may have released it. When the successor still names it
// as QV_prev and `after`, the successor's QV_next that the walk goes on
// with, links back, that is so; anything else, a visit that took its
// element out or linked others in, is judged out of line, as is the tail's
// NULL and a link that cannot name an element, before the walk follows it.
// The walk hands over `after` rather than the check reading it again, so
// that the checked loop loads each link once.
inline void Visited(const Call &call, const QV_operand *visited,
                    const QV_operand *successor, const QV_operand *after) {
  if (__builtin_expect(
          static_cast<long>(successor->QV_prev != visited || Suspect(after) ||
                            after->QV_prev != successor),
          0L) != 0L) {
    VisitedOutOfLine(call, visited, successor);
  }
}

#else  // the default flavour: every hook is empty

constexpr bool kChecked = false;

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
inline void Iterate(const Call& /*call*/, QV_visit_function /*user_function*/) {
}
inline void Visited(const Call& /*call*/, const QV_operand* /*visited*/,
                    const QV_operand* /*successor*/,
                    const QV_operand* /*after*/) {}

inline void Hop(Walk& /*walk*/, const void* /*element*/) {}
inline void Step(Walk& /*walk*/, const void* /*element*/) {}
inline bool Ends(const Walk& /*walk*/, const void* /*holder*/,
                 const void* link) {
  return link == nullptr;
}
inline void Follow(const Walk& /*walk*/, const void* /*holder*/,
                   const void* /*link*/) {}

#endif

}  // namespace qv_check

#endif  // QV_CHECK_HPP
