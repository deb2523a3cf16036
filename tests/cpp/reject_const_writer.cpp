// SPDX-License-Identifier: MIT
// Operations that write links take mutable elements; the message says that
// constness, not the type, is the reason.
#include <QV.hpp>

struct Task {
  QV_operand link;
  int id;
};

int main() {
  Task a{};
#ifdef QV_BREAK_RULE
  const Task *at = &a;
#else
  Task *at = &a;
#endif
  return qv::drop(at) ? 1 : 0;
}
