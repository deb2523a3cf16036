// SPDX-License-Identifier: MIT
// Calls of the header-only half that break its contract, one row each, each
// run in a child process. Built with QV_CHECKED, each must abort with
// exactly its one line on standard error; built without it, the same rows
// show what the checks stand between: a loop that never ends, a crash, or
// a call that returns and leaves the damage described.
#include <QV_algorithms.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QV.hpp>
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

// The result comes from two comparisons, not a subtraction, so it cannot overflow: for keys 1 and
// 3 it is 0 - 1 = -1, for equal keys 0.
int32_t ByKey(const void *first, const void *second, void * /*user*/) {
  const int x = static_cast<const Element *>(first)->key;
  const int y = static_cast<const Element *>(second)->key;
  return (x > y) - (x < y);
}

// Selects every element it is asked about, so EraseIfFullNullDispose needs its dispose function at
// the first element.
int32_t Always(const void * /*element*/, void * /*user*/) { return 1; }

// Hands the element to std::free, so it suits only elements that came from the malloc family.
void Release(void *element, void * /*user*/) { std::free(element); }

// No row clears this before appending. The rows that compare it with "abc" or "cba" rely on
// starting empty, which a child process per row gives them.
std::string visited;   // what a loop's body was given, by name
volatile size_t kept;  // a reader's result, so that the call is made

// A cycle c -> a along QV_next, a's QV_prev still NULL.
void CloseForward(const Chain &s) { s.At('c')->link.QV_next = s['a']; }
// A ring: the cycle's links agree both ways.
void Ring(const Chain &s) {
  s.At('c')->link.QV_next = s['a'];
  // This store is what sets a ring apart from CloseForward. There a walk along QV_prev still ends
  // at a; here it never ends, so even looking for the head from a handle goes round.
  s.At('a')->link.QV_prev = s['c'];
}

// Builds the part that the broken-link messages share. With 'd', "QV_next", 'e', "QV_prev" and a's
// address it reads: broken at d, its QV_next e has QV_prev a, not it. The last argument is text,
// so the caller formats the pointer itself.
std::string Broken(const Chain &s, char at, const char *link, char to,
                   const char *back_link, const char *back) {
  return Format("the list is broken at %p: its %s %p has %s %s, not it", s[at],
                link, s[to], back_link, back);
}

// The line for the damage CloseForward does, to be filled with c and then a. NULL is spelled out
// because what %p prints for a null pointer is up to the implementation.
const char kCloseForward[] =
    "the list is broken at %p: its QV_next %p has "
    "QV_prev NULL, not it";

