// SPDX-License-Identifier: MIT
// A type with constructors is an element only when it declares its link
// with QV_ELEMENT, even when it can be built from a QV_operand: a
// converting constructor says nothing about where the link is.
#include <QV.hpp>

struct Task {
  Task(QV_operand l) : link(l), id(0) {}  // NOLINT: converting on purpose
  QV_operand link;
  int id;
};
#ifndef QV_BREAK_RULE
QV_ELEMENT(Task, link);
#endif

int main() {
  Task t(QV_operand{});
  return static_cast<int>(qv::length(&t));
}
