// SPDX-License-Identifier: MIT
// QV.hpp, the typed C++ view: typed operations, views with removal during
// range-for, for_each with its stop rule and exceptions, and the helpers.
// Built twice, as C++17 and as C++20.
#include <QV.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#if __cplusplus >= 202002L
#include <algorithm>
#include <ranges>
#endif

#include "support/chain.hpp"
#include "support/param_name.hpp"
#include "support/recording_free.hpp"

namespace qv_test {
namespace {

// The chain fixture's Element is an aggregate that begins with its link.
static_assert(qv::is_element_v<Element>);

// The names a view hands out, in its order (head first, or tail first).
template <typename View>
std::string Names(View v) {
  std::string names;
  for (Element &e : v) names += e.name;
  return names;
}

// ---- Typed operations ----

TEST(ViewTest, TypedOperationsAreTheCOperations) {
  Chain chain("abc x y");
  const auto before = chain.Snapshot();
  Element *b = chain.At('b');
  EXPECT_EQ(chain.At('a'), qv::first(b));
  EXPECT_EQ(chain.At('c'), qv::last(b));
  EXPECT_EQ(nullptr, qv::first<Element>(nullptr));
  EXPECT_EQ(chain.At('c'), qv::next(b));
  EXPECT_EQ(chain.At('a'), qv::prev(b));
  EXPECT_EQ(nullptr, qv::next(chain.At('c')));
  EXPECT_EQ(nullptr, qv::prev(chain.At('a')));
  const Element *const_b = b;
  EXPECT_EQ(chain.At('c'), qv::next(const_b));

  qv::append(b, chain.At('x'));
  qv::prepend(b, chain.At('y'));
  EXPECT_TRUE(chain.Matches(before, "yabcx"));
  EXPECT_TRUE(qv::drop(b));
  b->link = QV_operand{nullptr, nullptr};
  qv::insert_left(chain.At('a'), b);
  EXPECT_TRUE(chain.Matches(before, "ybacx"));
  EXPECT_TRUE(qv::drop(b));
  b->link = QV_operand{nullptr, nullptr};
  qv::insert_right(chain.At('x'), b);
  EXPECT_TRUE(chain.Matches(before, "yacxb"));
}

struct StatusCase {
  const char *name;
  const char *shape;
  char target;  // '\0' is nullptr
  bool had_neighbours;
};

void PrintTo(const StatusCase &c, std::ostream *os) { *os << c.name; }

const StatusCase kStatusCases[] = {
    {"Null", "a", '\0', false},
    {"Lone", "a", 'a', false},
    {"Head", "ab", 'a', true},
    {"Tail", "ab", 'b', true},
};

class StatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusTest, DropAndEraseSayWhetherThereWereNeighbours) {
  const StatusCase &c = GetParam();
  {
    Chain chain(c.shape);
    EXPECT_EQ(c.had_neighbours, qv::drop(chain.At(c.target)));
  }
  Chain chain(c.shape);
  FreeRecorder recorder;
  const bool had = qv::erase(chain.At(c.target));
  chain.Release(recorder.Stop());
  EXPECT_EQ(c.had_neighbours, had);
}

INSTANTIATE_TEST_SUITE_P(Shapes, StatusTest, ::testing::ValuesIn(kStatusCases),
                         ParamName());

// ---- Views ----

TEST(ViewTest, WalksHeadToTailFromAnyHandleAndBack) {
  Chain chain("abcd");
  for (char handle : std::string("abcd")) {
    EXPECT_EQ("abcd", Names(qv::elements(chain.At(handle))));
    EXPECT_EQ("dcba", Names(qv::reverse_elements(chain.At(handle))));
  }
  EXPECT_EQ("", Names(qv::elements<Element>(nullptr)));
  EXPECT_TRUE(qv::elements<Element>(nullptr).empty());

  auto v = qv::elements(chain.At('b'));
  auto it = v.end();
  EXPECT_EQ('d', (--it)->name);  // from end() back to the tail
  EXPECT_EQ('c', (--it)->name);
  EXPECT_EQ('c', (it++)->name);
  EXPECT_EQ('d', it->name);
  EXPECT_EQ('d', (it--)->name);  // the value before the step, as it++
  EXPECT_EQ('c', it->name);
  ++it;
  EXPECT_EQ(v.end(), ++it);
}

TEST(ViewTest, RangeForMayEraseOrDropTheElementItIsGiven) {
  Chain chain("abcd");
  std::string seen;
  FreeRecorder recorder;
  for (Element &e : qv::elements(chain.At('c'))) {
    seen += e.name;
    if (e.name == 'b' || e.name == 'd') qv::erase(&e);
  }
  EXPECT_EQ("bd", chain.Release(recorder.Stop()));
  EXPECT_EQ("abcd", seen);
  EXPECT_EQ("ac", Names(qv::elements(chain.At('a'))));

  seen.clear();
  for (Element &e : qv::reverse_elements(chain.At('a'))) {
    seen += e.name;
    qv::drop(&e);  // not [[nodiscard]], as QV_drop is not
  }
  EXPECT_EQ("ca", seen);
}

TEST(ViewTest, ElementLinkedAfterTheCurrentOneIsNotVisited) {
  Chain chain("abc x");
  std::string seen;
  for (Element &e : qv::elements(chain.At('a'))) {
    seen += e.name;
    if (e.name == 'a') qv::insert_right(&e, chain.At('x'));
  }
  EXPECT_EQ("abc", seen);  // as QV_iterate: the successor was read first
  EXPECT_EQ("axbc", Names(qv::elements(chain.At('a'))));
}

#if __cplusplus >= 202002L
static_assert(qv::element<Element>);

// What QV.hpp says the views are, claim by claim, for both directions
// and for mutable and const elements.
template <typename View>
constexpr bool RangeKindAsDocumented() {
  static_assert(std::ranges::view<View>);
  static_assert(std::ranges::borrowed_range<View>);
  static_assert(std::ranges::common_range<View>);
  static_assert(std::ranges::bidirectional_range<View>);
  static_assert(!std::ranges::random_access_range<View>);
  static_assert(!std::ranges::sized_range<View>);
  static_assert(std::bidirectional_iterator<std::ranges::iterator_t<View>>);
  return true;
}
static_assert(RangeKindAsDocumented<qv::view<Element>>());
static_assert(RangeKindAsDocumented<qv::reverse_view<Element>>());
static_assert(RangeKindAsDocumented<qv::view<const Element>>());
static_assert(RangeKindAsDocumented<qv::reverse_view<const Element>>());

TEST(ViewTest, WorksWithStandardRangeAlgorithms) {
  Chain chain("abcde");
  auto v = qv::elements(chain.At('c'));
  EXPECT_EQ(5, std::ranges::distance(v));
  auto d =
      std::ranges::find_if(v, [](const Element &e) { return e.name == 'd'; });
  ASSERT_NE(v.end(), d);
  EXPECT_EQ('d', d->name);
  EXPECT_EQ(2, std::ranges::count_if(
                   v, [](const Element &e) { return e.name > 'c'; }));
  std::string backwards;
  for (auto it = v.end(); it != v.begin();) backwards += (--it)->name;
  EXPECT_EQ("edcba", backwards);
}
#endif

// ---- for_each ----

TEST(ForEachTest, VisitsAllWithVoidAndStopsOnVisitStop) {
  Chain chain("abcd");
  std::string seen;
  qv::for_each(chain.At('d'), [&](Element &e) { seen += e.name; });
  EXPECT_EQ("abcd", seen);

  seen.clear();
  qv::for_each(chain.At('a'), [&](Element &e) {
    seen += e.name;
    return e.name == 'b' ? qv::visit::stop : qv::visit::go_on;
  });
  EXPECT_EQ("ab", seen);

  seen.clear();
  qv::for_each<Element>(nullptr, [&](Element &e) { seen += e.name; });
  EXPECT_EQ("", seen);
}

TEST(ForEachTest, MayEraseTheVisitedElement) {
  Chain chain("abc");
  std::string seen;
  FreeRecorder recorder;
  qv::for_each(chain.At('b'), [&](Element &e) {
    seen += e.name;
    qv::erase(&e);
  });
  EXPECT_EQ("abc", chain.Release(recorder.Stop()));
  EXPECT_EQ("abc", seen);
}

TEST(ForEachTest, PassesExceptionsToTheCaller) {
  Chain chain("abc");
  const auto before = chain.Snapshot();
  std::string seen;
  EXPECT_THROW(qv::for_each(chain.At('a'),
                            [&](Element &e) {
                              seen += e.name;
                              if (e.name == 'b') throw std::runtime_error("b");
                            }),
               std::runtime_error);
  EXPECT_EQ("ab", seen);
  EXPECT_TRUE(chain.Matches(before, "abc"));
}

// ---- Helpers ----

struct MembershipCase {
  const char *name;
  const char *shape;
  char handle;  // '\0' is nullptr
  size_t length;
  const char *members;  // elements that contains() must find
};

void PrintTo(const MembershipCase &c, std::ostream *os) { *os << c.name; }

const MembershipCase kMembershipCases[] = {
    {"Null", "ab", '\0', 0, ""},
    {"Lone", "a b", 'a', 1, "a"},
    {"FromHead", "abc de", 'a', 3, "abc"},
    {"FromMiddle", "abc de", 'b', 3, "abc"},
    {"FromTail", "abc de", 'c', 3, "abc"},
    {"OtherList", "abc de", 'e', 2, "de"},
};

class MembershipTest : public ::testing::TestWithParam<MembershipCase> {};

TEST_P(MembershipTest, LengthAndContains) {
  const MembershipCase &c = GetParam();
  Chain chain(c.shape);
  Element *handle = chain.At(c.handle);
  EXPECT_EQ(c.length, qv::length(handle));
  for (char name : std::string("abcde")) {
    if (std::string(c.shape).find(name) == std::string::npos) continue;
    const bool member = std::string(c.members).find(name) != std::string::npos;
    EXPECT_EQ(member, qv::contains(handle, chain.At(name))) << name;
  }
  EXPECT_FALSE(qv::contains<Element>(handle, nullptr));
}

INSTANTIATE_TEST_SUITE_P(Shapes, MembershipTest,
                         ::testing::ValuesIn(kMembershipCases), ParamName());

// A view of const elements hands out const references to plain values.
using ConstIterator = qv::view<const Element>::iterator;
static_assert(
    std::is_same_v<Element, std::iterator_traits<ConstIterator>::value_type>);
static_assert(std::is_same_v<const Element &,
                             std::iterator_traits<ConstIterator>::reference>);

TEST(ViewTest, ReadOnlyHelpersTakeConstElements) {
  Chain chain("abc x");
  const Element *b = chain.At('b');
  static_assert(std::is_same_v<const Element *, decltype(qv::first(b))>);
  EXPECT_EQ(chain.At('a'), qv::first(b));
  EXPECT_EQ(chain.At('c'), qv::last(b));
  EXPECT_EQ(3u, qv::length(b));
  EXPECT_TRUE(qv::contains(b, chain.At('c')));
  EXPECT_FALSE(qv::contains(b, chain.At('x')));
  EXPECT_EQ(qv::defect::none, qv::check(b));
  std::string names;
  for (const Element &e : qv::elements(b)) names += e.name;
  for (const Element &e : qv::reverse_elements(b)) names += e.name;
  EXPECT_EQ("abccba", names);
}

// How a sound list "abcd" is corrupted before check() looks at it.
struct IntegrityCase {
  const char *name;
  char element;
  char next;  // new QV_next; '-' keeps it, '\0' is nullptr
  char prev;  // new QV_prev; '-' keeps it
  char handle;
  qv::defect want;
};

void PrintTo(const IntegrityCase &c, std::ostream *os) { *os << c.name; }

const IntegrityCase kIntegrityCases[] = {
    {"Sound", 'a', '-', '-', 'c', qv::defect::none},
    {"SoundFromHead", 'a', '-', '-', 'a', qv::defect::none},
    {"TailPointsToHead", 'd', 'a', '-', 'b', qv::defect::cycle},
    {"TailPointsToItself", 'd', 'd', '-', 'a', qv::defect::cycle},
    {"HeadPointsBackToTail", 'a', '-', 'd', 'c', qv::defect::cycle},
    {"PrevSkipsAnElement", 'c', '-', 'a', 'a', qv::defect::broken_links},
    {"NextSkipsAnElement", 'a', 'c', '-', 'd', qv::defect::broken_links},
    {"HeadHasStrayNext", 'a', '\0', '-', 'c', qv::defect::broken_links},
};

class IntegrityTest : public ::testing::TestWithParam<IntegrityCase> {};

TEST_P(IntegrityTest, FindsCyclesAndDisagreeingLinks) {
  const IntegrityCase &c = GetParam();
  Chain chain("abcd");
  Element *e = chain.At(c.element);
  if (c.next != '-') e->link.QV_next = chain[c.next];
  if (c.prev != '-') e->link.QV_prev = chain[c.prev];
  EXPECT_EQ(c.want, qv::check(chain.At(c.handle)));
}

INSTANTIATE_TEST_SUITE_P(Corruptions, IntegrityTest,
                         ::testing::ValuesIn(kIntegrityCases), ParamName());

}  // namespace
}  // namespace qv_test

