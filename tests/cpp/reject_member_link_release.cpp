// SPDX-License-Identifier: MIT
// erase(), free_all(), erase_if() and unique() release with free(), which
// needs the block's start: through a member link they would hand it the
// member's address, so they do not compile, and the message names the
// disposer form. Through the record's own first link they do.
// QV_REJECT_<name> picks the operation.
#include <QV.hpp>

struct Task {
  QV_operand run;  // its own link, at its start
  int id;
  QV_operand timer;  // a second list's link, further in
};

#ifdef QV_BREAK_RULE
#define QV_THROUGH <&Task::timer>
#else
#define QV_THROUGH
#endif

int main() {
  Task *t = nullptr;
#if defined(QV_REJECT_free_all)
  qv::free_all QV_THROUGH(t);
  return 0;
#elif defined(QV_REJECT_erase_if)
  return qv::erase_if QV_THROUGH(t, [](const Task &) { return true; }) ==
         nullptr;
#elif defined(QV_REJECT_unique)
  return qv::unique QV_THROUGH(
             t, [](const Task &, const Task &) { return true; }) != 0;
#else
  return qv::erase QV_THROUGH(t) ? 1 : 0;
#endif
}
