// SPDX-License-Identifier: MIT
// The checks of the checked flavour (see check.hpp). Each reads only the
// elements that the call's contract says are linked: those the call itself
// reads or writes, the neighbours of the elements it writes through, the
// elements ahead of QV_iterate's walk, and the neighbour that a newcomer's
// kept link names, which must link back. No link is followed that cannot
// name an element (Suspect()). Once a rule is broken, the report reads
// what the straight path did not through the kernel (Reader), which
// reports memory that is not mapped instead of faulting, so that the line
// is written whatever the links hold. A broken rule is reported on one
// line of standard error, and abort() leaves the caller's stack to a core
// file or a debugger.
#include "check.hpp"

#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv_check {
namespace {

const QV_operand *as_operand(const void *element) {
  return static_cast<const QV_operand *>(element);
}

// One load, of the one link asked for: a choice between the two fields
// may be compiled as a load of both, and an element may straddle a page
// whose other half cannot be read.
const void *link_of(const void *element, Way way) {
  const std::size_t offset = way == Way::kNext ? offsetof(QV_operand, QV_next)
                                               : offsetof(QV_operand, QV_prev);
  const void *link = nullptr;
  std::memcpy(&link, static_cast<const char *>(element) + offset, sizeof link);
  return link;
}

const char *name_of(Way way) {
  return way == Way::kNext ? "QV_next" : "QV_prev";
}

Way other(Way way) { return way == Way::kNext ? Way::kPrev : Way::kNext; }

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

// Why Suspect() rejects a non-NULL link.
const char *why_not(const void *link) {
  const auto address = reinterpret_cast<std::uintptr_t>(link);
  if (address < kFirstPage) {
    return "in the first page";
  }
  if ((address & 7U) != 0) {
    return "not a multiple of 8";
  }
  return "above user space";
}

// The call as the caller wrote it: "QV_drop(0x...)".
struct CallText {
  std::array<char, 96> s;
};

CallText text_of(const Call &call) {
  CallText c{};
  switch (call.args) {
    case Call::Args::kOne:
      (void)std::snprintf(c.s.data(), c.s.size(), "%s(%s)", call.name,
                          at(call.operand).s.data());
      break;
    case Call::Args::kTwo:
      (void)std::snprintf(c.s.data(), c.s.size(), "%s(%s, %s)", call.name,
                          at(call.operand).s.data(), at(call.other).s.data());
      break;
    case Call::Args::kVisit:
      (void)std::snprintf(c.s.data(), c.s.size(), "%s(%s, ...)", call.name,
                          at(call.operand).s.data());
      break;
  }
  return c;
}

// printf-style, and checked as such by the format attribute.
// NOLINTNEXTLINE(cert-dcl50-cpp)
[[noreturn]] __attribute__((format(printf, 2, 3))) void fail(const CallText &c,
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

// One word of this process's memory, as the kernel reads it: false when
// nothing readable is there.
enum class Read { kDone, kUnreadable, kRefused };

Read read_word(const void *address, const void **value) {
  iovec local{value, sizeof *value};
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): read, not written
  iovec remote{const_cast<void *>(address), sizeof *value};
  if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) ==
      static_cast<ssize_t>(sizeof *value)) {
    return Read::kDone;
  }
  // EFAULT is memory that cannot be read; anything else, a kernel or a
  // sandbox that refuses the call.
  return errno == EFAULT ? Read::kUnreadable : Read::kRefused;
}

