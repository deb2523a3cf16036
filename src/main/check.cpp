// SPDX-License-Identifier: MIT
// The checks of the checked flavour (see check.hpp). Each reads only links
// that the operation itself reads or writes, or the values of the
// newcomer's own links, never the memory those values point to: a stale
// link may name an element that was released long ago. A broken rule is
// reported on one line of standard error, and abort() leaves the caller's
// stack to a core file or a debugger.
#include "check.hpp"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv_check {
namespace {

const QV_operand *as_operand(const void *element) {
  return static_cast<const QV_operand *>(element);
}

const void *link_of(const void *element, Way way) {
  return way == Way::kNext ? as_operand(element)->QV_next
                           : as_operand(element)->QV_prev;
}

const char *name_of(Way way) {
  return way == Way::kNext ? "QV_next" : "QV_prev";
}

// An address as the messages print it; NULL is spelt out.
struct Text {
  std::array<char, 24> s;
};

Text at(const void *element) {
  Text t{};
  if (element == nullptr) {
    (void)std::snprintf(t.s.data(), t.s.size(), "NULL");
  } else {
    (void)std::snprintf(t.s.data(), t.s.size(), "%p", element);
  }
  return t;
}

// The call as the caller wrote it: "QV_drop(0x...)".
struct Call {
  std::array<char, 96> s;
};

Call call(const char *op, const void *first, const void *second, int args) {
  Call c{};
  if (args == 1) {
    (void)std::snprintf(c.s.data(), c.s.size(), "%s(%s)", op,
                        at(first).s.data());
  } else if (args == 2) {
    (void)std::snprintf(c.s.data(), c.s.size(), "%s(%s, %s)", op,
                        at(first).s.data(), at(second).s.data());
  } else {
    (void)std::snprintf(c.s.data(), c.s.size(), "%s(%s, ...)", op,
                        at(first).s.data());
  }
  return c;
}

int args_of(const char *op) {
  if (std::strcmp(op, "QV_iterate") == 0) {
    return 3;
  }
  const bool one =
      std::strcmp(op, "QV_get_first") == 0 ||
      std::strcmp(op, "QV_get_last") == 0 || std::strcmp(op, "QV_free") == 0 ||
      std::strcmp(op, "QV_drop") == 0 || std::strcmp(op, "QV_erase") == 0;
  return one ? 1 : 2;
}

// printf-style, and checked as such by the format attribute.
// NOLINTNEXTLINE(cert-dcl50-cpp)
[[noreturn]] __attribute__((format(printf, 2, 3))) void fail(const Call &c,
                                                             const char *rule,
                                                             ...) {
  std::array<char, 512> line{};
  va_list args;
  va_start(args, rule);
  // clang-tidy 14 takes args for uninitialised here, though va_start set it.
  // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
  (void)std::vsnprintf(line.data(), line.size(), rule, args);
  va_end(args);
  (void)std::fprintf(stderr, "libqv: %s: %s\n", c.s.data(), line.data());
  (void)std::fflush(stderr);
  std::abort();
}

// Brent's cycle finding along one link from `from`. On a cycle, gives the
// first element of the cycle and the element whose link leads back to it.
bool find_cycle(const void *from, Way way, const void **entry,
                const void **closer) {
  unsigned long power = 1;
  unsigned long length = 1;
  const void *saved = from;
  const void *cur = link_of(from, way);
  while (cur != saved) {
    if (cur == nullptr) {
      return false;
    }
    if (power == length) {
      saved = cur;
      power *= 2;
      length = 0;
    }
    cur = link_of(cur, way);
    ++length;
  }
  // `length` is the cycle's length: one walker that far ahead of another
  // meets it at the cycle's first element.
  const void *ahead = from;
  for (unsigned long i = 0; i < length; ++i) {
    ahead = link_of(ahead, way);
  }
  const void *behind = from;
  while (behind != ahead) {
    behind = link_of(behind, way);
    ahead = link_of(ahead, way);
  }
  *entry = behind;
  const void *last = behind;
  for (unsigned long i = 1; i < length; ++i) {
    last = link_of(last, way);
  }
  *closer = last;
  return true;
}

[[noreturn]] void fail_cycle(const Call &c, Way way, const void *entry,
                             const void *closer) {
  if (entry == closer) {
    fail(c, "the walk along QV_%s meets %s, which is linked to itself",
         way == Way::kNext ? "next" : "prev", at(entry).s.data());
  }
  fail(c, "the %s links run in a cycle: %s leads back to %s", name_of(way),
       at(closer).s.data(), at(entry).s.data());
}

// The links of an element whose neighbours the call writes through.
void check_own_links(const Call &c, const char *whose, const QV_operand *oper) {
  if (oper->QV_next == oper) {
    fail(c, "%s QV_next is itself", whose);
  }
  if (oper->QV_prev == oper) {
    fail(c, "%s QV_prev is itself", whose);
  }
  if (oper->QV_next != nullptr && oper->QV_next == oper->QV_prev) {
    fail(c, "%s QV_next and QV_prev are both %s", whose,
         at(oper->QV_next).s.data());
  }
}

// Before writing through oper's link `way`, that neighbour must link back.
void check_neighbour(const Call &c, const char *whose, const QV_operand *oper,
                     Way way) {
  const void *neighbour = link_of(oper, way);
  if (neighbour == nullptr) {
    return;
  }
  const Way back = way == Way::kNext ? Way::kPrev : Way::kNext;
  const void *back_link = link_of(neighbour, back);
  if (back_link != oper) {
    fail(c, "%s %s %s has %s %s, not it", whose, name_of(way),
         at(neighbour).s.data(), name_of(back), at(back_link).s.data());
  }
}

}  // namespace

