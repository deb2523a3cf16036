// SPDX-License-Identifier: MIT
// QV_ELEMENT turns away a class with a virtual function, whose hidden
// pointer may sit where the declared link must.
#include <QV.hpp>

struct Task {
  explicit Task(int task_id) : id(task_id) {}
#ifdef QV_BREAK_RULE
  virtual ~Task() = default;
#endif
  QV_operand link{};
  int id;
};
QV_ELEMENT(Task, link);

int main() {
  Task t(1);
  return static_cast<int>(qv::length(&t));
}
