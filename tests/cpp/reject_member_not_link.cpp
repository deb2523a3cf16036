// SPDX-License-Identifier: MIT
// A list through a member is named by a pointer to a QV_operand member of
// the element type itself: not to a member of another type, nor of another
// class. QV_REJECT_<name> picks the wrong name.
#include <QV.hpp>

struct Task {
  QV_operand run;
  int id;
  QV_operand timer;
};

struct Other {
  QV_operand timer;
};

int main() {
  Task t{};
#if !defined(QV_BREAK_RULE)
  return qv::first<&Task::timer>(&t) == nullptr;
#elif defined(QV_REJECT_other_class)
  return qv::first<&Other::timer>(&t) == nullptr;
#else
  return qv::first<&Task::id>(&t) == nullptr;
#endif
}
