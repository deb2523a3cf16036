// SPDX-License-Identifier: MIT
// erase() and free_all() release with free(), which runs no destructor: a
// type that has one is turned away, and the message names the disposer
// forms.
#include <QV.hpp>

struct Task {
  QV_operand link;
  int id;
#ifdef QV_BREAK_RULE
  ~Task() { id = 0; }
#endif
};

int main() {
  Task *t = nullptr;
  return qv::erase(t) ? 1 : 0;
}
