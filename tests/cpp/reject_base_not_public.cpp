// SPDX-License-Identifier: MIT
// An element that derives from QV_operand must do so publicly: the view
// converts the element to its base and back, which a private base forbids
// outside the class.
#include <QV.hpp>

#ifdef QV_BREAK_RULE
struct Task : private QV_operand {
#else
struct Task : QV_operand {
#endif
  int id = 0;
};

int main() {
  Task t;
  return static_cast<int>(qv::length(&t));
}
