// SPDX-License-Identifier: MIT
// QV_ELEMENT at global scope cannot see a private link unless the class
// befriends the declaration; the message says which line to add.
#include <QV.hpp>

class Task {
 public:
  explicit Task(int task_id) : id_(task_id) {}
  int id() const { return id_; }

 private:
#ifndef QV_BREAK_RULE
  friend struct qv::element_declared<Task>;
#endif
  QV_operand link_{};
  int id_;
};
QV_ELEMENT(Task, link_);

int main() {
  Task t(1);
  return static_cast<int>(qv::length(&t)) + t.id();
}