// ---- The other ways to qualify: a base, or a declared member ----

struct Bare : QV_operand {};

// Not an aggregate: it has a constructor.
struct Task {
  explicit Task(int task_id) : id(task_id) {}
  QV_operand link{};
  int id;
};
QV_ELEMENT(Task, link);

namespace qv_test {
namespace {

static_assert(qv::is_element_v<Bare>);
static_assert(qv::is_element_v<Task>);
static_assert(!qv::is_element_v<const Element>);

TEST(ViewTest, DeclaredNonAggregateAndDerivedElements) {
  Task a(1), b(2), c(3);
  qv::append(&a, &b);
  qv::append(&b, &c);
  int sum = 0;
  for (Task &t : qv::elements(&c)) sum = sum * 10 + t.id;
  EXPECT_EQ(123, sum);

  Bare x{}, y{};
  qv::insert_right(&x, &y);
  EXPECT_EQ(2u, qv::length(&y));
  EXPECT_EQ(&x, qv::first(&y));
}

// ---- Elements whose destructor must run ----

// It owns memory: free() alone would leak its name, so erase() and
// free_all() reject it at compile time (view.rejects.free_runs_no_destructor)
// and the disposer forms end its life.
struct Named {
  QV_operand link;
  std::string name;
};
static_assert(!std::is_trivially_destructible_v<Named>);

TEST(ViewTest, DisposersEndEachElementOnceHeadToTail) {
  std::string disposed;
  auto dispose = [&disposed](Named *n) {
    disposed += n->name;
    delete n;
  };
  Named *a = new Named{{}, "a"};
  Named *b = new Named{{}, "b"};
  Named *c = new Named{{}, "c"};
  qv::append(a, b);
  qv::append(b, c);

  EXPECT_TRUE(qv::erase_and_dispose(b, dispose));  // a, b, c  ->  a, c
  EXPECT_EQ("b", disposed);
  EXPECT_EQ(c, qv::next(a));
  EXPECT_EQ(a, qv::prev(c));
  EXPECT_FALSE(qv::erase_and_dispose(static_cast<Named *>(nullptr), dispose));
  EXPECT_EQ("b", disposed);

  qv::free_all_and_dispose(c, dispose);  // from any handle, head first
  EXPECT_EQ("bac", disposed);
  qv::free_all_and_dispose(static_cast<Named *>(nullptr), dispose);
  EXPECT_EQ("bac", disposed);
}

}  // namespace
}  // namespace qv_test
