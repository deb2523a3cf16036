// SPDX-License-Identifier: MIT
// erase(), free_all(), erase_if() and unique() release with free(), which
// runs no destructor: a type that has one is turned away, and the message
// names the disposer form of the operation used. QV_REJECT_<name> picks
// the operation.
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
#if defined(QV_REJECT_free_all)
  qv::free_all(t);
  return 0;
#elif defined(QV_REJECT_erase_if)
  return qv::erase_if(t, [](const Task &) { return true; }) == nullptr;
#elif defined(QV_REJECT_unique)
  return qv::unique(t, [](const Task &, const Task &) { return true; }) ==
         nullptr;
#else
  return qv::erase(t) ? 1 : 0;
#endif
}
