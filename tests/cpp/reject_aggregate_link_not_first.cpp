// SPDX-License-Identifier: MIT
// An aggregate qualifies only when its first member is the link: otherwise
// the element's address is not the link's.
#include <QV.hpp>

struct Task {
#ifdef QV_BREAK_RULE
  int id;
  QV_operand link;
#else
  QV_operand link;
  int id;
#endif
};

int main() {
  Task t{};
  return qv::first(&t) == nullptr;
}