// Each row gives a name, the lists to build (a space starts another list), the bad call, the one
// line expected from the checked build, what happens without the checks, and a test of the damage
// left. That last function is given for the kReturns rows and is nullptr for those that loop,
// crash or show nothing.
const Violation kViolations[] = {
    // ---- Linking in ----
    {"InsertSortedStillOnAnotherList", "abc xyz",
     [](const Chain &s) { QV_insert_sorted(s['a'], s['y'], nullptr, ByKey); },
     [](const Chain &s) {
       // The neighbour named is x, because in "xyz" it is x whose QV_next is y.
       return Format(
           "QV_insert_sorted(%p, %p, NULL, ...): the insertee is still on a "
           "list, where %p links to it as its QV_next: take it off that list "
           "(QV_drop) first",
           s['a'], s['y'], s['x']);
     },
     Without::kReturns,
     // x still names y, which is now c's successor: x's list is broken.
     [](const Chain &s) {
       return s.At('x')->link.QV_next == s['y'] &&
              s.At('y')->link.QV_prev == s['c'];
     }},
    {"InsertSortedOntoEmptyStillOnList", "xyz",
     [](const Chain &s) { QV_insert_sorted(nullptr, s['z'], nullptr, ByKey); },
     [](const Chain &s) {
       return Format(
           "QV_insert_sorted(NULL, %p, NULL, ...): the insertee is still on "
           "a list, where %p links to it as its QV_next: take it off that "
           "list (QV_drop) first",
           s['z'], s['y']);
     },
     Without::kReturns,
     [](const Chain &s) {
       // z was made a list of one and its QV_prev cleared, yet y still leads to it: the old list
       // now ends in an element that does not point back.
       return s.At('y')->link.QV_next == s['z'] &&
              s.At('z')->link.QV_prev == nullptr;
     }},
    {"InsertSortedAlreadyOnTheList", "abc",
     [](const Chain &s) { QV_insert_sorted(s['c'], s['a'], nullptr, ByKey); },
     [](const Chain &s) {
       // The insertee is on the very list it is to go into, which has a message of its own, apart
       // from the one for an insertee on another list.
       return Format(
           "QV_insert_sorted(%p, %p, NULL, ...): the insertee is on the list "
           "already: take it out (QV_drop) before inserting it",
           s['c'], s['a']);
     },
     Without::kReturns,
     // a, equal to all, goes last, while b still has it as its QV_prev.
     [](const Chain &s) {
       return s.At('c')->link.QV_next == s['a'] &&
              s.At('b')->link.QV_prev == s['a'];
     }},
    {"InsertSortedNullCompare", "ab x",
     [](const Chain &s) { QV_insert_sorted(s['a'], s['x'], nullptr, nullptr); },
     [](const Chain &s) {
       // The list must hold something for this row: with nothing to compare x against, a NULL
       // compare function would not be called.
       return Format(
           "QV_insert_sorted(%p, %p, NULL, NULL): the compare function is "
           "NULL and the list is not empty",
           s['a'], s['x']);
     },
     Without::kCrashes, nullptr},

    // ---- Moving ----
    {"DetachAgainAfterTheListChanged", "abc x",
     [](const Chain &s) {
       // b was dropped (its links still name a and c), then x went in
       // after a; b is then detached as if it were still on the list.
       s.At('a')->link.QV_next = s['x'];
       s.At('x')->link.QV_prev = s['a'];
       s.At('x')->link.QV_next = s['c'];
       s.At('c')->link.QV_prev = s['x'];
       // b's stale links lead to a and c, but a's QV_next is now x. Cutting b out would write to
       // both neighbours as if b still stood between them.
       QV_detach(s['b']);
     },
     [](const Chain &s) {
       // Both sides of b disagree with it by now; the line expected is the one for the QV_prev
       // side, where a has QV_next x.
       return Format("QV_detach(%p): ", s['b']) +
              Broken(s, 'b', "QV_prev", 'a', "QV_next",
                     Format("%p", s['x']).c_str());
     },
     Without::kReturns,
     // a and c are joined over x, which is lost from the list.
     [](const Chain &s) {
       return s.At('a')->link.QV_next == s['c'] &&
              s.At('c')->link.QV_prev == s['a'];
     }},
    {"SpliceOperandInsideTheRun", "abcd",
     [](const Chain &s) { QV_splice(s['b'], s['a'], s['c']); },
     [](const Chain &s) {
       return Format(
           "QV_splice(%p, %p, %p): the operand is on the run it would move: "
           "move the run in after an element outside it",
           s['b'], s['a'], s['c']);
     },
     Without::kReturns,
     // c is left linked to itself both ways: every later walk hangs.
     [](const Chain &s) {
       // The run goes in after b, whose successor is c, the run's own last element. Joining the
       // run's end to that successor therefore joins c to itself.
       return s.At('c')->link.QV_next == s['c'] &&
              s.At('c')->link.QV_prev == s['c'];
     }},
    {"SpliceLastBeforeFirst", "abcd",
     [](const Chain &s) { QV_splice(s['a'], s['c'], s['b']); },
     [](const Chain &s) {
       return Format(
           "QV_splice(%p, %p, %p): the last element is not on the way along "
           "QV_next from the first: they are on two lists, or the last comes "
           "first",
           s['a'], s['c'], s['b']);
     },
     Without::kReturns,
     // b is left linked to itself both ways.
     [](const Chain &s) {
       // The same effect by another way: a's successor is b, the element passed as the run's last,
       // so b is joined to itself.
       return s.At('b')->link.QV_next == s['b'] &&
              s.At('b')->link.QV_prev == s['b'];
     }},
    {"SpliceOperandBrokenLink", "abc de",
     [](const Chain &s) {
       s.At('e')->link.QV_prev = s['a'];  // e no longer points back at d
       // The run is b alone and its own links are sound; only the place it is to go, between d and
       // e, is broken.
       QV_splice(s['d'], s['b'], s['b']);
     },
     [](const Chain &s) {
       return Format("QV_splice(%p, %p, %p): ", s['d'], s['b'], s['b']) +
              Broken(s, 'd', "QV_next", 'e', "QV_prev",
                     Format("%p", s['a']).c_str());
     },
     Without::kReturns,
     // b is linked in before e, whose QV_prev a then loses: d is skipped.
     [](const Chain &s) { return s.At('e')->link.QV_prev == s['b']; }},
    {"SpliceRunOnARing", "abc x",
     [](const Chain &s) {
       Ring(s);
       // x is on a list of its own, so a walk from a along QV_next goes a, b, c, a and never meets
       // the last element it looks for.
       QV_splice(nullptr, s['a'], s['x']);
     },
     [](const Chain &s) {
       return Format(
           "QV_splice(NULL, %p, %p): the QV_next links run in a cycle: %p "
           "leads back to %p",
           s['a'], s['x'], s['c'], s['a']);
     },
     // The ring is cut before a, and x, never reached, is left as it was.
     Without::kReturns,
     [](const Chain &s) { return s.At('c')->link.QV_next == nullptr; }},
    {"ReverseRing", "abc",
     [](const Chain &s) {
       Ring(s);
       QV_reverse(s['b']);
     },
     [](const Chain &s) {
       // From b the walk along QV_prev goes b, a, c, and c's QV_prev is b again: hence c leads
       // back to b, not to a.
       return Format(
           "QV_reverse(%p): the QV_prev links run in a cycle: %p leads back "
           "to %p",
           s['b'], s['c'], s['b']);
     },
     Without::kLoops, nullptr},

    // ---- Sorting ----
    {"SortCycle", "abc",
     [](const Chain &s) {
       CloseForward(s);
       QV_sort(s['a'], nullptr, ByKey);
     },
     [](const Chain &s) {
       // a's QV_prev is still NULL, so the head is found; the fault shows on the way forward, at
       // the step from c to a, which does not point back at c.
       return Format("QV_sort(%p, NULL, ...): ", s['a']) +
              Format(kCloseForward, s['c'], s['a']);
     },
     Without::kLoops, nullptr},
    {"SortNullCompare", "ab",
     [](const Chain &s) { QV_sort(s['a'], nullptr, nullptr); },
     [](const Chain &s) {
       // Two elements are the fewest that need comparing, so "ab" is the shortest list that breaks
       // this rule.
       return Format(
           "QV_sort(%p, NULL, NULL): the compare function is NULL and the "
           "list has two elements or more",
           s['a']);
     },
     Without::kCrashes, nullptr},
    {"MergeOneListWithItself", "abc",
     [](const Chain &s) { QV_merge(s['a'], s['c'], nullptr, ByKey); },
     [](const Chain &s) {
       // The third pointer is the head that both handles lead back to: a is the head itself, and c
       // reaches it through b.
       return Format(
           "QV_merge(%p, %p, NULL, ...): both handles are on one list, whose "
           "head is %p: merge two distinct lists",
           s['a'], s['c'], s['a']);
     },
     Without::kReturns, [](const Chain &s) { return QV_check(s['b']) != 0; }},

    // ---- Reading and releasing ----
    {"LengthRing", "abc",
     [](const Chain &s) {
       Ring(s);
       kept = QV_length(s['a']);
     },
     [](const Chain &s) {
       // From a the walk along QV_prev goes a, c, b, so it is b that leads back to the start.
       return Format(
           "QV_length(%p): the QV_prev links run in a cycle: %p leads back "
           "to %p",
           s['a'], s['b'], s['a']);
     },
     Without::kLoops, nullptr},
    {"LengthSelfLink", "a",
     [](const Chain &s) {
       s.At('a')->link.QV_next = s['a'];
       s.At('a')->link.QV_prev = s['a'];
       kept = QV_length(s['a']);
     },
     [](const Chain &s) {
       // A ring of one has its own wording. a is printed twice, first as the handle and then as
       // the element the walk meets.
       return Format(
           "QV_length(%p): the walk along QV_prev meets %p, which is linked "
           "to itself",
           s['a'], s['a']);
     },
     Without::kLoops, nullptr},
    {"ContainsCycle", "abc x",
     [](const Chain &s) {
       CloseForward(s);
       // x is on no part of this list, so the search cannot end early by finding it; with the
       // checks out it goes round for good.
       kept = static_cast<size_t>(QV_contains(s['b'], s['x']));
     },
     [](const Chain &s) {
       return Format("QV_contains(%p, %p): ", s['b'], s['x']) +
              Format(kCloseForward, s['c'], s['a']);
     },
     Without::kLoops, nullptr},
    {"EraseIfNullPredicate", "ab",
     [](const Chain &s) { QV_erase_if(s['a'], nullptr, nullptr); },
     [](const Chain &s) {
       return Format(
           "QV_erase_if(%p, NULL, NULL): the predicate is NULL and the list "
           "is not empty",
           s['a']);
     },
     Without::kCrashes, nullptr},
    {"EraseIfFullNullDispose", "a",
     [](const Chain &s) { QV_erase_if_full(s['a'], nullptr, Always, nullptr); },
     [](const Chain &s) {
       // The call passes four arguments but the line shows three: Always does not appear in it.
       // The QV_unique_full row leaves out ByKey in the same way.
       return Format(
           "QV_erase_if_full(%p, NULL, NULL): the dispose function is NULL "
           "and the list is not empty",
           s['a']);
     },
     Without::kCrashes, nullptr},
    {"UniqueNullCompare", "ab",
     [](const Chain &s) { QV_unique(s['b'], nullptr, nullptr); },
     [](const Chain &s) {
       return Format(
           "QV_unique(%p, NULL, NULL): the compare function is NULL and the "
           "list has two elements or more",
           s['b']);
     },
     Without::kCrashes, nullptr},
    {"UniqueFullNullDispose", "ab",
     [](const Chain &s) { QV_unique_full(s['a'], nullptr, ByKey, nullptr); },
     [](const Chain &s) {
       // The crash without the checks needs a repeat to dispose of: the two elements compare equal
       // under ByKey, so b is one.
       return Format(
           "QV_unique_full(%p, NULL, NULL): the dispose function is NULL and "
           "the list has two elements or more",
           s['a']);
     },
     Without::kCrashes, nullptr},
    {"FreeFullCycle", "abc",
     [](const Chain &s) {
       CloseForward(s);
       // The handle is b, but the whole list is to be released, from a on; after c the cycle leads
       // to a again.
       QV_free_full(s['b'], nullptr, Release);
     },
     [](const Chain &s) {
       return Format("QV_free_full(%p, NULL, ...): ", s['b']) +
              Format(kCloseForward, s['c'], s['a']);
     },
     Without::kCrashes, nullptr},  // a released twice
    {"FreeFullNullDispose", "a",
     [](const Chain &s) { QV_free_full(s['a'], nullptr, nullptr); },
     [](const Chain &s) {
       return Format(
           "QV_free_full(%p, NULL, NULL): the dispose function is NULL and "
           "the list is not empty",
           s['a']);
     },
     Without::kCrashes, nullptr},

    // ---- Loops ----
    {"ForeachCycle", "abc",
     [](const Chain &s) {
       CloseForward(s);
       Element *e = nullptr;
       QV_FOREACH(e, s.At('b')) { visited += e->name; }
     },
     [](const Chain &s) {
       // The damage is the same as in SortCycle, but the loop reports it as a cycle, not as a link
       // that fails to point back.
       return Format(
           "QV_FOREACH(e, %p): the QV_next links run in a cycle: %p leads "
           "back to %p",
           s['b'], s['c'], s['a']);
     },
     Without::kLoops, nullptr},
    {"ForeachRing", "abc",
     [](const Chain &s) {
       Ring(s);
       Element *e = nullptr;
       QV_FOREACH(e, s.At('a')) { visited += e->name; }
     },
     [](const Chain &s) {
       return Format(
           "QV_FOREACH(e, %p): the QV_prev links run in a cycle: %p leads "
           "back to %p",
           s['a'], s['b'], s['a']);
     },
     Without::kLoops, nullptr},
    {"ForeachReverseCycle", "abc",
     [](const Chain &s) {
       // The mirror image of CloseForward: the cycle runs along QV_prev only, and c's QV_next
       // stays NULL, so the last element can still be found from a.
       s.At('a')->link.QV_prev = s['c'];
       Element *e = nullptr;
       QV_FOREACH_REVERSE(e, s.At('a')) { visited += e->name; }
     },
     [](const Chain &s) {
       // The loop goes c, b, a and then c again. a is printed twice, as the handle and as the
       // element that leads back.
       return Format(
           "QV_FOREACH_REVERSE(e, %p): the QV_prev links run in a cycle: %p "
           "leads back to %p",
           s['a'], s['a'], s['c']);
     },
     Without::kLoops, nullptr},
    {"ForeachBodyMakesARing", "abc",
     [](const Chain &s) {
       Element *e = nullptr;
       QV_FOREACH(e, s.At('a')) {
         // The list is sound when the loop starts and is closed only in the body for its last
         // element, so a check made once at the start would miss it.
         if (e->name == 'c') Ring(s);
       }
     },
     [](const Chain &s) {
       return Format(
           "QV_FOREACH(e, %p): the QV_next links run in a cycle: %p leads "
           "back to %p",
           s['a'], s['c'], s['a']);
     },
     Without::kLoops, nullptr},
    {"ForeachBodyErasesItsElement", "abc",
     [](const Chain &s) {
       Element *e = nullptr;
       QV_FOREACH(e, s.At('a')) {
         if (e->name == 'b') QV_drop(e);
       }
     },
     [](const Chain &s) {
       // Dropping b made a the QV_prev of c but left b's own QV_next at c. The step from b to c
       // finds the mismatch, and the last pointer names b as the element taken out.
       return Format(
           "QV_FOREACH(e, %p): the loop goes on from %p to its QV_next %p, "
           "whose QV_prev is %p, not it: the body took %p out (the _SAFE "
           "forms allow that), or a link is broken",
           s['a'], s['b'], s['c'], s['a'], s['b']);
     },
     // Dropped, b still leads on to c; erased, it would be read released.
     Without::kUnseen, nullptr},
    {"ForeachSafeBodyTakesNext", "abc",
     [](const Chain &s) {
       Element *e = nullptr;
       Element *next = nullptr;
       QV_FOREACH_SAFE(e, next, s.At('a')) {
         visited += e->name;
         // next was read before the body, so the loop still goes to b after this drop, and from
         // b's old link on to c.
         if (e->name == 'a') QV_drop(next);
       }
       // Reached only if the loop ran to its end. The row's damage function returns true whatever
       // the lists look like, so the exit status carries the result: 3 for the order abc, 4 for
       // another.
       std::_Exit(visited == "abc" ? 3 : 4);
     },
     [](const Chain &s) {
       return Format(
           "QV_FOREACH_SAFE(e, next, %p): the loop goes on to %p, read as "
           "the QV_next of %p before the body, but its QV_prev %p has "
           "QV_next %p, not it: the body took it out, or a link is broken",
           s['a'], s['b'], s['a'], s['a'], s['c']);
     },
     // b, off the list, is visited all the same.
     Without::kReturns, [](const Chain &) { return true; }},
    {"ForeachReverseSafeBodyTakesPrevious", "abc",
     [](const Chain &s) {
       Element *e = nullptr;
       Element *previous = nullptr;
       QV_FOREACH_REVERSE_SAFE(e, previous, s.At('a')) {
         visited += e->name;
         if (e->name == 'c') QV_drop(previous);
       }
       std::_Exit(visited == "cba" ? 3 : 4);
     },
     [](const Chain &s) {
       // Dropping b set c's QV_prev to a, while b's QV_next still names c. So the element read
       // ahead is b, and its neighbour c no longer points back at it.
       return Format(
           "QV_FOREACH_REVERSE_SAFE(e, previous, %p): the loop goes on to "
           "%p, read as the QV_prev of %p before the body, but its QV_next "
           "%p has QV_prev %p, not it: the body took it out, or a link is "
           "broken",
           s['a'], s['b'], s['c'], s['c'], s['a']);
     },
     Without::kReturns, [](const Chain &) { return true; }},

    // ---- The C++ view's own iterators ----
    {"RangeForCycle", "abc",
     [](const Chain &s) {
       CloseForward(s);
       for (Element &e : qv::elements(s.At('a'))) visited += e.name;
     },
     [](const Chain &s) {
       // Unlike the lines for the QV_FOREACH loops, this one names no handle, only the two ends of
       // the link that closes the cycle.
       return Format(
           "qv::elements(): the QV_next links run in a cycle: %p leads back "
           "to %p",
           s['c'], s['a']);
     },
     Without::kLoops, nullptr},
    {"RangeForReverseBodyTakesNext", "abc",
     [](const Chain &s) {
       for (Element &e : qv::reverse_elements(s.At('c'))) {
         visited += e.name;
         // At c the view has already read b as its next step, as the _SAFE loops do, so taking out
         // b, not c, is what breaks the loop.
         if (e.name == 'c') QV_drop(s['b']);
       }
       std::_Exit(visited == "cba" ? 3 : 4);
     },
     [](const Chain &s) {
       return Format(
           "qv::reverse_elements(): the loop goes on to %p, read as the "
           "QV_prev of %p before the body, but its QV_next %p has QV_prev "
           "%p, not it: the body took it out, or a link is broken",
           s['b'], s['c'], s['c'], s['a']);
     },
     Without::kReturns, [](const Chain &) { return true; }},
};

class InlineViolationTest : public ::testing::TestWithParam<Violation> {};

// Runs once for each row. The checks are compiled into the header's inline code, so one binary can
// show only one of the two behaviours, and covering both takes two builds.
TEST_P(InlineViolationTest, ChecksAbortOrDefaultShowsDamage) {
#if defined(QV_CHECKED)
  ExpectViolation(GetParam(), true);
#else
  ExpectViolation(GetParam(), false);
#endif
}

// A row added to kViolations becomes a test with no change here. googletest needs the generated
// names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, InlineViolationTest,
                         ::testing::ValuesIn(kViolations), ParamName());

}  // namespace
}  // namespace qv_test
