// SPDX-License-Identifier: MIT
// An aggregate that begins with its link member is an element only when it
// is standard-layout: with data in a base and in the type itself, its
// address need not be the link's. (A base of QV_operand itself would be.)
#include <QV.hpp>

struct Head {
  QV_operand link;
  int id;
};

struct Task : Head {
#ifdef QV_BREAK_RULE
  int extra;
#endif
};

int main() {
  Task t{};
  return static_cast<int>(qv::length(&t));
}
