// SPDX-License-Identifier: MIT
// QV.hpp, the typed C++ view: typed operations, views with removal during
// range-for, for_each with its stop rule and exceptions, and the helpers.
// Built twice, as C++17 and as C++20.
#include <QV.hpp>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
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

// Derived from QV_operand, with data of its own: not standard-layout, and
// an element all the same.
struct Derived : QV_operand {
  int id;
};

struct Bare : QV_operand {};

// Not an aggregate: it has a constructor.
struct Task {
  explicit Task(int task_id) : id(task_id) {}
  QV_operand link{};
  int id;
};
QV_ELEMENT(Task, link);

// Its data private, the link too, and the declaration befriended.
class Job {
 public:
  explicit Job(int job_id) : id_(job_id) {}
  int id() const { return id_; }

 private:
  friend struct qv::element_declared<Job>;
  QV_operand link_{};
  int id_;
};
QV_ELEMENT(Job, link_);

// A base that holds data comes before the link: the base form still links
// it, through the base, but free() cannot release it.
struct Tag {
  long tag;
};
struct Tagged : Tag, QV_operand {
  int id;
};

namespace qv_test {
namespace {

// Each form, and each way to break one, as is_element_v sees it.
struct Empty {};
struct AfterEmpty : Empty, QV_operand {
  int id;
};
struct Private : private QV_operand {};
struct Protected : protected QV_operand {};
struct Virtual : virtual QV_operand {};
struct Left : QV_operand {};
struct Right : QV_operand {};
struct Twice : Left, Right {};
struct Polymorphic : QV_operand {
  virtual ~Polymorphic() = default;
};
struct Second {
  int id;
  QV_operand link;
};
struct DataInBoth : Element {
  int extra;
};

static_assert(qv::is_element_v<QV_operand>);
static_assert(qv::is_element_v<Derived>);
static_assert(qv::is_element_v<Bare>);
static_assert(qv::is_element_v<AfterEmpty>);
static_assert(qv::is_element_v<Tagged>);  // only the release checks the place
static_assert(qv::is_element_v<Task>);
static_assert(qv::is_element_v<Job>);
static_assert(!qv::is_element_v<const Element>);
static_assert(!qv::is_element_v<const Derived>);
static_assert(!qv::is_element_v<Private>);
static_assert(!qv::is_element_v<Protected>);
static_assert(!qv::is_element_v<Virtual>);
static_assert(!qv::is_element_v<Twice>);
static_assert(!qv::is_element_v<Polymorphic>);
static_assert(!qv::is_element_v<Second>);
static_assert(!qv::is_element_v<DataInBoth>);
static_assert(!std::is_standard_layout_v<Derived>);

// One scenario for every form: the same list built, read, sorted and
// released, with each form's own way to its id.
int IdOf(const Element &e) { return e.key; }
int IdOf(const Derived &e) { return e.id; }
int IdOf(const Task &e) { return e.id; }
int IdOf(const Job &e) { return e.id(); }

template <typename T>
T *Make(int id) {
  void *block = std::calloc(1, sizeof(T));
  if (block == nullptr) std::abort();
  if constexpr (std::is_aggregate_v<T>) {
    T *e = new (block) T{};
    if constexpr (std::is_same_v<T, Element>) {
      e->key = id;
    } else {
      e->id = id;
    }
    return e;
  } else {
    return new (block) T(id);
  }
}

template <typename T>
std::string Ids(T *handle) {
  std::string ids;
  for (const T &e : qv::elements(handle)) ids += std::to_string(IdOf(e));
  return ids;
}

template <typename T>
class FormTest : public ::testing::Test {};
using Forms = ::testing::Types<Element, Derived, Task, Job>;
TYPED_TEST_SUITE(FormTest, Forms);

TYPED_TEST(FormTest, LinksReadsSortsAndReleases) {
  using T = TypeParam;
  T *tail = nullptr;
  for (int id : {3, 1, 4, 1, 5}) {
    T *e = Make<T>(id);
    qv::append(tail, e);
    tail = e;
  }
  EXPECT_EQ("31415", Ids(tail));
  EXPECT_EQ(5u, qv::length(tail));
  EXPECT_EQ(qv::defect::none, qv::check(tail));
  std::string backwards;
  for (const T &e : qv::reverse_elements(tail))
    backwards += std::to_string(IdOf(e));
  EXPECT_EQ("51413", backwards);
  T *head =
      qv::sort(tail, [](const T &x, const T &y) { return IdOf(x) < IdOf(y); });
  EXPECT_EQ("11345", Ids(head));
  EXPECT_EQ(head, qv::unique(head, [](const T &x, const T &y) {
              return IdOf(x) == IdOf(y);
            }));
  EXPECT_EQ("1345", Ids(head));
  head = qv::erase_if(head, [](const T &e) { return IdOf(e) == 4; });
  EXPECT_EQ("135", Ids(head));
  T *second = qv::next(head);
  EXPECT_EQ(head, qv::prev(second));
  EXPECT_TRUE(qv::erase(second));
  int sum = 0;
  qv::for_each(head, [&sum](T &e) { sum += IdOf(e); });
  EXPECT_EQ(6, sum);
  qv::free_all(qv::last(head));
}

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

// ---- A base link away from the element's start ----

TEST(ViewTest, BaseLinkAwayFromTheStartLinksThroughTheBase) {
  Tagged a{}, b{}, c{};
  const QV_operand *link = &b;
  ASSERT_NE(static_cast<const void *>(link), static_cast<const void *>(&b))
      << "the ABI put the base first: this test shows nothing";
  a.id = 1;
  b.id = 2;
  c.id = 3;
  qv::append(&a, &b);
  qv::insert_right(&b, &c);
  EXPECT_EQ(&a, qv::first(&c));
  EXPECT_EQ(&c, qv::next(&b));
  EXPECT_EQ(&b, qv::prev(&c));
  EXPECT_EQ(qv::defect::none, qv::check(&a));
  Tagged *head = qv::sort(
      &b, [](const Tagged &x, const Tagged &y) { return x.id > y.id; });
  std::string ids;
  for (const Tagged &t : qv::elements(head)) ids += std::to_string(t.id);
  qv::for_each(head, [&ids](Tagged &t) { ids += std::to_string(t.id); });
  EXPECT_EQ("321321", ids);
  EXPECT_TRUE(qv::drop(&b));
  EXPECT_EQ(2u, qv::length(head));
}

// free() would get the link's address, not the block's: each releasing
// operation stops before it, and says why. Its disposer form, run on
// every element, must hand the disposer each element itself, as
// allocated, and not the address of its base.
struct ReleaseCase {
  const char *name;
  void (*release)(Tagged *handle);
  void (*dispose)(Tagged *handle, const std::function<void(Tagged *)> &d);
};

void PrintTo(const ReleaseCase &c, std::ostream *os) { *os << c.name; }

const ReleaseCase kReleaseCases[] = {
    {"Erase", [](Tagged *e) { qv::erase(e); },
     [](Tagged *e, const std::function<void(Tagged *)> &d) {
       Tagged *rest = qv::next(e);
       qv::erase_and_dispose(e, d);
       qv::erase_and_dispose(rest, d);
     }},
    {"FreeAll", [](Tagged *e) { qv::free_all(e); },
     [](Tagged *e, const std::function<void(Tagged *)> &d) {
       qv::free_all_and_dispose(e, d);
     }},
    {"EraseIf",
     [](Tagged *e) { qv::erase_if(e, [](const Tagged &) { return true; }); },
     [](Tagged *e, const std::function<void(Tagged *)> &d) {
       qv::erase_if_and_dispose(
           e, [](const Tagged &) { return true; }, d);
     }},
    {"Unique",
     [](Tagged *e) {
       qv::unique(e, [](const Tagged &, const Tagged &) { return true; });
     },
     [](Tagged *e, const std::function<void(Tagged *)> &d) {
       qv::unique_and_dispose(
           e, [](const Tagged &, const Tagged &) { return true; }, d);
       qv::erase_and_dispose(e, d);  // the head stays
     }}};

class ReleaseAwayFromTheStartTest
    : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleaseAwayFromTheStartTest, AbortsBeforeFree) {
  auto *a = static_cast<Tagged *>(std::calloc(1, sizeof(Tagged)));
  auto *b = static_cast<Tagged *>(std::calloc(1, sizeof(Tagged)));
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  qv::append(a, b);
  EXPECT_DEATH(GetParam().release(a), "QV_operand base is not at its start");
  // Only the blocks allocated are freed: any other pointer is named '?'
  // and left alone, so that the row fails instead of the process.
  std::string got;
  GetParam().dispose(a, [&got, a, b](Tagged *t) {
    got += t == a ? 'a' : t == b ? 'b' : '?';
    if (t == a || t == b) std::free(t);
  });
  std::sort(got.begin(), got.end());
  EXPECT_EQ("ab", got);
}

INSTANTIATE_TEST_SUITE_P(Operations, ReleaseAwayFromTheStartTest,
                         ::testing::ValuesIn(kReleaseCases), ParamName());

// ---- Elements whose destructor must run ----

// It owns memory: free() alone would leak its name, so erase(), free_all(),
// erase_if() and unique() reject it at compile time
// (view.rejects.free_runs_no_destructor.*) and the disposer forms end its
// life. Every one made is counted until its destructor runs.
// Derived from its link, as a type with data it owns may be.
struct Named : QV_operand {
  std::string name;
  static int alive;
  explicit Named(std::string n) : QV_operand{}, name(std::move(n)) { ++alive; }
  ~Named() { --alive; }
  Named(const Named &) = delete;
  Named &operator=(const Named &) = delete;
};
int Named::alive = 0;
static_assert(!std::is_trivially_destructible_v<Named>);

}  // namespace
}  // namespace qv_test

