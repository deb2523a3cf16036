// SPDX-License-Identifier: MIT
// A type that begins with its link but has a virtual function (here a
// virtual destructor) does not qualify: the hidden pointer the function
// adds may come first, where the link must be.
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
