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
#include <unistd.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/chain.hpp"
#include "support/param_name.hpp"

namespace qv_test {
namespace {

std::string Format(const char *format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return line;
}

// What the default flavour does with the row.
enum class Without { kLoops, kCrashes, kReturns };

struct Violation {
  const char *name;
  const char *shape;
  void (*act)(const Chain &);             // the bad call, after setup
  std::string (*message)(const Chain &);  // the checked flavour's line
  Without without;                        // the default flavour's fate
  bool (*damage)(const Chain &);          // kReturns: what it left
};

void PrintTo(const Violation &v, std::ostream *os) { *os << v.name; }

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
           "QV_append(%p, %p): the appendee's QV_prev is %p, not NULL: it is "
           "neither alone nor the head of a list",
           s['a'], s['q'], s['p']);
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
           "QV_append(%p, %p): the appendee's QV_prev is %p, not NULL: it is "
           "neither alone nor the head of a list",
           s['b'], s['q'], s['p']);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('p')->link.QV_next == s['q']; }},

    {"PrependHeadOfAnotherList", "ab pq",
     [](const Chain &s) { QV_prepend(s['a'], s['p']); },
     [](const Chain &s) {
       return Format(
           "QV_prepend(%p, %p): the prependee's QV_next is %p, not NULL: it "
           "is neither alone nor the tail of a list",
           s['a'], s['p'], s['q']);
     },
     Without::kReturns,
     [](const Chain &s) { return s.At('q')->link.QV_prev == s['p']; }},

    {"PrependOntoNullTailOfAnotherList", "pqr",
     [](const Chain &s) { QV_prepend(nullptr, s['r']); },
     [](const Chain &s) {
       return Format(
           "QV_prepend(NULL, %p): the prependee's QV_prev is %p, not NULL: "
           "onto an empty list it must be alone",
           s['r'], s['q']);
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

    {"CycleOfQvPrevLinks", "abc",
     [](const Chain &s) {
       s.At('a')->link.QV_prev = s['c'];
       QV_get_first(s['b']);
     },
     [](const Chain &s) {
       return Format(
           "QV_get_first(%p): the QV_prev links run in a cycle: %p leads back "
           "to %p",
           s['b'], s['c'], s['b']);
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
           "of %p before its visit, but its QV_prev %p has QV_next %p, not "
           "it: it was taken out during the visit, or a link is broken",
           s['a'], s['b'], s['a'], s['a'], s['c']);
     },
     Without::kReturns,
     // The walk went on through b after it was dropped, and dropped c.
     [](const Chain &s) { return s.At('a')->link.QV_next == nullptr; }},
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

std::string Regex(const std::string &literal) {
  std::string out = "^libqv: ";
  for (char ch : literal) {
    if (std::strchr("\\^$.|?*+()[]{}", ch) != nullptr) out += '\\';
    out += ch;
  }
  return out + "\n$";
}

class ViolationTest : public ::testing::TestWithParam<Violation> {};

TEST_P(ViolationTest, ChecksAbortOrDefaultShowsDamage) {
  const Violation &v = GetParam();
  // Each row runs on the child's copy, so the parent's are all still here
  // for the chain to free.
  Chain scene(v.shape);
  if (Checked()) {
    EXPECT_EXIT(v.act(scene), ::testing::KilledBySignal(SIGABRT),
                Regex(v.message(scene)));
    return;
  }
  switch (v.without) {
    case Without::kLoops:
      EXPECT_EXIT(
          {
            alarm(1);
            v.act(scene);
            std::_Exit(0);
          },
          ::testing::KilledBySignal(SIGALRM), "");
      break;
    case Without::kCrashes:
      EXPECT_EXIT(
          {
            alarm(5);
            v.act(scene);
            std::_Exit(0);
          },
          // A signal, or under a sanitizer the report's exit status.
          [](int status) {
            const bool crashed =
                WIFSIGNALED(status) && WTERMSIG(status) != SIGALRM;
            const bool reported = WIFEXITED(status) && WEXITSTATUS(status) != 0;
            return crashed || reported;
          },
          "");
      break;
    case Without::kReturns:
      EXPECT_EXIT(
          {
            v.act(scene);
            std::_Exit(v.damage(scene) ? 3 : 4);
          },
          ::testing::ExitedWithCode(3), "");
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ViolationTest, ::testing::ValuesIn(kViolations),
                         ParamName());

}  // namespace
}  // namespace qv_test