namespace qv_test {
namespace {

// A list of Named, one per letter, and what the disposer saw.
struct Disposed {
  std::string names;
  std::vector<const Named *> gone;  // compared, never read
  bool linked = false;  // some element was still on the list when disposed
};

struct DisposeCase {
  const char *name;
  const char *before;  // one element per letter, head first
  char handle;         // the element handed to the operation
  // Runs the operation; returns what it returns, as a number.
  long (*run)(Named *handle, const std::function<void(Named *)> &dispose);
  long result;
  bool taken_out;        // each element is off the list when disposed of
  const char *disposed;  // in the order disposed of
  const char *after;     // what remains, head first
};

void PrintTo(const DisposeCase &c, std::ostream *os) { *os << c.name; }

bool Picked(const Named &n) { return n.name == "b" || n.name == "d"; }
bool SameName(const Named &x, const Named &y) { return x.name == y.name; }

long EraseOne(Named *h, const std::function<void(Named *)> &d) {
  return qv::erase_and_dispose(h, d) ? 1 : 0;
}
long FreeAll(Named *h, const std::function<void(Named *)> &d) {
  qv::free_all_and_dispose(h, d);
  return 0;
}
long EraseIf(Named *h, const std::function<void(Named *)> &d) {
  Named *head = qv::erase_if_and_dispose(h, Picked, d);
  return head == nullptr ? 0 : head->name[0];
}
long Unique(Named *h, const std::function<void(Named *)> &d) {
  Named *head = qv::unique_and_dispose(h, SameName, d);
  return head == nullptr ? 0 : head->name[0];
}

const DisposeCase kDisposeCases[] = {
    {"EraseMiddle", "abc", 'b', EraseOne, 1, true, "b", "ac"},
    {"EraseLone", "a", 'a', EraseOne, 0, true, "a", ""},
    {"EraseNull", "ab", '\0', EraseOne, 0, true, "", "ab"},
    {"FreeAllFromTail", "abc", 'c', FreeAll, 0, false, "abc", ""},
    {"FreeAllNull", "ab", '\0', FreeAll, 0, false, "", "ab"},
    {"EraseIfPicks", "abcde", 'e', EraseIf, 'a', true, "bd", "ace"},
    {"EraseIfAll", "bd", 'd', EraseIf, 0, true, "bd", ""},
    {"EraseIfHeadGoes", "bc", 'c', EraseIf, 'c', true, "b", "c"},
    {"EraseIfNone", "ace", 'c', EraseIf, 'a', true, "", "ace"},
    {"EraseIfNull", "ab", '\0', EraseIf, 0, true, "", "ab"},
    {"UniqueRuns", "aabccc", 'c', Unique, 'a', true, "acc", "abc"},
    {"UniqueNone", "abc", 'a', Unique, 'a', true, "", "abc"},
    {"UniqueNull", "aa", '\0', Unique, 0, true, "", "aa"},
};

class DisposeTest : public ::testing::TestWithParam<DisposeCase> {
 protected:
  void TearDown() override { EXPECT_EQ(0, Named::alive) << "leaked"; }
};

// Each element ends exactly once: a second delete or one never made is a
// fault under AddressSanitizer, and the count of live ones says so too.
TEST_P(DisposeTest, DisposersEndEachElementOnceHeadToTail) {
  const DisposeCase &c = GetParam();
  std::vector<Named *> list;
  for (const char *l = c.before; *l != '\0'; ++l) {
    list.push_back(new Named(std::string(1, *l)));
    if (list.size() > 1) qv::append(list[list.size() - 2], list.back());
  }
  Named *handle = nullptr;
  for (Named *n : list) {
    if (n->name[0] == c.handle) handle = n;
  }
  Disposed seen;
  const std::function<void(Named *)> dispose = [&seen, &c](Named *n) {
    // Once the list is all going, a neighbour may be gone already.
    const auto *prev = static_cast<const QV_operand *>(n->QV_prev);
    const auto *next = static_cast<const QV_operand *>(n->QV_next);
    if (c.taken_out && ((prev != nullptr && prev->QV_next == n) ||
                        (next != nullptr && next->QV_prev == n)))
      seen.linked = true;
    seen.names += n->name;
    seen.gone.push_back(n);
    delete n;
  };
  EXPECT_EQ(c.result, c.run(handle, dispose));
  EXPECT_EQ(c.disposed, seen.names);
  EXPECT_FALSE(seen.linked);
  // Any element not disposed of names what remains.
  Named *survivor = nullptr;
  for (Named *n : list) {
    if (std::find(seen.gone.begin(), seen.gone.end(), n) == seen.gone.end()) {
      survivor = n;
      break;
    }
  }
  std::string after;
  for (const Named &n : qv::elements(survivor)) after += n.name;
  EXPECT_EQ(c.after, after);
  qv::free_all_and_dispose(survivor, [](Named *n) { delete n; });
}

INSTANTIATE_TEST_SUITE_P(Operations, DisposeTest,
                         ::testing::ValuesIn(kDisposeCases), ParamName());

// An exception from the predicate leaves the list sound, with what was
// already disposed of out of it and the rest the caller's.
TEST(DisposeTest, ExceptionFromThePredicateLeavesTheListSound) {
  std::vector<Named *> list;
  for (const char *name : {"a", "b", "c", "d"}) {
    list.push_back(new Named(name));
    if (list.size() > 1) qv::append(list[list.size() - 2], list.back());
  }
  std::string disposed;
  EXPECT_THROW(qv::erase_if_and_dispose(
                   list[3],
                   [](const Named &n) {
                     if (n.name == "c") throw std::runtime_error("c");
                     return n.name == "a";
                   },
                   [&disposed](Named *n) {
                     disposed += n->name;
                     delete n;
                   }),
               std::runtime_error);
  EXPECT_EQ("a", disposed);
  EXPECT_EQ(qv::defect::none, qv::check(list[3]));
  EXPECT_EQ(nullptr, qv::prev(list[1]));
  EXPECT_EQ(3u, qv::length(list[1]));
  qv::free_all_and_dispose(list[1], [](Named *n) { delete n; });
  EXPECT_EQ(0, Named::alive);
}

}  // namespace
}  // namespace qv_test

