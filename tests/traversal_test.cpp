// SPDX-License-Identifier: MIT
// QV_iterate: visit order from any handle, the stop rule, and what a visit
// function may change in the list it is walking.
#include <QV.h>

#include <climits>
#include <stdexcept>

#include "support/chain.hpp"
#include "support/param_name.hpp"
#include "support/recording_free.hpp"

namespace qv_test {
namespace {

// What the visit function does to the list when it visits `at`.
enum class Act {
  kNothing,
  kDropVisited,
  kEraseVisited,
  kInsertXAfterVisited,
  kInsertXAfterNext,
  kAppendX,
};

struct IterateCase {
  const char *name;
  const char *before;  // 'x', when present, is the element that acts link in
  char operand;        // '\0' is the empty list
  int32_t result;      // returned for every element but `stop_at`
  // No element is named 0, so a row with 0 here never stops early; act_at works the same way.
  char stop_at;        // returns -1 here
  Act act;
  char act_at;  // '*' acts on every element
  const char *visited;
  const char *released;
  const char *after;  // nullptr: not compared
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// IterateCase; failures then print the row's name instead of raw bytes.
void PrintTo(const IterateCase &c, std::ostream *os) { *os << c.name; }

// Only -1 stops a walk: -2, 1 and INT32_MIN all go on to 'c'. The separate x in some rows is a
// spare element for the act to link in.
const IterateCase kIterateCases[] = {
    {"Null", "abc", '\0', 0, 0, Act::kNothing, 0, "", "", "abc"},
    {"FromHead", "abc", 'a', 0, 0, Act::kNothing, 0, "abc", "", "abc"},
    {"FromMiddle", "abc", 'b', 0, 0, Act::kNothing, 0, "abc", "", "abc"},
    {"FromTail", "abc", 'c', 0, 0, Act::kNothing, 0, "abc", "", "abc"},
    {"StopAtFirst", "abc", 'c', 0, 'a', Act::kNothing, 0, "a", "", "abc"},
    {"StopInMiddle", "abc", 'a', 0, 'b', Act::kNothing, 0, "ab", "", "abc"},
    {"MinusTwoGoesOn", "abc", 'a', -2, 0, Act::kNothing, 0, "abc", "", "abc"},
    {"OneGoesOn", "abc", 'a', 1, 0, Act::kNothing, 0, "abc", "", "abc"},
    {"MinimumGoesOn", "abc", 'a', INT32_MIN, 0, Act::kNothing, 0, "abc", "",
     "abc"},
    {"DropEach", "abc", 'b', 0, 0, Act::kDropVisited, '*', "abc", "", nullptr},
    {"DropMiddle", "abc", 'a', 0, 0, Act::kDropVisited, 'b', "abc", "", "ac"},
    {"EraseEach", "abc", 'c', 0, 0, Act::kEraseVisited, '*', "abc", "abc", ""},
    {"EraseHead", "abc", 'c', 0, 0, Act::kEraseVisited, 'a', "abc", "a", "bc"},
    {"EraseThenStop", "abc", 'a', 0, 'b', Act::kEraseVisited, 'b', "ab", "b",
     "ac"},
    {"InsertedAfterVisitedIsSkipped", "abc x", 'a', 0, 0,
     Act::kInsertXAfterVisited, 'a', "abc", "", "axbc"},
    {"InsertedFurtherAheadIsVisited", "abc x", 'a', 0, 0,
     Act::kInsertXAfterNext, 'a', "abxc", "", "abxc"},
    {"AppendedAtTailIsSkipped", "abc x", 'a', 0, 0, Act::kAppendX, 'c', "abc",
     "", "abcx"},
    {"AppendedBeforeTailIsVisited", "abc x", 'a', 0, 0, Act::kAppendX, 'b',
     "abcx", "", "abcx"},
};

struct Visitor {
  const IterateCase *script;
  const Chain *chain;
  std::string visited;
};

int32_t Visit(void *element, void *user_pointer) {
  auto *visitor = static_cast<Visitor *>(user_pointer);
  const IterateCase &c = *visitor->script;
  const Chain &chain = *visitor->chain;
  // Copied before the act, because erasing releases the element while the return below still needs
  // its name.
  const char name = static_cast<Element *>(element)->name;
  visitor->visited += name;

  if (c.act_at == '*' || c.act_at == name) {
    switch (c.act) {
      case Act::kNothing:
        break;
      case Act::kDropVisited:
        QV_drop(element);
        break;
      case Act::kEraseVisited:
        QV_erase(element);
        break;
      case Act::kInsertXAfterVisited:
        // The walk has already read the right neighbour when the visit starts: x lands between a
        // and b, yet b comes next and x is missed.
        QV_insert_right(element, chain['x']);
        break;
      case Act::kInsertXAfterNext:
        // Needs a right neighbour. At a that is b, giving a b x c; b's own neighbour is read only
        // when b's turn comes, so x is visited.
        QV_insert_right(static_cast<Element *>(element)->link.QV_next,
                        chain['x']);
        break;
      case Act::kAppendX:
        // x goes to the tail whichever element is the handle. Acting at c is too late, since c had
        // no right neighbour when its visit began; acting at b is in time.
        QV_append(element, chain['x']);
        break;
    }
  }
  // Decided after the act, so one visit can both erase and stop: EraseThenStop visits a and b,
  // releases b and leaves a c.
  return name == c.stop_at ? -1 : c.result;
}

class IterateTest : public ::testing::TestWithParam<IterateCase> {};

TEST_P(IterateTest, VisitsInOrderUnderTheVisitRules) {
  const IterateCase &c = GetParam();
  Chain chain(c.before);
  const auto before = chain.Snapshot();
  Visitor visitor{&c, &chain, ""};

  // Created after the chain and snapshot are built and stopped right after the call, so the
  // recording covers the walk alone.
  FreeRecorder recorder;
  QV_iterate(chain[c.operand], &visitor, Visit);
  const std::string released = chain.Release(recorder.Stop());

  EXPECT_EQ(c.visited, visitor.visited);
  EXPECT_EQ(c.released, released);
  if (c.after != nullptr) {
    EXPECT_TRUE(chain.Matches(before, c.after));
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, IterateTest,
                         ::testing::ValuesIn(kIterateCases), ParamName());

struct PointerSeen {
  void *expected;
  int calls = 0;
  int mismatches = 0;
};

TEST(IterateTest, HandsTheSameUserPointerToEveryCall) {
  Chain chain("abc");
  PointerSeen seen{nullptr};
  seen.expected = &seen;
  QV_iterate(chain['c'], &seen, [](void *, void *user_pointer) -> int32_t {
    auto *s = static_cast<PointerSeen *>(user_pointer);
    ++s->calls;
    // The struct holds its own address, so even a pointer to a copy of it would count as a
    // mismatch.
    if (user_pointer != s->expected) ++s->mismatches;
    return 0;
  });
  EXPECT_EQ(3, seen.calls);
  EXPECT_EQ(0, seen.mismatches);
}

TEST(IterateTest, AcceptsNullUserPointer) {
  Chain chain("ab");
  // The callback captures nothing and gets no user data to write to, so the count lives in a
  // static; the reset keeps repeated runs in one process independent.
  static int calls;
  calls = 0;
  QV_iterate(chain['a'], nullptr, [](void *, void *user_pointer) -> int32_t {
    // A non-null pointer adds 100, so the sum is 2 only for two calls that both got null.
    calls += user_pointer == nullptr ? 1 : 100;
    return 0;
  });
  EXPECT_EQ(2, calls);
}

// The library holds no state, so an exception from a visit function can
// unwind straight through QV_iterate and leave the list as it was.
TEST(IterateTest, PassesExceptionsToTheCaller) {
  Chain chain("abc");
  const auto before = chain.Snapshot();
  std::string visited;
  auto throw_at_b = [](void *element, void *user_pointer) -> int32_t {
    const char name = static_cast<Element *>(element)->name;
    *static_cast<std::string *>(user_pointer) += name;
    // The name is added first, so visited ends as ab: b was reached and c was not.
    if (name == 'b') throw std::runtime_error("from the visit function");
    return 0;
  };

  EXPECT_THROW(QV_iterate(chain['a'], &visited, throw_at_b),
               std::runtime_error);
  EXPECT_EQ("ab", visited);
  EXPECT_TRUE(chain.Matches(before, "abc"));

  // Cleared so the second walk, over the same chain, must spell the whole list by itself.
  visited.clear();
  QV_iterate(chain['a'], &visited, [](void *element, void *p) -> int32_t {
    *static_cast<std::string *>(p) += static_cast<Element *>(element)->name;
    return 0;
  });
  EXPECT_EQ("abc", visited);
}

}  // namespace
}  // namespace qv_test