// How the reporting path reads a link it has not seen the straight path
// read: never one that cannot name an element, and through the kernel
// unless its word is on a page the kernel has already read in this
// report, since pages are what memory is mapped and protected by. Where
// the kernel refuses the call (a sandbox that forbids it), the link is
// read as the straight path would read it.
class Reader {
 public:
  // The link `way` of `element` in *value, or false.
  bool Link(const void *element, Way way, const void **value) {
    if (Suspect(element)) {
      return false;
    }
    const std::size_t offset = way == Way::kNext
                                   ? offsetof(QV_operand, QV_next)
                                   : offsetof(QV_operand, QV_prev);
    const std::uintptr_t word =
        reinterpret_cast<std::uintptr_t>(element) + offset;
    const std::uintptr_t page = word / 4096;
    if (page != page_) {
      // NOLINTNEXTLINE(performance-no-int-to-ptr): read by the kernel
      switch (read_word(reinterpret_cast<const void *>(word), value)) {
        case Read::kDone:
          page_ = page;
          return true;
        case Read::kUnreadable:
          return false;
        case Read::kRefused:
          break;
      }
    }
    *value = link_of(element, way);
    return true;
  }

 private:
  std::uintptr_t page_ = 0;  // the first page, never an element's
};

// What a link that cannot be followed is, after "is 0x...,".
const char *unreadable(const void *link) {
  return Suspect(link) ? why_not(link) : "nothing readable there";
}