// ---- A record on two lists at once: the member forms ----

namespace qv_test {
namespace {

// On its own list through `own`, and on a second one through `second`,
// which is not at its start.
struct Record {
  QV_operand own;
  char name;
  QV_operand second;
};
static_assert(offsetof(Record, second) != 0);
static_assert(qv::is_element_v<Record>);

// Records named by letters, each on its own list, all of them there in
// reverse order of their names, and on the lists through `second` that a
// shape draws ("ab c": a, b and the lone c). Records handed to Dispose()
// are taken off their own list and freed; the rest are freed at the end.
class Records {
 public:
  explicit Records(const std::string &shape) {
    Record *own_head = nullptr;
    Record *before = nullptr;
    for (char name : shape) {
      if (name == ' ') {
        before = nullptr;
        continue;
      }
      auto *r = static_cast<Record *>(std::calloc(1, sizeof(Record)));
      if (r == nullptr) std::abort();
      r->name = name;
      at_[static_cast<unsigned char>(name)] = r;
      names_ += name;
      if (before != nullptr) qv::append<&Record::second>(before, r);
      before = r;
      if (own_head != nullptr) qv::prepend(own_head, r);
      own_head = r;
    }
  }
  ~Records() {
    for (char name : names_) std::free(At(name));
  }
  Records(const Records &) = delete;
  Records &operator=(const Records &) = delete;

