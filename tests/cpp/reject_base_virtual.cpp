// SPDX-License-Identifier: MIT
// A virtual QV_operand base has no fixed place in the element, so a link
// the library hands back cannot be turned into its element by a cast.
#include <QV.hpp>

#ifdef QV_BREAK_RULE
struct Task : virtual QV_operand {
#else
struct Task : QV_operand {
#endif
  int id = 0;
};

int main() {
  Task t;
  return static_cast<int>(qv::length(&t));
}
