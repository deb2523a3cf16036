// SPDX-License-Identifier: MIT
// Calls that break the contract, one row each, each run in a child process.
// Against the checked flavour (QV_TEST_FLAVOUR=checked, with its folder on
// LD_LIBRARY_PATH) each must abort with exactly its one line on standard
// error. Against the default flavour the same rows show what happens
// without the checks: a loop that never ends, a crash (or a sanitizer's
// report), or a call that returns and leaves the damage described.
#include <QV.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/chain.hpp"
#include "support/param_name.hpp"
#include "violation.hpp"

namespace qv_test {
namespace {

int32_t CountVisit(void * /*element*/, void *user_pointer) {
  ++*static_cast<int *>(user_pointer);
  return 0;
}

// Drops the element after the one visited: a visit function must not.
int32_t DropNextVisit(void *element, void * /*user_pointer*/) {
  void *next = static_cast<Element *>(element)->link.QV_next;
  if (next != nullptr) QV_drop(next);
  return 0;
}

// How the rejection of a newcomer whose link must be NULL ends: it is
// still on a list, whose `neighbour` links to it as its `link`...
std::string StillOn(const void *neighbour, const char *link) {
  return Format(
      "it is still on a list, where %p links to it as its %s: take it off "
      "that list (QV_drop), and clear both links before linking it (calloc, "
      "or set them to NULL)",
      neighbour, link);
}
// ... or the element its link names does not link back.
std::string StaleLink(const void *neighbour) {
  return Format(
      "%p does not link back to it, so the link is stale (QV_drop leaves "
      "both) or garbage: clear both links before linking it (calloc, or set "
      "them to NULL)",
      neighbour);
}

// An address where nothing is mapped: a page mapped, then unmapped.
void *Unmapped() {
  static void *const page = [] {
    const long size = sysconf(_SC_PAGESIZE);
    void *p = mmap(nullptr, static_cast<size_t>(size), PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    munmap(p, static_cast<size_t>(size));
    return p;
  }();
  return page;
}
// A list of 52, a to z then A to Z.
const char kLongShape[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Link values that no element can have, of each kind the checked build
// tells apart, and what free() leaves in a released block's two words (a
// pointer mangled with its own address, and a random key).
void *Address(uintptr_t value) { return reinterpret_cast<void *>(value); }
void *const kFirstPage = Address(0x18);
void *const kOdd = Address(0x55500000c609);
void *const kAboveUserSpace = Address(0x8f1c2b3a4d5e6f70);

// What ends every report of QV_iterate's successor no longer linked.
const char kTakenOut[] =
    "it was taken out during the visit, or a link is broken";

std::string visited;  // the names QV_iterate's visit functions were given

char NameOf(void *element) { return static_cast<Element *>(element)->name; }

// An element across a page end: its QV_next is the last word of a page
// that the row makes unreadable, its QV_prev the first word of the next.
Element *Straddling() {
  static Element *const element = [] {
    const auto size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void *pages = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return reinterpret_cast<Element *>(static_cast<char *>(pages) + size - 8);
  }();
  return element;
}

void MakeFirstPageOfStraddlingUnreadable() {
  const auto size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  mprotect(reinterpret_cast<char *>(Straddling()) + 8 - size, size, PROT_NONE);
}

// Moves b, the first time it is visited, three places ahead: the walk
// meets b again, and confirms the meeting over the links ahead.
int32_t MoveBAheadVisit(void *element, void * /*user_pointer*/) {
  auto *e = static_cast<Element *>(element);
  if (e->name != 'b' || e->key != 0) return 0;
  void *target = e;
  for (int i = 0; i < 3; ++i) {
    target = static_cast<Element *>(target)->link.QV_next;
  }
  e->key = 1;
  QV_drop(e);
  QV_insert_right(target, e);
  return 0;
}

// The visit function of a, as if it had erased b: b is taken out and its
// links hold what free() leaves.
int32_t ReleaseNextOfAVisit(void *element, void * /*user_pointer*/) {
  if (NameOf(element) == 'a') {
    auto *b =
        static_cast<Element *>(static_cast<Element *>(element)->link.QV_next);
    QV_drop(b);
    b->link.QV_next = kOdd;
    b->link.QV_prev = kAboveUserSpace;
  }
  return 0;
}

// Visiting a, drops a and then b, which the walk has read as a's successor.
int32_t DropSelfThenNextVisit(void *element, void * /*user_pointer*/) {
  visited += NameOf(element);
  if (NameOf(element) == 'a') {
    void *next = static_cast<Element *>(element)->link.QV_next;
    QV_drop(element);
    QV_drop(next);
  }
  return 0;
}

int32_t DropNextOfAVisit(void *element, void * /*user_pointer*/) {
  visited += NameOf(element);
  if (NameOf(element) == 'a') {
    QV_drop(static_cast<Element *>(element)->link.QV_next);
  }
  return 0;
}

const Violation kViolations[] = {
    {"DoubleDrop", "abc x",
     [](const Chain &s) {
       QV_drop(s['b']);
       QV_insert_right(s['a'], s['x']);
       QV_drop(s['b']);  // again: its stale links name a and c
     },
     [](const Chain &s) {
       return Format("QV_drop(%p): its QV_prev %p has QV_next %p, not it",
                     s['b'], s['a'], s['x']);
     },
     Without::kReturns,
     // x, linked between a and c, is cut out of the list again.
     [](const Chain &s) { return s.At('a')->link.QV_next == s['c']; }},

    {"InsertBesideBrokenNeighbour", "abc x",
     [](const Chain &s) {
       s.At('c')->link.QV_prev = s['a'];  // c no longer points back at b
       QV_insert_right(s['b'], s['x']);
     },
     [](const Chain &s) {
       return Format(
           "QV_insert_right(%p, %p): its QV_next %p has QV_prev %p, not it",
           s['b'], s['x'], s['c'], s['a']);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('c')->link.QV_prev == s['x']; }},

    {"AppendMiddleOfAnotherList", "a pqr",
     [](const Chain &s) { QV_append(s['a'], s['q']); },
     [](const Chain &s) {
       return Format(
           "QV_append(%p, %p): the appendee's QV_prev is %p, not NULL, so it "
           "is neither alone nor the head of a list: %s",
           s['a'], s['q'], s['p'], StillOn(s['p'], "QV_next").c_str());
     },
     Without::kReturns,
     // q now sits in two lists: p still leads to it.
     [](const Chain &s) {
       return s.At('p')->link.QV_next == s['q'] &&
              s.At('q')->link.QV_prev == s['a'];
     }},

    {"AppendTailOfAnotherList", "ab pq",
     [](const Chain &s) { QV_append(s['b'], s['q']); },
     [](const Chain &s) {
       return Format(
           "QV_append(%p, %p): the appendee's QV_prev is %p, not NULL, so it "
           "is neither alone nor the head of a list: %s",
           s['b'], s['q'], s['p'], StillOn(s['p'], "QV_next").c_str());
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('p')->link.QV_next == s['q']; }},

    {"PrependHeadOfAnotherList", "ab pq",
     [](const Chain &s) { QV_prepend(s['a'], s['p']); },
     [](const Chain &s) {
       return Format(
           "QV_prepend(%p, %p): the prependee's QV_next is %p, not NULL, so "
           "it is neither alone nor the tail of a list: %s",
           s['a'], s['p'], s['q'], StillOn(s['q'], "QV_prev").c_str());
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('q')->link.QV_prev == s['p']; }},

    {"PrependOntoNullTailOfAnotherList", "pqr",
     [](const Chain &s) { QV_prepend(nullptr, s['r']); },
     [](const Chain &s) {
       return Format(
           "QV_prepend(NULL, %p): the prependee's QV_prev is %p, not NULL: "
           "onto an empty list it must be alone, both links NULL: %s",
           s['r'], s['q'], StillOn(s['q'], "QV_next").c_str());
     },
     Without::kReturns,
     // r is a list of one, yet q still leads to it.
     [](const Chain &s) { return s.At('q')->link.QV_next == s['r']; }},

    {"CycleMadeByHand", "abcd",
     [](const Chain &s) {
       s.At('d')->link.QV_next = s['b'];
       QV_get_last(s['a']);
     },
     [](const Chain &s) {
       return Format(
           "QV_get_last(%p): the QV_next links run in a cycle: %p leads back "
           "to %p",
           s['a'], s['d'], s['b']);
     },
     Without::kLoops, nullptr},

    {"CycleBackToHeadInAppend", "abc x",
     [](const Chain &s) {
       s.At('c')->link.QV_next = s['a'];
       QV_append(s['a'], s['x']);
     },
     [](const Chain &s) {
       return Format(
           "QV_append(%p, %p): the QV_next links run in a cycle: %p leads "
           "back to %p",
           s['a'], s['x'], s['c'], s['a']);
     },
     Without::kLoops, nullptr},

    // The head's QV_prev names the tail, so that the whole list is a cycle
    // that the walk enters where it starts: the link named is the head's,
    // whose target does not link back, not the sound ones where the walk
    // met itself.
    {"CycleOfQvPrevLinks", "abc",
     [](const Chain &s) {
       s.At('a')->link.QV_prev = s['c'];
       QV_get_first(s['b']);
     },
     [](const Chain &s) {
       return Format(
           "QV_get_first(%p): the QV_prev links run in a cycle: %p leads back "
           "to %p",
           s['b'], s['a'], s['c']);
     },
     Without::kLoops, nullptr},

    // The report reads the links back, which no walk read: one that
    // cannot be read is a link that does not link back, and nothing faults.
    {"CycleOfQvPrevLinksBesideUnreadableMemory", "abc",
     [](const Chain &s) {
       Element *x = Straddling();
       x->link.QV_next = s['a'];
       x->link.QV_prev = s['c'];
       s.At('a')->link.QV_prev = x;
       MakeFirstPageOfStraddlingUnreadable();
       QV_get_first(s['c']);
     },
     [](const Chain &s) {
       return Format(
           "QV_get_first(%p): the QV_prev links run in a cycle: %p leads back "
           "to %p",
           s['c'], s['a'], static_cast<void *>(Straddling()));
     },
     Without::kLoops, nullptr},

    {"CycleOfQvPrevLinksFromTheMiddle", kLongShape,
     [](const Chain &s) {
       s.At('a')->link.QV_prev = s['Z'];
       QV_get_first(s['z']);
     },
     [](const Chain &s) {
       return Format(
           "QV_get_first(%p): the QV_prev links run in a cycle: %p leads back "
           "to %p",
           s['z'], s['a'], s['Z']);
     },
     Without::kLoops, nullptr},

    {"CycleInIterate", "abc",
     [](const Chain &s) {
       s.At('c')->link.QV_next = s['b'];
       int visits = 0;
       QV_iterate(s['a'], &visits, CountVisit);
     },
     [](const Chain &s) {
       return Format(
           "QV_iterate(%p, ...): the QV_next links run in a cycle: %p leads "
           "back to %p",
           s['a'], s['c'], s['b']);
     },
     Without::kLoops, nullptr},

    // Without the check, free() meets c's block a second time.
    {"CycleInFree", "abc",
     [](const Chain &s) {
       s.At('c')->link.QV_next = s['a'];
       QV_free(s['b']);
     },
     [](const Chain &s) {
       return Format(
           "QV_free(%p): the QV_next links run in a cycle: %p leads back to "
           "%p",
           s['b'], s['c'], s['a']);
     },
     Without::kCrashes, nullptr},

    {"BrokenBackLink", "abc",
     [](const Chain &s) {
       s.At('c')->link.QV_prev = s['a'];  // a's QV_next is still b
       QV_erase(s['c']);
     },
     [](const Chain &s) {
       return Format("QV_erase(%p): its QV_prev %p has QV_next %p, not it",
                     s['c'], s['a'], s['b']);
     },
     Without::kReturns,
     // a is cut short and b still leads to c's released block.
     [](const Chain &s) {
       return s.At('a')->link.QV_next == nullptr &&
              s.At('b')->link.QV_next == s['c'];
     }},

    {"SelfLink", "ab",
     [](const Chain &s) {
       s.At('b')->link.QV_next = s['b'];
       QV_drop(s['b']);
     },
     [](const Chain &s) {
       return Format("QV_drop(%p): its QV_next is itself", s['b']);
     },
     Without::kReturns,
     // b says it was taken out, yet a still leads to it.
     [](const Chain &s) { return s.At('a')->link.QV_next == s['b']; }},

    {"InsertOperandIntoItself", "ab",
     [](const Chain &s) { QV_insert_right(s['a'], s['a']); },
     [](const Chain &s) {
       return Format(
           "QV_insert_right(%p, %p): the insertee is the operand "
           "itself",
           s['a'], s['a']);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('a')->link.QV_next == s['a']; }},

    {"InsertNeighbourAgain", "abc",
     [](const Chain &s) { QV_insert_left(s['b'], s['a']); },
     [](const Chain &s) {
       return Format(
           "QV_insert_left(%p, %p): the insertee is already the "
           "operand's QV_prev",
           s['b'], s['a']);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('a')->link.QV_prev == s['a']; }},

    {"NullVisitFunction", "ab",
     [](const Chain &s) { QV_iterate(s['a'], nullptr, nullptr); },
     [](const Chain &s) {
       return Format(
           "QV_iterate(%p, NULL, NULL): the visit function is NULL "
           "and the list is not empty",
           s['a']);
     },
     Without::kCrashes, nullptr},

    {"VisitDropsTheNextElement", "abc",
     [](const Chain &s) { QV_iterate(s['a'], nullptr, DropNextVisit); },
     [](const Chain &s) {
       return Format(
           "QV_iterate(%p, ...): the walk goes on to %p, read as the QV_next "
           "of %p before its visit, but its QV_next %p has QV_prev %p, not "
           "it: %s",
           s['a'], s['b'], s['a'], s['c'], s['a'], kTakenOut);
     },
     Without::kReturns,
     // The walk went on through b after it was dropped, and dropped c.
     [](const Chain &s) { return s.At('a')->link.QV_next == nullptr; }},

    // ---- A dropped head or tail, used on the side it has no neighbour ----
    // Only the neighbour on the other side, which no longer links back,
    // shows that the element is off the list.
    {"InsertLeftOfDroppedHead", "abc x",
     [](const Chain &s) {
       QV_drop(s['a']);
       QV_insert_left(s['a'], s['x']);
     },
     [](const Chain &s) {
       return Format(
           "QV_insert_left(%p, %p): its QV_next %p has QV_prev NULL, not it",
           s['a'], s['x'], s['b']);
     },
     Without::kReturns,
     // x, a, b forwards, yet b is still the head backwards.
     [](const Chain &s) {
       return s.At('x')->link.QV_next == s['a'] &&
              s.At('b')->link.QV_prev == nullptr;
     }},

    {"InsertRightOfDroppedTail", "abc x",
     [](const Chain &s) {
       QV_drop(s['c']);
       QV_insert_right(s['c'], s['x']);
     },
     [](const Chain &s) {
       return Format(
           "QV_insert_right(%p, %p): its QV_prev %p has QV_next NULL, not it",
           s['c'], s['x'], s['b']);
     },
     Without::kReturns,
     [](const Chain &s) {
       return s.At('x')->link.QV_prev == s['c'] &&
              s.At('b')->link.QV_next == nullptr;
     }},

    {"AppendThroughDroppedTail", "abc x",
     [](const Chain &s) {
       QV_drop(s['c']);
       QV_append(s['c'], s['x']);
     },
     [](const Chain &s) {
       return Format(
           "QV_append(%p, %p): the tail %p's QV_prev %p has QV_next NULL, "
           "not it: it is not on a list",
           s['c'], s['x'], s['c'], s['b']);
     },
     Without::kReturns,
     // x went behind c, which is on no list: a, b never reach it.
     [](const Chain &s) {
       return s.At('c')->link.QV_next == s['x'] &&
              s.At('b')->link.QV_next == nullptr;
     }},

    {"PrependThroughDroppedHead", "abc x",
     [](const Chain &s) {
       QV_drop(s['a']);
       QV_prepend(s['a'], s['x']);
     },
     [](const Chain &s) {
       return Format(
           "QV_prepend(%p, %p): the head %p's QV_next %p has QV_prev NULL, "
           "not it: it is not on a list",
           s['a'], s['x'], s['a'], s['b']);
     },
     Without::kReturns,
     [](const Chain &s) {
       return s.At('a')->link.QV_prev == s['x'] &&
              s.At('b')->link.QV_prev == nullptr;
     }},

    // ---- Both neighbours of an insert, from each side ----
    {"InsertLeftOfDroppedElement", "abc x",
     [](const Chain &s) {
       QV_drop(s['b']);
       QV_insert_left(s['b'], s['x']);
     },
     [](const Chain &s) {
       return Format(
           "QV_insert_left(%p, %p): its QV_prev %p has QV_next %p, not it",
           s['b'], s['x'], s['a'], s['c']);
     },
     Without::kReturns,
     // b is back on the list forwards only: c still leads back to a.
     [](const Chain &s) {
       return s.At('a')->link.QV_next == s['x'] &&
              s.At('c')->link.QV_prev == s['a'];
     }},

    {"InsertRightWithBrokenOtherSide", "abc x",
     [](const Chain &s) {
       s.At('a')->link.QV_next = s['c'];  // a no longer leads to b
       QV_insert_right(s['b'], s['x']);
     },
     [](const Chain &s) {
       return Format(
           "QV_insert_right(%p, %p): its QV_prev %p has QV_next %p, not it",
           s['b'], s['x'], s['a'], s['c']);
     },
     Without::kReturns,
     [](const Chain &s) {
       return s.At('a')->link.QV_next == s['c'] &&
              s.At('c')->link.QV_prev == s['x'];
     }},

    {"InsertLeftOperandIntoItself", "ab",
     [](const Chain &s) { QV_insert_left(s['b'], s['b']); },
     [](const Chain &s) {
       return Format(
           "QV_insert_left(%p, %p): the insertee is the operand itself", s['b'],
           s['b']);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('b')->link.QV_prev == s['b']; }},

    {"InsertRightOfItsQvNextAgain", "abc",
     [](const Chain &s) { QV_insert_right(s['b'], s['c']); },
     [](const Chain &s) {
       return Format(
           "QV_insert_right(%p, %p): the insertee is already the "
           "operand's QV_next",
           s['b'], s['c']);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('c')->link.QV_next == s['c']; }},

    {"InsertRightOfItsQvPrevAgain", "abc",
     [](const Chain &s) { QV_insert_right(s['b'], s['a']); },
     [](const Chain &s) {
       return Format(
           "QV_insert_right(%p, %p): the insertee is already the "
           "operand's QV_prev",
           s['b'], s['a']);
     },
     Without::kReturns,
     // a and b now lead to each other both ways.
     [](const Chain &s) {
       return s.At('a')->link.QV_prev == s['b'] &&
              s.At('b')->link.QV_prev == s['a'];
     }},

    // ---- Own links: each one self-linked, and both naming one element ----
    {"SelfLinkedQvPrev", "ab",
     [](const Chain &s) {
       s.At('b')->link.QV_prev = s['b'];
       QV_drop(s['b']);
     },
     [](const Chain &s) {
       return Format("QV_drop(%p): its QV_prev is itself", s['b']);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('a')->link.QV_next == s['b']; }},

    {"BothLinksNameOneElement", "abc",
     [](const Chain &s) {
       s.At('b')->link.QV_prev = s['c'];
       QV_erase(s['b']);
     },
     [](const Chain &s) {
       return Format("QV_erase(%p): its QV_next and QV_prev are both %p",
                     s['b'], s['c']);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('c')->link.QV_next == s['c']; }},

    {"InsertBesideSelfLinkedOperand", "ab x",
     [](const Chain &s) {
       s.At('a')->link.QV_prev = s['a'];
       QV_insert_right(s['a'], s['x']);
     },
     [](const Chain &s) {
       return Format("QV_insert_right(%p, %p): the operand's QV_prev is itself",
                     s['a'], s['x']);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('a')->link.QV_prev == s['a']; }},

    // ---- Newcomers of QV_append and QV_prepend, from each side ----
    {"AppendOntoItself", "a", [](const Chain &s) { QV_append(s['a'], s['a']); },
     [](const Chain &s) {
       return Format("QV_append(%p, %p): the appendee is the operand itself",
                     s['a'], s['a']);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('a')->link.QV_next == s['a']; }},

    {"PrependOntoItself", "a",
     [](const Chain &s) { QV_prepend(s['a'], s['a']); },
     [](const Chain &s) {
       return Format("QV_prepend(%p, %p): the prependee is the operand itself",
                     s['a'], s['a']);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('a')->link.QV_prev == s['a']; }},

    {"AppendeeLinkedToItself", "a x",
     [](const Chain &s) {
       s.At('x')->link.QV_next = s['x'];
       QV_append(s['a'], s['x']);
     },
     [](const Chain &s) {
       return Format("QV_append(%p, %p): the appendee's QV_next is itself",
                     s['a'], s['x']);
     },
     Without::kReturns,
     // Every walk from a now loops at x.
     [](const Chain &s) { return s.At('a')->link.QV_next == s['x']; }},

    {"PrependeeLinkedToItself", "a x",
     [](const Chain &s) {
       s.At('x')->link.QV_prev = s['x'];
       QV_prepend(s['a'], s['x']);
     },
     [](const Chain &s) {
       return Format("QV_prepend(%p, %p): the prependee's QV_prev is itself",
                     s['a'], s['x']);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('a')->link.QV_prev == s['x']; }},

    // Fresh from malloc(): the kept link NULL, the other one garbage.
    // Alone means both links NULL; the default build happens to overwrite
    // the garbage and links it as if it had been cleared.
    {"AppendeeFreshFromMalloc", "a *x",
     [](const Chain &s) { QV_append(s['a'], s['x']); },
     [](const Chain &s) {
       return Format(
           "QV_append(%p, %p): the appendee's QV_prev is %p, not NULL, so it "
           "is neither alone nor the head of a list: %s",
           s['a'], s['x'], Chain::Stale(), StaleLink(Chain::Stale()).c_str());
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('x')->link.QV_prev == s['a']; }},

    {"PrependeeFreshFromMalloc", "a x*",
     [](const Chain &s) { QV_prepend(s['a'], s['x']); },
     [](const Chain &s) {
       return Format(
           "QV_prepend(%p, %p): the prependee's QV_next is %p, not NULL, so "
           "it is neither alone nor the tail of a list: %s",
           s['a'], s['x'], Chain::Stale(), StaleLink(Chain::Stale()).c_str());
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('x')->link.QV_next == s['a']; }},

    // Dropped from another list: its links still name its old neighbours,
    // which no longer link back.
    {"AppendDroppedFromAnotherList", "a pqr",
     [](const Chain &s) {
       QV_drop(s['q']);
       QV_append(s['a'], s['q']);
     },
     [](const Chain &s) {
       return Format(
           "QV_append(%p, %p): the appendee's QV_prev is %p, not NULL, so it "
           "is neither alone nor the head of a list: %s",
           s['a'], s['q'], s['p'], StaleLink(s['p']).c_str());
     },
     Without::kReturns,
     // q's own list is left alone, but q now leads from a into r.
     [](const Chain &s) { return s.At('q')->link.QV_next == s['r']; }},

    {"PrependDroppedFromAnotherList", "a pqr",
     [](const Chain &s) {
       QV_drop(s['q']);
       QV_prepend(s['a'], s['q']);
     },
     [](const Chain &s) {
       return Format(
           "QV_prepend(%p, %p): the prependee's QV_next is %p, not NULL, so "
           "it is neither alone nor the tail of a list: %s",
           s['a'], s['q'], s['r'], StaleLink(s['r']).c_str());
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('q')->link.QV_prev == s['p']; }},

    // A link into memory that is not mapped: the report reads nothing
    // there that could fault.
    {"AppendeeLinkIntoUnmappedMemory", "a x",
     [](const Chain &s) {
       s.At('x')->link.QV_prev = Unmapped();
       QV_append(s['a'], s['x']);
     },
     [](const Chain &s) {
       return Format(
           "QV_append(%p, %p): the appendee's QV_prev is %p, not NULL, so it "
           "is neither alone nor the head of a list: %s",
           s['a'], s['x'], Unmapped(), StaleLink(Unmapped()).c_str());
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('x')->link.QV_prev == s['a']; }},

    // "Already on the list", reached through a dropped element's links.
    {"AppendHeadThroughStaleHandle", "abc",
     [](const Chain &s) {
       QV_drop(s['a']);  // b is the head now
       QV_append(s['a'], s['b']);
     },
     [](const Chain &s) {
       return Format(
           "QV_append(%p, %p): the appendee is already on the operand's "
           "list (met walking to its tail)",
           s['a'], s['b']);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('c')->link.QV_next == s['b']; }},

    {"PrependTailThroughStaleHandle", "abc",
     [](const Chain &s) {
       QV_drop(s['c']);  // b is the tail now
       QV_prepend(s['c'], s['b']);
     },
     [](const Chain &s) {
       return Format(
           "QV_prepend(%p, %p): the prependee is already on the operand's "
           "list (met walking to its head)",
           s['c'], s['b']);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('a')->link.QV_prev == s['b']; }},

    // ---- Cycles placed where they close, from every walk ----
    {"CycleNotAtHeadInFree", "abcd",
     [](const Chain &s) {
       s.At('d')->link.QV_next = s['b'];
       QV_free(s['a']);
     },
     [](const Chain &s) {
       return Format(
           "QV_free(%p): the QV_next links run in a cycle: %p leads back to "
           "%p",
           s['a'], s['d'], s['b']);
     },
     Without::kCrashes, nullptr},

    // The walk has passed b by then: the cycle is named where it closes,
    // not where the walk first meets an element twice.
    {"CycleClosingAheadInIterate", "abcdefgh",
     [](const Chain &s) {
       s.At('h')->link.QV_next = s['c'];
       int visits = 0;
       QV_iterate(s['a'], &visits, CountVisit);
     },
     [](const Chain &s) {
       return Format(
           "QV_iterate(%p, ...): the QV_next links run in a cycle: %p leads "
           "back to %p",
           s['a'], s['h'], s['c']);
     },
     Without::kLoops, nullptr},

    // Each link agrees both ways around the cycle, so no hop looks broken:
    // the cycle finder alone stands between the walk and its end, and the
    // cycle is named by the link into the element met twice, c.
    {"CycleLinkedBothWaysInIterate", "abcd",
     [](const Chain &s) {
       s.At('d')->link.QV_next = s['b'];
       s.At('b')->link.QV_prev = s['d'];
       int visits = 0;
       QV_iterate(s['a'], &visits, CountVisit);
     },
     [](const Chain &s) {
       return Format(
           "QV_iterate(%p, ...): the QV_next links run in a cycle: %p leads "
           "back to %p",
           s['a'], s['b'], s['c']);
     },
     Without::kLoops, nullptr},

    // ---- What QV_iterate's visit function must leave linked ----
    {"VisitDropsItselfThenTheNext", "abc",
     [](const Chain &s) { QV_iterate(s['a'], nullptr, DropSelfThenNextVisit); },
     [](const Chain &s) {
       return Format(
           "QV_iterate(%p, ...): the walk goes on to %p, read as the QV_next "
           "of %p before its visit, but its QV_next %p has QV_prev NULL, not "
           "it: %s",
           s['a'], s['b'], s['a'], s['c'], kTakenOut);
     },
     Without::kReturns,
     // b was visited after it was taken out.
     [](const Chain & /*s*/) { return visited == "abc"; }},

    {"VisitDropsTheTail", "ab",
     [](const Chain &s) { QV_iterate(s['a'], nullptr, DropNextOfAVisit); },
     [](const Chain &s) {
       return Format(
           "QV_iterate(%p, ...): the walk goes on to %p, read as the QV_next "
           "of %p before its visit, but its QV_prev %p has QV_next NULL, not "
           "it: %s",
           s['a'], s['b'], s['a'], s['a'], kTakenOut);
     },
     Without::kReturns, [](const Chain & /*s*/) { return visited == "ab"; }},

    // ---- An end moved to the other end, its stale link kept ----
    // A dropped tail keeps its QV_prev, which looks like the tail of
    // another list's, and a dropped head its QV_next: only the neighbour it
    // names, which no longer links back, tells them apart.
    {"DroppedTailPrepended", "abc",
     [](const Chain &s) {
       QV_drop(s['c']);
       QV_prepend(s['a'], s['c']);
     },
     [](const Chain &s) {
       return Format(
           "QV_prepend(%p, %p): the prependee's QV_prev %p has QV_next NULL, "
           "not it, so the link is stale (QV_drop leaves both) or garbage: "
           "clear both links before linking it again, or take it out with "
           "QV_detach, which clears them",
           s['a'], s['c'], s['b']);
     },
     Without::kReturns,
     // The QV_prev links now run c, b, a, c.
     [](const Chain &s) {
       return s.At('a')->link.QV_prev == s['c'] &&
              s.At('c')->link.QV_prev == s['b'];
     }},

    {"DroppedHeadAppended", "abc",
     [](const Chain &s) {
       QV_drop(s['a']);
       QV_append(s['c'], s['a']);
     },
     [](const Chain &s) {
       return Format(
           "QV_append(%p, %p): the appendee's QV_next %p has QV_prev NULL, "
           "not it, so the link is stale (QV_drop leaves both) or garbage: "
           "clear both links before linking it again, or take it out with "
           "QV_detach, which clears them",
           s['c'], s['a'], s['b']);
     },
     Without::kReturns,
     [](const Chain &s) {
       return s.At('c')->link.QV_next == s['a'] &&
              s.At('a')->link.QV_next == s['b'];
     }},

    // Two ends dropped in turn: the cycle would run over two stale links.
    {"TwoDroppedTailsPrepended", "abcd",
     [](const Chain &s) {
       QV_drop(s['d']);
       QV_drop(s['c']);
       QV_prepend(s['a'], s['d']);
     },
     [](const Chain &s) {
       return Format(
           "QV_prepend(%p, %p): the prependee's QV_prev %p has QV_next NULL, "
           "not it, so the link is stale (QV_drop leaves both) or garbage: "
           "clear both links before linking it again, or take it out with "
           "QV_detach, which clears them",
           s['a'], s['d'], s['c']);
     },
     Without::kReturns,
     [](const Chain &s) {
       return s.At('a')->link.QV_prev == s['d'] &&
              s.At('c')->link.QV_prev == s['b'];
     }},

    {"TwoDroppedHeadsAppended", "abcd",
     [](const Chain &s) {
       QV_drop(s['a']);
       QV_drop(s['b']);
       QV_append(s['c'], s['a']);
     },
     [](const Chain &s) {
       return Format(
           "QV_append(%p, %p): the appendee's QV_next %p has QV_prev NULL, "
           "not it, so the link is stale (QV_drop leaves both) or garbage: "
           "clear both links before linking it again, or take it out with "
           "QV_detach, which clears them",
           s['c'], s['a'], s['b']);
     },
     Without::kReturns,
     [](const Chain &s) {
       return s.At('d')->link.QV_next == s['a'] &&
              s.At('b')->link.QV_next == s['c'];
     }},

    // Onto the empty list the appendee's QV_next is kept too.
    {"DroppedHeadAppendedToEmpty", "abc",
     [](const Chain &s) {
       QV_drop(s['a']);
       QV_append(nullptr, s['a']);
     },
     [](const Chain &s) {
       return Format(
           "QV_append(NULL, %p): the appendee's QV_next %p has QV_prev NULL, "
           "not it, so the link is stale (QV_drop leaves both) or garbage: "
           "clear both links before linking it again, or take it out with "
           "QV_detach, which clears them",
           s['a'], s['b']);
     },
     Without::kReturns,
     // a heads a list that b, c do not link back to.
     [](const Chain &s) { return s.At('a')->link.QV_next == s['b']; }},

    {"AppendeeKeptLinkNotAnElement", "a x",
     [](const Chain &s) {
       s.At('x')->link.QV_next = kOdd;
       QV_append(s['a'], s['x']);
     },
     [](const Chain &s) {
       return Format(
           "QV_append(%p, %p): the appendee's QV_next is %p, not an element "
           "address (not a multiple of 8): clear both links before linking it "
           "(calloc, or set them to NULL)",
           s['a'], s['x'], kOdd);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('x')->link.QV_next == kOdd; }},

    // ---- Links that no element can have, reported before they are read ----
    // Where the default build returns: only the checks follow the link.
    {"InsertRightBesideGarbagePrev", "a x",
     [](const Chain &s) {
       s.At('a')->link.QV_prev = kOdd;
       QV_insert_right(s['a'], s['x']);
     },
     [](const Chain &s) {
       return Format(
           "QV_insert_right(%p, %p): its QV_prev is %p, not an element "
           "address (not a multiple of 8)",
           s['a'], s['x'], kOdd);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('a')->link.QV_next == s['x']; }},

    {"AppendThroughGarbagePrev", "a x",
     [](const Chain &s) {
       s.At('a')->link.QV_prev = kFirstPage;
       QV_append(s['a'], s['x']);
     },
     [](const Chain &s) {
       return Format(
           "QV_append(%p, %p): the tail %p's QV_prev is %p, not an element "
           "address (in the first page)",
           s['a'], s['x'], s['a'], kFirstPage);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('a')->link.QV_next == s['x']; }},

    // Where the default build crashes.
    {"DropOfGarbageLinks", "ab",
     [](const Chain &s) {
       s.At('b')->link.QV_prev = kFirstPage;
       QV_drop(s['b']);
     },
     [](const Chain &s) {
       return Format(
           "QV_drop(%p): its QV_prev is %p, not an element address (in the "
           "first page)",
           s['b'], kFirstPage);
     },
     Without::kCrashes, nullptr},

    {"EraseOfGarbageNext", "ab",
     [](const Chain &s) {
       s.At('a')->link.QV_next = kAboveUserSpace;
       QV_erase(s['a']);
     },
     [](const Chain &s) {
       return Format(
           "QV_erase(%p): its QV_next is %p, not an element address (above "
           "user space)",
           s['a'], kAboveUserSpace);
     },
     Without::kCrashes, nullptr},

    {"GetFirstOfASmallInteger", "",
     [](const Chain & /*s*/) { QV_get_first(Address(16)); },
     [](const Chain & /*s*/) {
       return Format(
           "QV_get_first(%p): the operand is %p, not an element address (in "
           "the first page)",
           Address(16), Address(16));
     },
     Without::kCrashes, nullptr},

    {"GetLastThroughReleasedElement", "abc",
     [](const Chain &s) {
       s.At('b')->link.QV_next = kOdd;  // as free() leaves b
       QV_get_last(s['a']);
     },
     [](const Chain &s) {
       return Format(
           "QV_get_last(%p): the QV_next of %p is %p, not an element address "
           "(not a multiple of 8)",
           s['a'], s['b'], kOdd);
     },
     Without::kCrashes, nullptr},

    {"FreeOfReleasedLinks", "abc",
     [](const Chain &s) {
       s.At('b')->link.QV_next = kOdd;
       QV_free(s['a']);
     },
     [](const Chain &s) {
       return Format(
           "QV_free(%p): the QV_next of %p is %p, not an element address (not "
           "a multiple of 8)",
           s['a'], s['b'], kOdd);
     },
     Without::kCrashes, nullptr},

    {"FreeOfGarbagePrev", "abc",
     [](const Chain &s) {
       s.At('a')->link.QV_prev = kAboveUserSpace;
       QV_free(s['c']);
     },
     [](const Chain &s) {
       return Format(
           "QV_free(%p): the QV_prev of %p is %p, not an element address "
           "(above user space)",
           s['c'], s['a'], kAboveUserSpace);
     },
     Without::kCrashes, nullptr},

    {"IterateOfAMisalignedOperand", "",
     [](const Chain & /*s*/) {
       int visits = 0;
       QV_iterate(kOdd, &visits, CountVisit);
     },
     [](const Chain & /*s*/) {
       return Format(
           "QV_iterate(%p, ...): the operand is %p, not an element address "
           "(not a multiple of 8)",
           kOdd, kOdd);
     },
     Without::kCrashes, nullptr},

    {"IterateOntoGarbageFurtherOn", "abc",
     [](const Chain &s) {
       s.At('b')->link.QV_next = kFirstPage;
       int visits = 0;
       QV_iterate(s['a'], &visits, CountVisit);
     },
     [](const Chain &s) {
       return Format(
           "QV_iterate(%p, ...): the walk goes on to %p, read as the QV_next "
           "of %p before its visit, but its QV_next is %p, not an element "
           "address (in the first page): %s",
           s['a'], s['b'], s['a'], kFirstPage, kTakenOut);
     },
     Without::kCrashes, nullptr},

    // The confirmations of the walk's meetings with b read the links ahead
    // too, and leave the one that names no element to the walk.
    {"IterateRevisitingOntoGarbageNext", "abcdef",
     [](const Chain &s) {
       s.At('f')->link.QV_next = kFirstPage;
       QV_iterate(s['a'], nullptr, MoveBAheadVisit);
     },
     [](const Chain &s) {
       return Format(
           "QV_iterate(%p, ...): the walk goes on to %p, read as the QV_next "
           "of %p before its visit, but its QV_next is %p, not an element "
           "address (in the first page): %s",
           s['a'], s['f'], s['b'], kFirstPage, kTakenOut);
     },
     Without::kCrashes, nullptr},

    {"DropOfAnAddressAboveUserSpace", "",
     [](const Chain & /*s*/) { QV_drop(kAboveUserSpace); },
     [](const Chain & /*s*/) {
       return Format(
           "QV_drop(%p): the operand is %p, not an element address (above "
           "user space)",
           kAboveUserSpace, kAboveUserSpace);
     },
     Without::kCrashes, nullptr},

    {"IterateOntoGarbageNext", "ab",
     [](const Chain &s) {
       s.At('a')->link.QV_next = kFirstPage;
       int visits = 0;
       QV_iterate(s['a'], &visits, CountVisit);
     },
     [](const Chain &s) {
       return Format(
           "QV_iterate(%p, ...): the QV_next of %p is %p, not an element "
           "address (in the first page)",
           s['a'], s['a'], kFirstPage);
     },
     Without::kCrashes, nullptr},

    {"VisitReleasesTheNextElement", "abc",
     [](const Chain &s) { QV_iterate(s['a'], nullptr, ReleaseNextOfAVisit); },
     [](const Chain &s) {
       return Format(
           "QV_iterate(%p, ...): the walk goes on to %p, read as the QV_next "
           "of %p before its visit, but its QV_next is %p, not an element "
           "address (not a multiple of 8): %s",
           s['a'], s['b'], s['a'], kOdd, kTakenOut);
     },
     Without::kCrashes, nullptr},

    {"InsertOfAnInserteeAboveUserSpace", "a",
     [](const Chain &s) { QV_insert_left(s['a'], kAboveUserSpace); },
     [](const Chain &s) {
       return Format(
           "QV_insert_left(%p, %p): the insertee is %p, not an element "
           "address (above user space)",
           s['a'], kAboveUserSpace, kAboveUserSpace);
     },
     Without::kCrashes, nullptr},

    {"PrependOfAMisalignedPrependee", "a",
     [](const Chain &s) { QV_prepend(s['a'], kOdd); },
     [](const Chain &s) {
       return Format(
           "QV_prepend(%p, %p): the prependee is %p, not an element address "
           "(not a multiple of 8)",
           s['a'], kOdd, kOdd);
     },
     Without::kCrashes, nullptr},

    // ---- Rules that only one shape shows ----
    // Both links name b and b's name a back, as a sound list's neighbours
    // would: only the test of both links at once sees it.
    {"InsertIntoARingOfTwo", "ab x",
     [](const Chain &s) {
       s.At('a')->link.QV_prev = s['b'];
       s.At('b')->link.QV_next = s['a'];
       QV_insert_right(s['a'], s['x']);
     },
     [](const Chain &s) {
       return Format(
           "QV_insert_right(%p, %p): the operand's QV_next and QV_prev are "
           "both %p",
           s['a'], s['x'], s['b']);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('a')->link.QV_next == s['x']; }},

    // A tail's QV_prev links back, so only its address gives it away.
    {"PrependTailOntoItself", "ab",
     [](const Chain &s) { QV_prepend(s['b'], s['b']); },
     [](const Chain &s) {
       return Format("QV_prepend(%p, %p): the prependee is the operand itself",
                     s['b'], s['b']);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('b')->link.QV_next == s['a']; }},

    // Met at the second hop, which the cycle finder skips.
    {"AppendeeTwoHopsDownTheWalk", "abc",
     [](const Chain &s) {
       QV_drop(s['a']);
       QV_drop(s['b']);  // c is the head now
       QV_append(s['a'], s['c']);
     },
     [](const Chain &s) {
       return Format(
           "QV_append(%p, %p): the appendee is already on the operand's "
           "list (met walking to its tail)",
           s['a'], s['c']);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('c')->link.QV_next == s['c']; }},

    {"PrependeeTwoHopsDownTheWalk", "abc",
     [](const Chain &s) {
       QV_drop(s['c']);
       QV_drop(s['b']);  // a is alone now
       QV_prepend(s['c'], s['a']);
     },
     [](const Chain &s) {
       return Format(
           "QV_prepend(%p, %p): the prependee is already on the operand's "
           "list (met walking to its head)",
           s['c'], s['a']);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('a')->link.QV_prev == s['a']; }},

    // A cycle of even length, its links agreeing both ways: the walk's
    // cycle finder, one hop in two, goes round it in half its length, so
    // that the meeting is confirmed only over twice the hops it took.
    {"EvenCycleLinkedBothWaysInIterate", "abcde",
     [](const Chain &s) {
       s.At('e')->link.QV_next = s['b'];
       s.At('b')->link.QV_prev = s['e'];
       int visits = 0;
       QV_iterate(s['a'], &visits, CountVisit);
     },
     [](const Chain &s) {
       return Format(
           "QV_iterate(%p, ...): the QV_next links run in a cycle: %p leads "
           "back to %p",
           s['a'], s['e'], s['b']);
     },
     Without::kLoops, nullptr},
};

bool Checked() {
  const char *flavour = std::getenv("QV_TEST_FLAVOUR");
  return flavour != nullptr && std::strcmp(flavour, "checked") == 0;
}

// The flavour said is the one loaded: the checked one lives in checked/.
TEST(Flavour, IsTheOneLoaded) {
  Dl_info info{};
  ASSERT_NE(0, dladdr(reinterpret_cast<void *>(&QV_drop), &info));
  const bool in_checked = std::strstr(info.dli_fname, "/checked/") != nullptr;
  EXPECT_EQ(Checked(), in_checked) << info.dli_fname;
}

class ViolationTest : public ::testing::TestWithParam<Violation> {};

TEST_P(ViolationTest, ChecksAbortOrDefaultShowsDamage) {
  ExpectViolation(GetParam(), Checked());
}

INSTANTIATE_TEST_SUITE_P(Rows, ViolationTest, ::testing::ValuesIn(kViolations),
                         ParamName());

// ---- What a visit function may do: on either flavour, the same walk ----
// Valid use must never fire, whatever the visit function links and unlinks
// as the header allows; on the checked flavour a check that fired would
// abort the test.
struct Visiting {
  std::string seen;  // the names visited, in order
};

Element *Links(void *element) { return static_cast<Element *>(element); }

// Moves each element, the first time it is visited, two places ahead.
int32_t MoveTwoAheadVisit(void *element, void *user_pointer) {
  static_cast<Visiting *>(user_pointer)->seen += NameOf(element);
  Element *e = Links(element);
  void *next = e->link.QV_next;
  if (e->key != 0 || next == nullptr || Links(next)->link.QV_next == nullptr) {
    return 0;
  }
  e->key = 1;
  QV_drop(e);
  QV_insert_right(Links(next)->link.QV_next, e);
  return 0;
}

// Moves b two places ahead each time it is visited, twenty times: the walk
// meets b again and again (the cycle finder, one hop a round, among
// them), each time a revisit to tell from a cycle.
int32_t MoveBTwoAheadVisit(void *element, void *user_pointer) {
  static_cast<Visiting *>(user_pointer)->seen += NameOf(element);
  Element *e = Links(element);
  void *next = e->link.QV_next;
  if (e->name != 'b' || e->key == 20 || next == nullptr ||
      Links(next)->link.QV_next == nullptr) {
    return 0;
  }
  ++e->key;
  QV_drop(e);
  QV_insert_right(Links(next)->link.QV_next, e);
  return 0;
}

// Visiting a, moves the element after it, b, behind d.
int32_t MoveNextAheadVisit(void *element, void *user_pointer) {
  static_cast<Visiting *>(user_pointer)->seen += NameOf(element);
  if (NameOf(element) == 'a') {
    void *b = Links(element)->link.QV_next;
    void *d = Links(Links(b)->link.QV_next)->link.QV_next;
    QV_drop(b);
    QV_insert_right(d, b);
  }
  return 0;
}

int32_t DropSelfVisit(void *element, void *user_pointer) {
  static_cast<Visiting *>(user_pointer)->seen += NameOf(element);
  if (NameOf(element) == 'b') QV_drop(element);
  return 0;
}

// The lone element x of the row's shape, which the visit function links in.
void *newcomer = nullptr;

int32_t InsertAfterSelfVisit(void *element, void *user_pointer) {
  static_cast<Visiting *>(user_pointer)->seen += NameOf(element);
  if (NameOf(element) == 'a') QV_insert_right(element, newcomer);
  return 0;
}

int32_t InsertAfterNextVisit(void *element, void *user_pointer) {
  static_cast<Visiting *>(user_pointer)->seen += NameOf(element);
  if (NameOf(element) == 'a') {
    QV_insert_right(Links(element)->link.QV_next, newcomer);
  }
  return 0;
}

int32_t AppendAtTailVisit(void *element, void *user_pointer) {
  static_cast<Visiting *>(user_pointer)->seen += NameOf(element);
  if (Links(element)->link.QV_next == nullptr && element != newcomer) {
    QV_append(element, newcomer);
  }
  return 0;
}

struct LegalVisit {
  const char *name;
  const char *shape;  // the walk starts at a; x, if any, is the newcomer
  QV_visit_function visit;
  const char *seen;   // what the walk visits
  const char *after;  // the shape it leaves
};

void PrintTo(const LegalVisit &v, std::ostream *os) { *os << v.name; }

const LegalVisit kLegalVisits[] = {
    // Every element is met again after it moved: a check that confirmed
    // each meeting by walking from the element met to the tail would be
    // quadratic in this pattern.
    {"MovesEachTwoAhead", "abcdefghijklmnopqrstuvwxyz", MoveTwoAheadVisit,
     "abcabcdefdefghighijkljklmnomnopqrpqrstustuvwxvwxyz",
     "abcdefghijklmnopqrstuvwxyz"},
    {"MovesOneAheadAgainAndAgain",
     "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", MoveBTwoAheadVisit,
     "abcdbefbghbijbklbmnbopbqrbstbuvbwxbyzbABbCDbEFbGHbIJbKLbMNbOPbQRSTUVWXYZ",
     "acdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPbQRSTUVWXYZ"},
    // The walk goes on from the next element's new place: c and d, which
    // it passed over, are not visited.
    {"MovesTheNextAhead", "abcde", MoveNextAheadVisit, "abe", "acdbe"},
    {"DropsItself", "abc", DropSelfVisit, "abc", "ac"},
    {"InsertsAfterItself", "abc x", InsertAfterSelfVisit, "abc", "axbc"},
    {"InsertsFurtherAhead", "abc x", InsertAfterNextVisit, "abxc", "abxc"},
    {"AppendsWhileOnTail", "ab x", AppendAtTailVisit, "ab", "abx"},
};

class LegalVisitTest : public ::testing::TestWithParam<LegalVisit> {};

TEST_P(LegalVisitTest, NeverFiresAndVisitsAsTheHeaderSays) {
  const LegalVisit &v = GetParam();
  Chain chain(v.shape);
  const auto before = chain.Snapshot();
  newcomer = std::strchr(v.shape, 'x') != nullptr ? chain['x'] : nullptr;
  Visiting visiting;
  QV_iterate(chain['a'], &visiting, v.visit);
  EXPECT_EQ(v.seen, visiting.seen);
  EXPECT_TRUE(chain.Matches(before, v.after));
}

INSTANTIATE_TEST_SUITE_P(Rows, LegalVisitTest,
                         ::testing::ValuesIn(kLegalVisits), ParamName());

// ---- Calls the header allows that look like the violations above ----
// On either flavour each row must run to its end and leave its shape.
struct LegalCall {
  const char *name;
  const char *shape;
  void (*act)(const Chain &);
  const char *after;  // the shape it leaves
};

void PrintTo(const LegalCall &v, std::ostream *os) { *os << v.name; }

void Clear(void *element) {
  Links(element)->link.QV_next = nullptr;
  Links(element)->link.QV_prev = nullptr;
}

const LegalCall kLegalCalls[] = {
    // An end moved to the other end, as a cache moves its least recently
    // used entry: the inserts overwrite both links, whatever they held.
    {"DroppedTailInsertedAtTheHead", "abc",
     [](const Chain &s) {
       QV_drop(s['c']);
       QV_insert_left(s['a'], s['c']);
     },
     "cab"},
    {"DroppedHeadInsertedAtTheTail", "abc",
     [](const Chain &s) {
       QV_drop(s['a']);
       QV_insert_right(s['c'], s['a']);
     },
     "bca"},
    {"DroppedTailClearedAndPrepended", "abc",
     [](const Chain &s) {
       QV_drop(s['c']);
       Clear(s['c']);
       QV_prepend(s['a'], s['c']);
     },
     "cab"},
    {"DroppedHeadClearedAndAppended", "abc",
     [](const Chain &s) {
       QV_drop(s['a']);
       Clear(s['a']);
       QV_append(s['c'], s['a']);
     },
     "bca"},
    // A whole list by its end: the kept link is linked back.
    {"WholeListAppendedByItsHead", "ab pq",
     [](const Chain &s) { QV_append(s['a'], s['p']); }, "abpq"},
    {"WholeListPrependedByItsTail", "ab pq",
     [](const Chain &s) { QV_prepend(s['b'], s['q']); }, "pqab"},
    // The empty list needs no visit function.
    {"IterateOverTheEmptyListWithNoFunction", "ab",
     [](const Chain &s) { QV_iterate(nullptr, s['a'], nullptr); }, "ab"},
};

class LegalCallTest : public ::testing::TestWithParam<LegalCall> {};

TEST_P(LegalCallTest, NeverFiresAndLinksAsTheHeaderSays) {
  const LegalCall &v = GetParam();
  Chain chain(v.shape);
  const auto before = chain.Snapshot();
  v.act(chain);
  EXPECT_TRUE(chain.Matches(before, v.after));
}

INSTANTIATE_TEST_SUITE_P(Rows, LegalCallTest, ::testing::ValuesIn(kLegalCalls),
                         ParamName());

}  // namespace
}  // namespace qv_test
