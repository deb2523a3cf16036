// SPDX-License-Identifier: MIT
// A declared element whose data is private but whose link is public is not
// standard-layout (two access levels): the message says to make the link
// private too and befriend the declaration.
#include <QV.hpp>

class Task {
 public:
  explicit Task(int task_id) : id_(task_id) {}
  int id() const { return id_; }
#ifdef QV_BREAK_RULE
  QV_operand link{};  // public, before the private data

 private:
#else
 private:
  QV_operand link{};
#endif
  friend struct qv::element_declared<Task>;
  int id_;
};
QV_ELEMENT(Task, link);

int main() {
  Task t(1);
  return static_cast<int>(qv::length(&t)) + t.id();
}
