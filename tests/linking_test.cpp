// SPDX-License-Identifier: MIT
// QV_append, QV_prepend, QV_insert_left and QV_insert_right: where the new
// element lands, which links are written, and what NULL does.
#include <QV.h>

#include "support/chain.hpp"
#include "support/param_name.hpp"

namespace qv_test {
namespace {

using LinkOperation = void (*)(void *, void *);

struct LinkCase {
  const char *name;
  LinkOperation operation;
  const char *before;
  char operand;       // '\0' is the empty list
  char newcomer;      // '\0' is a NULL new element
  const char *after;  // elements not named here keep every link
};

void PrintTo(const LinkCase &c, std::ostream *os) { *os << c.name; }

const LinkCase kLinkCases[] = {
    // QV_append: behind the tail, from any handle.
    {"AppendToLone", QV_append, "a x", 'a', 'x', "ax"},
    {"AppendThroughHead", QV_append, "abc x", 'a', 'x', "abcx"},
    {"AppendThroughMiddle", QV_append, "abc x", 'b', 'x', "abcx"},
    {"AppendThroughTail", QV_append, "abc x", 'c', 'x', "abcx"},
    {"AppendJoinsWholeList", QV_append, "a hk", 'a', 'h', "ahk"},
    {"AppendKeepsStaleNext", QV_append, "a x*", 'a', 'x', "ax*"},
    {"AppendToEmptyClearsPrev", QV_append, "*x", '\0', 'x', "x"},
    {"AppendToEmptyKeepsList", QV_append, "*xy", '\0', 'x', "xy"},
    {"AppendToEmptyKeepsStaleNext", QV_append, "*x*", '\0', 'x', "x*"},
    {"AppendNull", QV_append, "ab", 'b', '\0', "ab"},
    {"AppendNullToEmpty", QV_append, "ab", '\0', '\0', "ab"},

    // QV_prepend: in front of the head, from any handle.
    {"PrependToLone", QV_prepend, "a x", 'a', 'x', "xa"},
    {"PrependThroughTail", QV_prepend, "ab x", 'b', 'x', "xab"},
    {"PrependThroughHead", QV_prepend, "ab x", 'a', 'x', "xab"},
    {"PrependJoinsWholeList", QV_prepend, "ab yx", 'b', 'x', "yxab"},
    {"PrependKeepsStalePrev", QV_prepend, "ab *x", 'b', 'x', "*xab"},
    {"PrependToEmptyClearsBoth", QV_prepend, "*x*", '\0', 'x', "x"},
    {"PrependNull", QV_prepend, "ab", 'a', '\0', "ab"},
    {"PrependNullToEmpty", QV_prepend, "ab", '\0', '\0', "ab"},

    // QV_insert_left: directly before the operand; both links overwritten.
    {"InsertLeftOfLone", QV_insert_left, "a x", 'a', 'x', "xa"},
    {"InsertLeftOfHead", QV_insert_left, "ab x", 'a', 'x', "xab"},
    {"InsertLeftOfMiddle", QV_insert_left, "abc x", 'b', 'x', "axbc"},
    {"InsertLeftOfTail", QV_insert_left, "abc x", 'c', 'x', "abxc"},
    {"InsertLeftOverwritesStale", QV_insert_left, "abc *x*", 'b', 'x', "axbc"},
    {"InsertLeftToEmptyClearsBoth", QV_insert_left, "*x*", '\0', 'x', "x"},
    {"InsertLeftNull", QV_insert_left, "ab", 'b', '\0', "ab"},
    {"InsertLeftNullToEmpty", QV_insert_left, "ab", '\0', '\0', "ab"},

    // QV_insert_right: directly after the operand; both links overwritten.
    {"InsertRightOfLone", QV_insert_right, "a x", 'a', 'x', "ax"},
    {"InsertRightOfHead", QV_insert_right, "abc x", 'a', 'x', "axbc"},
    {"InsertRightOfMiddle", QV_insert_right, "abc x", 'b', 'x', "abxc"},
    {"InsertRightOfTail", QV_insert_right, "ab x", 'b', 'x', "abx"},
    {"InsertRightOverwritesStale", QV_insert_right, "abc *x*", 'b', 'x',
     "abxc"},
    {"InsertRightToEmptyClearsBoth", QV_insert_right, "*x*", '\0', 'x', "x"},
    {"InsertRightNull", QV_insert_right, "ab", 'a', '\0', "ab"},
    {"InsertRightNullToEmpty", QV_insert_right, "ab", '\0', '\0', "ab"},
};

class LinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkTest, WritesExactlyTheNewLinks) {
  const LinkCase &c = GetParam();
  Chain chain(c.before);
  const auto before = chain.Snapshot();

  c.operation(chain[c.operand], chain[c.newcomer]);

  EXPECT_TRUE(chain.Matches(before, c.after));
}

INSTANTIATE_TEST_SUITE_P(Shapes, LinkTest, ::testing::ValuesIn(kLinkCases),
                         ParamName());

}  // namespace
}  // namespace qv_test
