// SPDX-License-Identifier: MIT
// QV_ELEMENT proves that the declared member is at offset 0.
#include <QV.hpp>

struct Task {
  explicit Task(int task_id) : id(task_id) {}
#ifdef QV_BREAK_RULE
  int id;
  QV_operand link{};
#else
  QV_operand link{};
  int id;
#endif
};
QV_ELEMENT(Task, link);

int main() {
  Task t(1);
  return static_cast<int>(qv::length(&t));
}
