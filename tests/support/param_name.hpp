// SPDX-License-Identifier: MIT
// Names each instance of a table-driven test after its row, so that a
// failure, and CTest's list, say which row it was.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace qv_test {

// INSTANTIATE_TEST_SUITE_P(Shapes, DropTest, ValuesIn(kDropCases),
//                          ParamName()): the row's `name` member.
struct ParamName {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row> &info) const {
    return info.param.name;
  }
};

}  // namespace qv_test