void Walk::Met(const char *op, const void *first, const void *second,
               const void *newcomer, const void *start, Way way,
               const void *element) {
  const Call c = call(op, first, second, args_of(op));
  if (element == newcomer) {
    const bool append = way == Way::kNext;
    fail(c, "the %s is already on the operand's list (met walking to its %s)",
         append ? "appendee" : "prependee", append ? "tail" : "head");
  }
  // Only QV_iterate's visit function can link an element in again ahead of
  // the walk; a walk from the element met tells a revisit from a cycle.
  const void *entry = nullptr;
  const void *closer = nullptr;
  if (!find_cycle(element, way, &entry, &closer)) {
    return;
  }
  // The other walks released nothing, so the cycle is placed from where
  // they started; QV_iterate's visit function may have released the start.
  if (std::strcmp(op, "QV_iterate") != 0) {
    find_cycle(start, way, &entry, &closer);
  }
  fail_cycle(c, way, entry, closer);
}

void UnlinkFailed(const char *op, const QV_operand *oper) {
  const Call c = call(op, oper, nullptr, 1);
  check_own_links(c, "its", oper);
  check_neighbour(c, "its", oper, Way::kPrev);
  check_neighbour(c, "its", oper, Way::kNext);
  std::abort();  // not reached: the inline check saw a broken rule
}

void InsertFailed(const char *op, const QV_operand *oper,
                  const QV_operand *new_oper, Way way) {
  const Call c = call(op, oper, new_oper, 2);
  // The insertee's own links are overwritten whatever they hold, so they
  // are never followed: only its address is compared.
  if (new_oper == oper) {
    fail(c, "the insertee is the operand itself");
  }
  if (new_oper == oper->QV_next) {
    fail(c, "the insertee is already the operand's QV_next");
  }
  if (new_oper == oper->QV_prev) {
    fail(c, "the insertee is already the operand's QV_prev");
  }
  check_own_links(c, "the operand's", oper);
  check_neighbour(c, "its", oper, way);
  std::abort();
}

void AppendFailed(const QV_operand *oper, const QV_operand *new_oper) {
  const Call c = call("QV_append", oper, new_oper, 2);
  // The appendee's QV_next is kept, so the whole list behind it joins; its
  // QV_prev must be NULL, or the list it still ends would keep pointing at
  // it.
  if (new_oper->QV_next == new_oper) {
    fail(c, "the appendee's QV_next is itself");
  }
  if (new_oper->QV_prev != nullptr) {
    fail(c,
         "the appendee's QV_prev is %s, not NULL: it is neither alone nor "
         "the head of a list",
         at(new_oper->QV_prev).s.data());
  }
  fail(c, "the appendee is the operand itself");
}

void PrependFailed(const QV_operand *oper, const QV_operand *new_oper) {
  const Call c = call("QV_prepend", oper, new_oper, 2);
  if (new_oper->QV_prev == new_oper) {
    fail(c, "the prependee's QV_prev is itself");
  }
  if (new_oper->QV_next != nullptr) {
    fail(c,
         "the prependee's QV_next is %s, not NULL: it is neither alone nor "
         "the tail of a list",
         at(new_oper->QV_next).s.data());
  }
  // Onto the empty list both links become NULL: a list ending in the
  // prependee would be left pointing at a list of one.
  if (oper == nullptr && new_oper->QV_prev != nullptr) {
    fail(c,
         "the prependee's QV_prev is %s, not NULL: onto an empty list it "
         "must be alone",
         at(new_oper->QV_prev).s.data());
  }
  fail(c, "the prependee is the operand itself");
}

void FreeWalk(const void *operand, const QV_operand *head) {
  // Every element is released on the way, so a cycle must be found before
  // the first free(): a walk that came round again would read released
  // memory. Brent's again, on QV_next alone.
  const void *saved = head;
  unsigned long power = 1;
  unsigned long left = 1;
  for (const void *cur = head->QV_next; cur != nullptr;
       cur = as_operand(cur)->QV_next) {
    if (cur == saved) {
      const void *entry = nullptr;
      const void *closer = nullptr;
      find_cycle(head, Way::kNext, &entry, &closer);
      fail_cycle(call("QV_free", operand, nullptr, 1), Way::kNext, entry,
                 closer);
    }
    if (--left == 0) {
      saved = cur;
      power *= 2;
      left = power;
    }
  }
}

void IterateFailed(const void *operand, const void *user_pointer) {
  Call c{};
  (void)std::snprintf(c.s.data(), c.s.size(), "QV_iterate(%s, %s, NULL)",
                      at(operand).s.data(), at(user_pointer).s.data());
  fail(c, "the visit function is NULL and the list is not empty");
}

void VisitedFailed(const void *operand, const QV_operand *cur_oper,
                   const QV_operand *next_oper) {
  const void *prev = next_oper->QV_prev;
  fail(call("QV_iterate", operand, nullptr, 3),
       "the walk goes on to %s, read as the QV_next of %s before its "
       "visit, but its QV_prev %s has QV_next %s, not it: it was taken "
       "out during the visit, or a link is broken",
       at(next_oper).s.data(), at(cur_oper).s.data(), at(prev).s.data(),
       at(as_operand(prev)->QV_next).s.data());
}

}  // namespace qv_check