  // '-' is nullptr, as is a record disposed of.
  Record *At(char name) const { return at_[static_cast<unsigned char>(name)]; }

  void Dispose(Record *r) {
    const bool linked = check_taken_out && [r] {
      const auto *prev = static_cast<const QV_operand *>(r->second.QV_prev);
      const auto *next = static_cast<const QV_operand *>(r->second.QV_next);
      return (prev != nullptr && prev->QV_next == &r->second) ||
             (next != nullptr && next->QV_prev == &r->second);
    }();
    if (linked) linked_when_disposed_ = true;
    disposed_ += r->name;
    names_.erase(names_.find(r->name), 1);
    at_[static_cast<unsigned char>(r->name)] = nullptr;
    qv::drop(r);  // off its own list too, before it ends
    std::free(r);
  }
  std::function<void(Record *)> Disposer() {
    return [this](Record *r) { Dispose(r); };
  }

  // Every record left, read along its own list: untouched by the member
  // forms but for the records disposed of.
  std::string Own() const {
    std::string names;
    if (!names_.empty()) {
      for (const Record &r : qv::elements(At(names_[0]))) names += r.name;
    }
    return names;
  }
  const std::string &Disposed() const { return disposed_; }
  bool LinkedWhenDisposed() const { return linked_when_disposed_; }

