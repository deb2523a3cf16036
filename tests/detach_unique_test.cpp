// SPDX-License-Identifier: MIT
// QV_detach and QV_unique, C and C++ forms: what each hands back, since
// the element a caller keeps as the handle may be the one taken out.
//
// Detach and the moves built on it run on every element of a short list,
// every link checked after. Unique runs from a handle that it releases
// (the tail of a list built by appending, which is the handle to keep),
// and with an order that is not symmetric, so that a comparator given its
// arguments the wrong way round keeps other elements.
#include <QV_algorithms.h>
#include <gtest/gtest.h>

#include <QV.hpp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/chain.hpp"
#include "support/param_name.hpp"
#include "support/recording_free.hpp"

namespace qv_test {
namespace {

// ---- detach ----

struct DetachForm {
  const char *name;
  Element *(*detach)(Element *e);
  void (*prepend)(Element *handle, Element *e);
  void (*append)(Element *handle, Element *e);
};

const DetachForm kDetachForms[] = {
    {"C", [](Element *e) { return static_cast<Element *>(QV_detach(e)); },
     [](Element *h, Element *e) { QV_prepend(h, e); },
     [](Element *h, Element *e) { QV_append(h, e); }},
    {"Cxx", [](Element *e) { return qv::detach(e); },
     [](Element *h, Element *e) { qv::prepend(h, e); },
     [](Element *h, Element *e) { qv::append(h, e); }},
};

void PrintTo(const DetachForm &form, std::ostream *out) { *out << form.name; }

struct DetachCase {
  const char *name;
  const char *before;  // shape before
  char target;         // the element to detach; '\0' is NULL
  char result;         // what comes back; '\0' is NULL
  const char *after;   // the rest, and the element alone
  const char *front;   // after prepend(detach(target), target)
  const char *back;    // after append(detach(target), target)
};

const DetachCase kDetachCases[] = {
    {"Head", "abc", 'a', 'b', "bc a", "abc", "bca"},
    {"Middle", "abcd", 'b', 'c', "acd b", "bacd", "acdb"},
    {"Tail", "abc", 'c', 'b', "ab c", "cab", "abc"},
    {"HeadOfTwo", "ab", 'a', 'b', "b a", "ab", "ba"},
    {"TailOfTwo", "ab", 'b', 'a', "a b", "ba", "ab"},
    {"Lone", "a", 'a', '\0', "a", "a", "a"},
    {"OtherListUntouched", "abc xy", 'x', 'y', "abc y x", "abc xy", "abc yx"},
};

void PrintTo(const DetachCase &c, std::ostream *out) { *out << c.name; }

class DetachTest
    : public ::testing::TestWithParam<std::tuple<DetachForm, DetachCase>> {};

TEST_P(DetachTest, JoinsNeighboursClearsOwnLinksReturnsWhatRemains) {
  const auto &[form, c] = GetParam();
  Chain chain(c.before);
  const auto links = chain.Snapshot();
  EXPECT_EQ(chain.At(c.result), form.detach(chain.At(c.target)));
  EXPECT_TRUE(chain.Matches(links, c.after));
}

TEST_P(DetachTest, MovesToEitherEnd) {
  const auto &[form, c] = GetParam();
  for (const bool to_front : {true, false}) {
    Chain chain(c.before);
    const auto links = chain.Snapshot();
    Element *e = chain.At(c.target);
    (to_front ? form.prepend : form.append)(form.detach(e), e);
    EXPECT_TRUE(chain.Matches(links, to_front ? c.front : c.back))
        << (to_front ? "to the front" : "to the back");
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, DetachTest,
                         ::testing::Combine(::testing::ValuesIn(kDetachForms),
                                            ::testing::ValuesIn(kDetachCases)),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param).name) +
                                  "_" + std::get<1>(info.param).name;
                         });

TEST(DetachTest, NullDetachesNothing) {
  EXPECT_EQ(nullptr, QV_detach(nullptr));
  EXPECT_EQ(nullptr, qv::detach(static_cast<Element *>(nullptr)));
}

// ---- unique ----

