// SPDX-License-Identifier: MIT
// A for_each callable returns void or qv::visit, never a bare status number.
#include <QV.hpp>

struct Task {
  QV_operand link;
  int id;
};

int main() {
  Task t{};
#ifdef QV_BREAK_RULE
  qv::for_each(&t, [](Task &) { return -1; });
#else
  qv::for_each(&t, [](Task &) { return qv::visit::stop; });
#endif
}