// Whether the links from `from` run in a cycle, by the same Brent's walk
// as the hooks'. On a cycle, gives the element whose link leads back into
// it, and that link's target. Only the walks of the calls that run no
// visit function come here, over the links they followed: those are read
// as they did.
bool find_cycle(const void *from, Way way, const void **entry,
                const void **closer) {
  Brent brent(from);
  const void *cur = link_of(from, way);
  while (!brent.Meets(cur)) {
    if (cur == nullptr) {
      return false;
    }
    brent.Pass(cur);
    cur = link_of(cur, way);
  }
  // One walker that far ahead of another meets it at the cycle's first
  // element.
  const unsigned long length = brent.Length();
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

// Where a cycle through `element` closes, found on the cycle alone: the
// elements behind QV_iterate's walk may have been released by its visit
// function, and the element where a walk entered the cycle may be any of
// its sound ones (a head's QV_prev that names the tail makes the whole list
// a cycle, which a walk from the middle enters in the middle). The closer
// is the element whose successor does not link back to it: the link that
// made the cycle. Those links back are ones no walk read. A cycle whose
// links all agree both ways has none; it is then named by the link that
// leads back to `element`.
void place_on_cycle(const void *element, Way way, const void **entry,
                    const void **closer) {
  Reader reader;
  const void *cur = element;
  const void *before_element = element;
  do {
    const void *following = link_of(cur, way);
    const void *back = nullptr;
    if (!reader.Link(following, other(way), &back) || back != cur) {
      *closer = cur;
      *entry = following;
      return;
    }
    if (following == element) {
      before_element = cur;
    }
    cur = following;
  } while (cur != element);
  *closer = before_element;
  *entry = element;
}

[[noreturn]] void fail_cycle(const CallText &c, Way way, const void *entry,
                             const void *closer) {
  if (entry == closer) {
    fail(c, "the walk along QV_%s meets %s, which is linked to itself",
         way == Way::kNext ? "next" : "prev", at(entry).s.data());
  }
  fail(c, "the %s links run in a cycle: %s leads back to %s", name_of(way),
       at(closer).s.data(), at(entry).s.data());
}

// An argument that cannot be an element; NULL passes.
void check_argument(const CallText &c, const char *which, const void *arg) {
  if (arg != nullptr && Suspect(arg)) {
    fail(c, "%s is %s, not an element address (%s)", which, at(arg).s.data(),
         why_not(arg));
  }
}

// The links of an element whose neighbours the call writes through.
void check_own_links(const CallText &c, const char *whose,
                     const QV_operand *oper) {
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
// A fault's message ends with `unreadable_fix` when the neighbour cannot
// be read, and with `not_back_fix` when it names another element.
void check_neighbour(const CallText &c, const char *whose,
                     const QV_operand *oper, Way way,
                     const char *unreadable_fix = "",
                     const char *not_back_fix = "") {
  const void *neighbour = link_of(oper, way);
  if (neighbour == nullptr) {
    return;
  }
  const Way back = other(way);
  const void *back_link = nullptr;
  Reader reader;
  if (!reader.Link(neighbour, back, &back_link)) {
    fail(c, "%s %s is %s, not an element address (%s)%s", whose, name_of(way),
         at(neighbour).s.data(), unreadable(neighbour), unreadable_fix);
  }
  if (back_link != oper) {
    fail(c, "%s %s %s has %s %s, not it%s", whose, name_of(way),
         at(neighbour).s.data(), name_of(back), at(back_link).s.data(),
         not_back_fix);
  }
}

// Whether `length` hops from `element` come back to it, without a visit
// in between: QV_iterate's confirmation that a meeting is a cycle. The
// links ahead are the ones the walk goes on with; one that cannot name an
// element is left for the walk to report when it gets there.
bool comes_back(const void *element, Way way, unsigned long length) {
  const void *cur = element;
  for (unsigned long i = 0; i < length; ++i) {
    cur = link_of(cur, way);
    if (cur == element) {
      return true;
    }
    if (Suspect(cur)) {
      return false;
    }
  }
  return false;
}

// A QV_next that does not link back may be the link that closes a cycle
// ahead of QV_iterate's walk: that is the fault to name, if there is one.
// The elements ahead are linked, but a link among them may be broken, so
// they are read by the Reader.
void fail_cycle_ahead(const CallText &c, const void *successor) {
  Reader reader;
  Brent brent(successor);
  const void *cur = link_of(successor, Way::kNext);
  while (cur != nullptr && !brent.Meets(cur)) {
    brent.Pass(cur);
    if (!reader.Link(cur, Way::kNext, &cur)) {
      return;
    }
  }
  if (cur != nullptr) {
    const void *entry = nullptr;
    const void *closer = nullptr;
    place_on_cycle(cur, Way::kNext, &entry, &closer);
    fail_cycle(c, Way::kNext, entry, closer);
  }
}

}  // namespace

void NotAnElement(const Call &call, const void *holder, const char *link,
                  const void *value) {
  const CallText c = text_of(call);
  if (holder == nullptr) {
    fail(c, "%s is %s, not an element address (%s)", link, at(value).s.data(),
         why_not(value));
  }
  fail(c, "the %s of %s is %s, not an element address (%s)", link,
       at(holder).s.data(), at(value).s.data(), why_not(value));
}

void Walk::Met(const Call &call, const void *newcomer, const void *start,
               Way way, const void *element, unsigned long length) {
  if (element == newcomer) {
    const bool append = way == Way::kNext;
    fail(text_of(call),
         "the %s is already on the operand's list (met walking to its %s)",
         append ? "appendee" : "prependee", append ? "tail" : "head");
  }
  const void *entry = nullptr;
  const void *closer = nullptr;
  if (call.args != Call::Args::kVisit) {
    // No visit function runs: every meeting is a cycle, and nothing was
    // released, so it is found from where the walk started and then
    // placed where its links disagree.
    find_cycle(start, way, &entry, &closer);
    place_on_cycle(entry, way, &entry, &closer);
    fail_cycle(text_of(call), way, entry, closer);
  }
  // Only QV_iterate's visit function can link an element in again ahead:
  // a meeting is a cycle when the links from the element met come back to
  // it in as many hops as the walk took. Otherwise it is a revisit. The
  // walk past the visits hops once for every two elements (main.cpp), so
  // it took up to twice `length`.
  if (comes_back(element, way, 2 * length)) {
    place_on_cycle(element, way, &entry, &closer);
    fail_cycle(text_of(call), way, entry, closer);
  }
}

void UnlinkFailed(const Call &call) {
  const CallText c = text_of(call);
  const QV_operand *oper = as_operand(call.operand);
  check_argument(c, "the operand", oper);
  check_own_links(c, "its", oper);
  check_neighbour(c, "its", oper, Way::kPrev);
  check_neighbour(c, "its", oper, Way::kNext);
  std::abort();  // not reached: the inline check saw a broken rule
}

void InsertFailed(const Call &call, Way way) {
  const CallText c = text_of(call);
  const QV_operand *oper = as_operand(call.operand);
  const void *new_oper = call.other;
  check_argument(c, "the operand", oper);
  check_argument(c, "the insertee", new_oper);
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
  // The side the insertee goes on first: that is the link written through.
  check_neighbour(c, "its", oper, way);
  check_neighbour(c, "its", oper, other(way));
  std::abort();
}

namespace {

// What the element a newcomer's overwritten link names says of it, for
// the report alone: whether it still links back, so that the newcomer is
// on a list yet, or not, so that the link is stale (QV_drop() leaves both)
// or garbage. That element may be a block released long ago, or memory no
// longer mapped, so it is read by the Reader, and the value only compared.
bool links_back(const void *neighbour, Way way, const void *newcomer) {
  const void *value = nullptr;
  Reader reader;
  return reader.Link(neighbour, way, &value) && value == newcomer;
}

// The end of a newcomer's rejection: what to do, once it is known why its
// link `way` (which must be NULL) names `neighbour`.
[[noreturn]] void fail_newcomer(const CallText &c, const char *rule,
                                const void *newcomer, const void *neighbour,
                                Way way) {
  const Way back = other(way);
  if (links_back(neighbour, back, newcomer)) {
    fail(c,
         "%s: it is still on a list, where %s links to it as its %s: take "
         "it off that list (QV_drop), and clear both links before linking "
         "it (calloc, or set them to NULL)",
         rule, at(neighbour).s.data(), name_of(back));
  }
  fail(c,
       "%s: %s does not link back to it, so the link is stale (QV_drop "
       "leaves both) or garbage: clear both links before linking it "
       "(calloc, or set them to NULL)",
       rule, at(neighbour).s.data());
}

// The link `way` that a newcomer keeps, and so links in with it: the rest
// of its own list, whose neighbour must name it back. A dropped head keeps
// its old QV_next, a dropped tail its old QV_prev, and linked in again at
// the other end of the list they left, they would close a cycle.
void check_kept_link(const CallText &c, const char *whose,
                     const QV_operand *newcomer, Way way) {
  check_neighbour(c, whose, newcomer, way,
                  ": clear both links before linking it (calloc, or set "
                  "them to NULL)",
                  ", so the link is stale (QV_drop leaves both) or garbage: "
                  "clear both links before linking it again, or take it out "
                  "with QV_detach, which clears them");
}

}  // namespace

void AppendFailed(const Call &call) {
  const CallText c = text_of(call);
  check_argument(c, "the appendee", call.other);
  const QV_operand *new_oper = as_operand(call.other);
  // The appendee's QV_next is kept, so the whole list behind it joins; its
  // QV_prev must be NULL, or the list it still ends would keep pointing at
  // it.
  if (new_oper->QV_next == new_oper) {
    fail(c, "the appendee's QV_next is itself");
  }
  if (new_oper->QV_prev != nullptr) {
    std::array<char, 160> rule{};
    (void)std::snprintf(rule.data(), rule.size(),
                        "the appendee's QV_prev is %s, not NULL, so it is "
                        "neither alone nor the head of a list",
                        at(new_oper->QV_prev).s.data());
    fail_newcomer(c, rule.data(), new_oper, new_oper->QV_prev, Way::kPrev);
  }
  if (new_oper == call.operand) {
    fail(c, "the appendee is the operand itself");
  }
  check_kept_link(c, "the appendee's", new_oper, Way::kNext);
  std::abort();
}

void PrependFailed(const Call &call) {
  const CallText c = text_of(call);
  check_argument(c, "the prependee", call.other);
  const QV_operand *new_oper = as_operand(call.other);
  if (new_oper->QV_prev == new_oper) {
    fail(c, "the prependee's QV_prev is itself");
  }
  std::array<char, 160> rule{};
  if (new_oper->QV_next != nullptr) {
    (void)std::snprintf(rule.data(), rule.size(),
                        "the prependee's QV_next is %s, not NULL, so it is "
                        "neither alone nor the tail of a list",
                        at(new_oper->QV_next).s.data());
    fail_newcomer(c, rule.data(), new_oper, new_oper->QV_next, Way::kNext);
  }
  // Onto the empty list both links become NULL: a list ending in the
  // prependee would be left pointing at a list of one.
  if (call.operand == nullptr && new_oper->QV_prev != nullptr) {
    (void)std::snprintf(rule.data(), rule.size(),
                        "the prependee's QV_prev is %s, not NULL: onto an "
                        "empty list it must be alone, both links NULL",
                        at(new_oper->QV_prev).s.data());
    fail_newcomer(c, rule.data(), new_oper, new_oper->QV_prev, Way::kPrev);
  }
  if (new_oper == call.operand) {
    fail(c, "the prependee is the operand itself");
  }
  check_kept_link(c, "the prependee's", new_oper, Way::kPrev);
  std::abort();
}

void IterateFailed(const Call &call) {
  check_argument(text_of(call), "the operand", call.operand);
  // The visit function is printed too: it is the argument at fault.
  CallText c{};
  (void)std::snprintf(c.s.data(), c.s.size(), "%s(%s, %s, NULL)", call.name,
                      at(call.operand).s.data(), at(call.other).s.data());
  fail(c, "the visit function is NULL and the list is not empty");
}

void EndFailed(const Call &call, const QV_operand *end, Way way) {
  const bool tail = way == Way::kNext;
  const Way inward = other(way);
  const void *inner = link_of(end, inward);
  if (inner == nullptr) {
    std::abort();  // not reached: the inline check saw a neighbour
  }
  const CallText c = text_of(call);
  if (Suspect(inner)) {
    fail(c, "the %s %s's %s is %s, not an element address (%s)",
         tail ? "tail" : "head", at(end).s.data(), name_of(inward),
         at(inner).s.data(), why_not(inner));
  }
  fail(c, "the %s %s's %s %s has %s %s, not it: it is not on a list",
       tail ? "tail" : "head", at(end).s.data(), name_of(inward),
       at(inner).s.data(), name_of(way), at(link_of(inner, way)).s.data());
}

void VisitedOutOfLine(const Call &call, const QV_operand *visited,
                      const QV_operand *successor) {
  // Valid visits come here too (a visit that took its own element out or
  // linked one in after it, and the tail), so the links are read as the
  // walk reads them, never through the kernel, once they can name an
  // element. The successor's QV_next first: the walk reads that element
  // next, so the check reads no block that the walk would not. The visited
  // element is read only as the successor's QV_prev when the successor has
  // no QV_next: were it released, the successor would not name it unless
  // the successor had been taken out first.
  Way side = Way::kNext;
  const void *neighbour = successor->QV_next;
  bool readable = neighbour == nullptr || !Suspect(neighbour);
  if (readable &&
      (neighbour == nullptr || as_operand(neighbour)->QV_prev == successor)) {
    side = Way::kPrev;
    neighbour = successor->QV_prev;
    readable = neighbour == nullptr || !Suspect(neighbour);
    if (readable &&
        (neighbour == nullptr || as_operand(neighbour)->QV_next == successor)) {
      return;  // still linked: the visit took its own element out, or linked
    }
  }
  const CallText c = text_of(call);
  if (!readable) {
    fail(c,
         "the walk goes on to %s, read as the QV_next of %s before its "
         "visit, but its %s is %s, not an element address (%s): %s",
         at(successor).s.data(), at(visited).s.data(), name_of(side),
         at(neighbour).s.data(), why_not(neighbour),
         "it was taken out during the visit, or a link is broken");
  }
  if (side == Way::kNext) {
    fail_cycle_ahead(c, successor);
  }
  const Way back_way = other(side);
  fail(c,
       "the walk goes on to %s, read as the QV_next of %s before its "
       "visit, but its %s %s has %s %s, not it: it was taken out during "
       "the visit, or a link is broken",
       at(successor).s.data(), at(visited).s.data(), name_of(side),
       at(neighbour).s.data(), name_of(back_way),
       at(link_of(neighbour, back_way)).s.data());
}

}  // namespace qv_check