// Whether the element `e` goes, asked with the element kept last first.
using Same = bool (*)(const Element &kept, const Element &e);

bool EqualKeys(const Element &kept, const Element &e) {
  return kept.key == e.key;
}
// Not symmetric: an element goes unless it is below the one kept, so what
// stays is each new low. Swapped, each new high stays instead.
bool NotBelow(const Element &kept, const Element &e) {
  return e.key >= kept.key;
}

int32_t Compare(const void *kept, const void *e, void *same) {
  return (*static_cast<Same *>(same))(*static_cast<const Element *>(kept),
                                      *static_cast<const Element *>(e))
             ? 0
             : 1;
}

struct UniqueForm {
  const char *name;
  Element *(*unique)(Element *handle, Same same);
};

const UniqueForm kUniqueForms[] = {
    {"C",
     [](Element *h, Same same) {
       return static_cast<Element *>(QV_unique(h, &same, Compare));
     }},
    {"CFull",
     [](Element *h, Same same) {
       return static_cast<Element *>(QV_unique_full(
           h, &same, Compare, [](void *e, void *) { std::free(e); }));
     }},
    {"Cxx",
     [](Element *h, Same same) {
       return qv::unique(h, [same](const Element &x, const Element &y) {
         return same(x, y);
       });
     }},
    {"CxxDispose",
     [](Element *h, Same same) {
       return qv::unique_and_dispose(
           h, [same](const Element &x, const Element &y) { return same(x, y); },
           [](Element *e) { std::free(e); });
     }},
};

void PrintTo(const UniqueForm &form, std::ostream *out) { *out << form.name; }

struct UniqueCase {
  const char *name;
  const char *before;  // one list, head first
  std::vector<int> keys;
  char handle;
  Same same;
  const char *released;  // in the order released
  const char *after;     // what remains; its head comes back
};

const UniqueCase kUniqueCases[] = {
    {"HandleIsTheDuplicateTail", "abc", {1, 2, 2}, 'c', EqualKeys, "c", "ab"},
    {"HandleIsADuplicateInside",
     "abcd",
     {1, 1, 2, 3},
     'b',
     EqualKeys,
     "b",
     "acd"},
    {"AllEqualFromTheTail", "abc", {5, 5, 5}, 'c', EqualKeys, "bc", "a"},
    {"NothingEqual", "abc", {1, 2, 3}, 'c', EqualKeys, "", "abc"},
    {"KeptElementComesFirst", "abcd", {3, 5, 2, 4}, 'd', NotBelow, "bd", "ac"},
};

void PrintTo(const UniqueCase &c, std::ostream *out) { *out << c.name; }

class UniqueTest
    : public ::testing::TestWithParam<std::tuple<UniqueForm, UniqueCase>> {};

// Under AddressSanitizer a head that was released fails at the first read.
TEST_P(UniqueTest, ReturnsTheHeadOfWhatRemains) {
  const auto &[form, c] = GetParam();
  Chain chain(c.before, c.keys);
  const auto links = chain.Snapshot();
  Element *head = nullptr;
  std::vector<void *> freed;
  {
    FreeRecorder recorder;
    head = form.unique(chain.At(c.handle), c.same);
    freed = recorder.Stop();
  }
  EXPECT_EQ(c.released, chain.Release(freed));
  ASSERT_EQ(chain.At(c.after[0]), head);
  EXPECT_EQ(c.after[0], head->name);
  EXPECT_TRUE(chain.Matches(links, c.after));
}

INSTANTIATE_TEST_SUITE_P(Shapes, UniqueTest,
                         ::testing::Combine(::testing::ValuesIn(kUniqueForms),
                                            ::testing::ValuesIn(kUniqueCases)),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param).name) +
                                  "_" + std::get<1>(info.param).name;
                         });

TEST(UniqueTest, NullIsTheEmptyList) {
  for (const UniqueForm &form : kUniqueForms)
    EXPECT_EQ(nullptr, form.unique(nullptr, EqualKeys)) << form.name;
}

}  // namespace
}  // namespace qv_test
