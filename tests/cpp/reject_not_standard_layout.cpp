// SPDX-License-Identifier: MIT
// A type that begins with its link but is not standard-layout (here, for a
// virtual destructor, which adds a hidden pointer) does not qualify: its
// address need not be its link's.
#include <QV.hpp>

struct Task {
  QV_operand link;
  int id;
#ifdef QV_BREAK_RULE
  virtual ~Task() = default;
#endif
};

int main() {
  Task t{};
  return static_cast<int>(qv::length(&t));
}