 private:
  std::array<Record *, 128> at_{};
  std::string names_;
  std::string disposed_;
  bool linked_when_disposed_ = false;

 public:
  bool check_taken_out = true;
};

std::string NameOf(const Record *r) {
  return r == nullptr ? "-" : std::string(1, r->name);
}

bool ByName(const Record &x, const Record &y) { return x.name < y.name; }
bool AfterByName(const Record &x, const Record &y) { return x.name > y.name; }
bool AnyRecord(const Record &) { return true; }

struct MemberCase {
  const char *name;
  const char *before;  // the lists through `second`
  // Runs the member form; returns what it returned, as names.
  std::string (*run)(Records &r);
  const char *result;
  const char *after;     // the lists through `second` that must be there
  const char *disposed;  // the records the disposer got, in order
  // Each is off the list through `second` when disposed of: all but
  // free_all_and_dispose, where a neighbour may be gone already.
  bool taken_out = true;
};

void PrintTo(const MemberCase &c, std::ostream *os) { *os << c.name; }

constexpr auto kSecond = &Record::second;  // a name for the list serves too

const MemberCase kMemberCases[] = {
    {"FirstLast", "abc",
     [](Records &r) {
       return NameOf(qv::first<&Record::second>(r.At('b'))) +
              NameOf(qv::last<&Record::second>(r.At('b'))) +
              NameOf(qv::first<&Record::second>(r.At('-')));
     },
     "ac-", "abc", ""},
    {"NextPrev", "abc",
     [](Records &r) {
       const Record *b = r.At('b');
       return NameOf(qv::next<&Record::second>(b)) +
              NameOf(qv::prev<&Record::second>(b)) +
              NameOf(qv::next<kSecond>(r.At('c'))) +
              NameOf(qv::prev<kSecond>(r.At('a')));
     },
     "ca--", "abc", ""},
    {"AppendList", "ab cd",
     [](Records &r) {
       qv::append<&Record::second>(r.At('a'), r.At('c'));
       return std::string();
     },
     "", "abcd", ""},
    {"Prepend", "ab c",
     [](Records &r) {
       qv::prepend<&Record::second>(r.At('b'), r.At('c'));
       return std::string();
     },
     "", "cab", ""},
    {"InsertLeftRight", "ab c d",
     [](Records &r) {
       qv::insert_left<&Record::second>(r.At('b'), r.At('c'));
       qv::insert_right<&Record::second>(r.At('b'), r.At('d'));
       return std::string();
     },
     "", "acbd", ""},
    {"Drop", "abc",
     [](Records &r) {
       return std::to_string(qv::drop<&Record::second>(r.At('b'))) +
              std::to_string(qv::drop<&Record::second>(r.At('-')));
     },
     "10", "ac", ""},
    {"Detach", "abc",
     [](Records &r) {
       std::string names = NameOf(qv::detach<&Record::second>(r.At('b')));
       names += NameOf(qv::detach<&Record::second>(r.At('c')));
       return names + NameOf(qv::detach<&Record::second>(r.At('a')));
     },
     "ca-", "a b c", ""},
    {"DetachMovesToTheFront", "abc",
     [](Records &r) {
       Record *c = r.At('c');
       qv::prepend<&Record::second>(qv::detach<&Record::second>(c), c);
       return std::string();
     },
     "", "cab", ""},
    {"Reverse", "abc",
     [](Records &r) { return NameOf(qv::reverse<&Record::second>(r.At('b'))); },
     "c", "cba", ""},
    {"Splice", "abcd",
     [](Records &r) {
       qv::splice<&Record::second>(r.At('d'), r.At('a'), r.At('b'));
       return std::string();
     },
     "", "cdab", ""},
    {"Sort", "bdac",
     [](Records &r) {
       return NameOf(qv::sort<&Record::second>(r.At('a'), ByName));
     },
     "a", "abcd", ""},
    {"Merge", "bd ac",
     [](Records &r) {
       return NameOf(qv::merge<&Record::second>(r.At('d'), r.At('c'), ByName));
     },
     "a", "abcd", ""},
    {"InsertSorted", "db c",
     [](Records &r) {
       return NameOf(qv::insert_sorted<&Record::second>(r.At('b'), r.At('c'),
                                                        AfterByName));
     },
     "d", "dcb", ""},
    {"ViewsBothWays", "abc d",
     [](Records &r) {
       std::string names;
       for (Record &x : qv::elements<&Record::second>(r.At('b')))
         names += x.name;
       const Record *c = r.At('c');
       for (const Record &x : qv::reverse_elements<&Record::second>(c))
         names += x.name;
       auto it = qv::elements<&Record::second>(r.At('a')).end();
       names += (--it)->name;  // from end() back to the tail
       return names;
     },
     "abccbac", "abc d", ""},
    {"RangeForMayDropTheRecordItIsGiven", "abc",
     [](Records &r) {
       std::string names;
       for (Record &x : qv::elements<&Record::second>(r.At('a'))) {
         names += x.name;
         if (x.name == 'b') qv::drop<&Record::second>(&x);
       }
       return names;
     },
     "abc", "ac", ""},
    {"ForEachStops", "abc",
     [](Records &r) {
       std::string names;
       qv::for_each<&Record::second>(r.At('c'), [&names](Record &x) {
         names += x.name;
         return x.name == 'b' ? qv::visit::stop : qv::visit::go_on;
       });
       return names;
     },
     "ab", "abc", ""},
    // Every record is on its own list, so only the member list tells c
    // from d.
    {"LengthContainsCheck", "abc d",
     [](Records &r) {
       const Record *a = r.At('a');
       return std::to_string(qv::length<&Record::second>(a)) +
              std::to_string(qv::contains<&Record::second>(a, r.At('c'))) +
              std::to_string(qv::contains<&Record::second>(a, r.At('d'))) +
              std::to_string(qv::length(a)) +
              std::to_string(qv::check<&Record::second>(a) == qv::defect::none);
     },
     "31041", "abc d", ""},
    {"CheckSeesTheMemberLinks", "abc",
     [](Records &r) {
       r.At('c')->second.QV_prev = &r.At('a')->second;
       const bool broken =
           qv::check<&Record::second>(r.At('a')) == qv::defect::broken_links;
       const bool own_sound = qv::check(r.At('a')) == qv::defect::none;
       r.At('c')->second.QV_prev = &r.At('b')->second;
       return std::to_string(broken) + std::to_string(own_sound);
     },
     "11", "abc", ""},
    {"EraseAndDispose", "abc",
     [](Records &r) {
       return std::to_string(
           qv::erase_and_dispose<&Record::second>(r.At('b'), r.Disposer()));
     },
     "1", "ac", "b"},
    {"FreeAllAndDispose", "abc d",
     [](Records &r) {
       qv::free_all_and_dispose<&Record::second>(r.At('b'), r.Disposer());
       return std::string();
     },
     "", "d", "abc", false},
    {"EraseIfAndDispose", "abcd",
     [](Records &r) {
       return NameOf(qv::erase_if_and_dispose<&Record::second>(
           r.At('d'), [](const Record &x) { return x.name % 2 == 0; },
           r.Disposer()));
     },
     "a", "ac", "bd"},
    {"EraseIfAndDisposeAll", "ab c",
     [](Records &r) {
       return NameOf(qv::erase_if_and_dispose<&Record::second>(
           r.At('a'), AnyRecord, r.Disposer()));
     },
     "-", "c", "ab"},
    // a, b and c, d are equal in pairs.
    {"UniqueAndDispose", "abcd",
     [](Records &r) {
       return NameOf(qv::unique_and_dispose<&Record::second>(
           r.At('c'),
           [](const Record &kept, const Record &x) {
             return (kept.name - 'a') / 2 == (x.name - 'a') / 2;
           },
           r.Disposer()));
     },
     "a", "ac", "bd"},
};

class MemberTest : public ::testing::TestWithParam<MemberCase> {};

TEST_P(MemberTest, WritesOnlyTheMemberLinksAndHandsOutRecords) {
  const MemberCase &c = GetParam();
  Records records(c.before);
  records.check_taken_out = c.taken_out;
  std::string own = records.Own();
  EXPECT_EQ(c.result, c.run(records));
  EXPECT_EQ(c.disposed, records.Disposed());
  EXPECT_FALSE(records.LinkedWhenDisposed());
  for (char gone : std::string(c.disposed)) own.erase(own.find(gone), 1);
  EXPECT_EQ(own, records.Own());
  std::string after(c.after);
  for (std::size_t from = 0; from < after.size();) {
    std::size_t to = std::min(after.find(' ', from), after.size());
    const std::string list = after.substr(from, to - from);
    Record *r = records.At(list.back());
    std::string names;
    for (const Record &x : qv::elements<&Record::second>(r)) names += x.name;
    std::string backwards;
    for (const Record &x : qv::reverse_elements<&Record::second>(r))
      backwards = x.name + backwards;
    EXPECT_EQ(list, names);
    EXPECT_EQ(list, backwards);
    EXPECT_EQ(qv::defect::none, qv::check<&Record::second>(r));
    from = to + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, MemberTest,
                         ::testing::ValuesIn(kMemberCases), ParamName());

#if __cplusplus >= 202002L
static_assert(RangeKindAsDocumented<decltype(qv::elements<&Record::second>(
                  std::declval<Record *>()))>());
static_assert(
    RangeKindAsDocumented<decltype(qv::reverse_elements<&Record::second>(
        std::declval<const Record *>()))>());
#endif

// A member link asks nothing of the class that holds it: here none is
// first, the class is polymorphic and owns memory, and one derives from
// its own link as well.
struct Scheduled {
  virtual ~Scheduled() { --alive; }
  explicit Scheduled(std::string n) : name(std::move(n)) { ++alive; }
  Scheduled(const Scheduled &) = delete;
  Scheduled &operator=(const Scheduled &) = delete;
  std::string name;
  QV_operand run{};
  QV_operand timer{};
  static int alive;
};
int Scheduled::alive = 0;
static_assert(!qv::is_element_v<Scheduled>);

struct Derived2 : QV_operand {
  int id = 0;
  QV_operand second{};
};

TEST(MemberTest, AnyClassHoldsMemberLinks) {
  std::vector<Scheduled *> made;
  for (const char *n : {"c", "a", "b"}) {
    made.push_back(new Scheduled(n));
    if (made.size() > 1) {
      qv::append<&Scheduled::run>(made[made.size() - 2], made.back());
      qv::prepend<&Scheduled::timer>(made[made.size() - 2], made.back());
    }
  }
  std::string names;
  for (const Scheduled &s : qv::elements<&Scheduled::run>(made[0]))
    names += s.name;
  for (const Scheduled &s : qv::elements<&Scheduled::timer>(made[0]))
    names += s.name;
  Scheduled *head = qv::sort<&Scheduled::timer>(
      made[0],
      [](const Scheduled &x, const Scheduled &y) { return x.name < y.name; });
  for (const Scheduled &s : qv::elements<&Scheduled::timer>(head))
    names += s.name;
  EXPECT_EQ("cabbacabc", names);
  // Off the other list first, then ended as it was made.
  qv::free_all_and_dispose<&Scheduled::timer>(head, [](Scheduled *s) {
    qv::drop<&Scheduled::run>(s);
    delete s;
  });
  EXPECT_EQ(0, Scheduled::alive);

  Derived2 x{}, y{}, z{};
  x.id = 1;
  y.id = 2;
  z.id = 3;
  qv::append(&x, &y);                          // through the base
  qv::append<&Derived2::second>(&z, &x);       // z, x through the member
  qv::insert_left<&Derived2::second>(&x, &y);  // z, y, x
  std::string ids;
  for (const Derived2 &d : qv::elements(&y)) ids += std::to_string(d.id);
  for (const Derived2 &d : qv::elements<&Derived2::second>(&x))
    ids += std::to_string(d.id);
  EXPECT_EQ("12321", ids);
}

}  // namespace
}  // namespace qv_test
