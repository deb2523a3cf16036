// SPDX-License-Identifier: MIT
// QV_drop, QV_erase and QV_free: who is joined to whom, what the status
// says, what is released and in which order.
#include <QV.h>

#include "support/chain.hpp"
#include "support/param_name.hpp"
#include "support/recording_free.hpp"

namespace qv_test {
namespace {

// Shared by the drop and erase suites, which expect the same status and joins and differ only in
// what is released.
struct UnlinkCase {
  const char *name;
  const char *before;
  char target;        // '\0' is NULL
  // -1 for NULL and for an element with no neighbours, 0 when at least one neighbour had to be
  // relinked.
  int32_t status;     // expected result
  const char *after;  // the target is not named: it keeps its own links
};

void PrintTo(const UnlinkCase &c, std::ostream *os) { *os << c.name; }

// Elements left out of after include bystanders as well as the target: unlinking b from "abc de"
// gives ac, with d and e unnamed.
const UnlinkCase kUnlinkCases[] = {
    {"Null", "abc", '\0', -1, "abc"},
    {"Lone", "a", 'a', -1, ""},
    {"HeadOfTwo", "ab", 'a', 0, "b"},
    {"TailOfTwo", "ab", 'b', 0, "a"},
    {"Head", "abc", 'a', 0, "bc"},
    {"Middle", "abc", 'b', 0, "ac"},
    {"Tail", "abc", 'c', 0, "ab"},
    {"OtherListUntouched", "abc de", 'b', 0, "ac"},
};

class DropTest : public ::testing::TestWithParam<UnlinkCase> {};

TEST_P(DropTest, JoinsNeighboursKeepsOwnLinksReleasesNothing) {
  const UnlinkCase &c = GetParam();
  Chain chain(c.before);
  const auto before = chain.Snapshot();

  FreeRecorder recorder;
  EXPECT_EQ(c.status, QV_drop(chain[c.target]));
  // A drop releases nothing, so the element is still the caller's to free, even in the lone case
  // with status -1.
  EXPECT_EQ("", chain.Release(recorder.Stop()));
  EXPECT_TRUE(chain.Matches(before, c.after));
}

INSTANTIATE_TEST_SUITE_P(Shapes, DropTest, ::testing::ValuesIn(kUnlinkCases),
                         ParamName());

class EraseTest : public ::testing::TestWithParam<UnlinkCase> {};

TEST_P(EraseTest, JoinsNeighboursAndReleasesTheTarget) {
  const UnlinkCase &c = GetParam();
  Chain chain(c.before);
  const auto before = chain.Snapshot();

  FreeRecorder recorder;
  EXPECT_EQ(c.status, QV_erase(chain[c.target]));
  const std::string released = chain.Release(recorder.Stop());

  // The NULL row needs its own branch, since a string of one '\0' has length 1 and is not empty.
  // The lone row expects a release despite its status of -1.
  EXPECT_EQ(c.target == '\0' ? "" : std::string(1, c.target), released);
  EXPECT_TRUE(chain.Matches(before, c.after));
}

INSTANTIATE_TEST_SUITE_P(Shapes, EraseTest, ::testing::ValuesIn(kUnlinkCases),
                         ParamName());

struct FreeCase {
  const char *name;
  const char *before;
  char operand;          // '\0' is the empty list
  const char *released;  // in release order
  const char *after;
};

void PrintTo(const FreeCase &c, std::ostream *os) { *os << c.name; }

// The handle chooses the list, not the starting point: b in abc still releases a, b, c, while e in
// "abc de" releases d, e and leaves abc joined.
const FreeCase kFreeCases[] = {
    {"Null", "ab", '\0', "", "ab"},
    {"Lone", "a", 'a', "a", ""},
    {"FromHead", "abc", 'a', "abc", ""},
    {"FromMiddle", "abc", 'b', "abc", ""},
    {"FromTail", "abc", 'c', "abc", ""},
    {"OtherListUntouched", "abc de", 'e', "de", "abc"},
};

class FreeTest : public ::testing::TestWithParam<FreeCase> {};

TEST_P(FreeTest, ReleasesTheWholeListHeadToTail) {
  const FreeCase &c = GetParam();
  Chain chain(c.before);
  const auto before = chain.Snapshot();

  FreeRecorder recorder;
  QV_free(chain[c.operand]);

  EXPECT_EQ(c.released, chain.Release(recorder.Stop()));
  EXPECT_TRUE(chain.Matches(before, c.after));
}

INSTANTIATE_TEST_SUITE_P(Shapes, FreeTest, ::testing::ValuesIn(kFreeCases),
                         ParamName());

}  // namespace
}  // namespace qv_test
