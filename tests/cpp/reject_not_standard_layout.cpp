// Must not compile: a virtual function makes the type non-standard-layout,
// so its address is not the address of its link.
#include <QV.hpp>

struct Wrong {
  QV_operand link;
  virtual ~Wrong() = default;
};

int main() {
  Wrong w;
  return static_cast<int>(qv::length(&w));
}
