// SPDX-License-Identifier: MIT
// Operations that write links take mutable elements; the message says that
// constness, not the type, is the reason. QV_REJECT_member writes through
// a member link.
#include <QV.hpp>

struct Task {
  QV_operand link;
  int id;
  QV_operand timer;
};

int main() {
  Task a{};
#ifdef QV_BREAK_RULE
  const Task *at = &a;
#else
  Task *at = &a;
#endif
#ifdef QV_REJECT_member
  return qv::drop<&Task::timer>(at) ? 1 : 0;
#else
  return qv::drop(at) ? 1 : 0;
#endif
}
