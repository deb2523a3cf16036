// Must not compile: the first member is not the link.
#include <QV.hpp>

struct Wrong {
  int id;
  QV_operand link;
};

int main() {
  Wrong w{};
  return qv::first(&w) == nullptr;
}
