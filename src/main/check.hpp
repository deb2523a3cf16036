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
    if (element == saved_ || element == newcomer_) Met(element);
    if (--left_ == 0) {
      saved_ = element;
      power_ *= 2;
      left_ = power_;
    }
  }

 private:
  void Met(const void *element);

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

void Unlink(const char *op, const QV_operand *oper);
void Insert(const char *op, const QV_operand *oper, const QV_operand *new_oper,
            Way way);
void Append(const QV_operand *oper, const QV_operand *new_oper);
void Prepend(const QV_operand *oper, const QV_operand *new_oper);
void Free(const void *operand, const QV_operand *head);
void Iterate(const void *operand, const void *user_pointer,
             QV_visit_function user_function);
void Visited(const void *operand, const QV_operand *cur_oper,
             const QV_operand *next_oper);

#define QV_CHECK_WALK(name, op, first, second, way, start, newcomer)    \
  ::qv_check::Walk name(op, first, second, ::qv_check::Way::way, start, \
                        newcomer)

#else  // the default flavour: every hook is empty

class Walk {
 public:
  static void Hop(const void* /*element*/) {}
};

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
inline void Visited(const void* /*operand*/, const QV_operand* /*cur_oper*/,
                    const QV_operand* /*next_oper*/) {}

#define QV_CHECK_WALK(name, op, first, second, way, start, newcomer) \
  ::qv_check::Walk name

#endif

}  // namespace qv_check

#endif  // QV_CHECK_HPP
