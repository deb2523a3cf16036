// SPDX-License-Identifier: MIT
// QV_ELEMENT proves that the declared member is a QV_operand, not merely
// something of the same size at the same place.
#include <QV.hpp>

struct Pair {
  void *next;
  void *prev;
};
static_assert(sizeof(Pair) == sizeof(QV_operand));

struct Task {
  explicit Task(int task_id) : id(task_id) {}
#ifdef QV_BREAK_RULE
  Pair link{};
#else
  QV_operand link{};
#endif
  int id;
};
QV_ELEMENT(Task, link);

int main() {
  Task t(1);
  return static_cast<int>(qv::length(&t));
}
