// SPDX-License-Identifier: MIT
// The C++ view's own loops, forward and back: what inline_unchanged.sh
// compiles with QV.hpp as it is and with its QV_CHECKED parts taken out.
#include <QV.hpp>

struct Item : QV_operand {
  long key;
};

long every_view(Item *list);

long every_view(Item *list) {
  long sum = 0;
  for (const Item &e : qv::elements(list)) sum += e.key;
  for (const Item &e : qv::reverse_elements(list)) sum -= e.key;
  auto view = qv::elements(list);
  for (auto i = view.end(); i != view.begin();) sum += (--i)->key;
  return sum;
}
