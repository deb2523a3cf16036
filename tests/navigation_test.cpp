// SPDX-License-Identifier: MIT
// QV_get_first and QV_get_last: the head and tail from any element, NULL for
// the empty list, and no link written.
#include <QV.h>

#include "support/chain.hpp"
#include "support/param_name.hpp"

namespace qv_test {
namespace {

struct WalkCase {
  const char *name;
  const char *shape;
  char from;  // '\0' is the NULL handle
  char first;
  char last;
};

void PrintTo(const WalkCase &c, std::ostream *os) { *os << c.name; }

const WalkCase kWalkCases[] = {
    {"Null", "ab", '\0', '\0', '\0'},
    {"Lone", "a", 'a', 'a', 'a'},
    {"FromHead", "abc", 'a', 'a', 'c'},
    {"FromMiddle", "abc", 'b', 'a', 'c'},
    {"FromTail", "abc", 'c', 'a', 'c'},
    {"OtherListUntouched", "abc de", 'e', 'd', 'e'},
};

class WalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(WalkTest, FindsBothEndsAndWritesNothing) {
  const WalkCase &c = GetParam();
  Chain chain(c.shape);
  const auto before = chain.Snapshot();

  EXPECT_EQ(chain[c.first], QV_get_first(chain[c.from]));
  EXPECT_EQ(chain[c.last], QV_get_last(chain[c.from]));
  EXPECT_TRUE(chain.Matches(before, c.shape));
}

INSTANTIATE_TEST_SUITE_P(Shapes, WalkTest, ::testing::ValuesIn(kWalkCases),
                         ParamName());

// Each walk follows one kind of link only: a stale QV_next at the tail must
// not matter to QV_get_first, nor a stale QV_prev at the head to QV_get_last.
TEST(WalkTest, FollowsOnlyItsOwnDirection) {
  Chain stale_tail("abc*");
  EXPECT_EQ(stale_tail['a'], QV_get_first(stale_tail['c']));
  Chain stale_head("*abc");
  EXPECT_EQ(stale_head['c'], QV_get_last(stale_head['a']));
}

}  // namespace
}  // namespace qv_test
