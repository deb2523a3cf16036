// Must not compile: a for_each callable returns void or qv::visit, never a
// bare status number.
#include <QV.hpp>

struct Item {
  QV_operand link;
  int value;
};

int main() {
  Item item{};
  qv::for_each(&item, [](Item &) { return -1; });
}
