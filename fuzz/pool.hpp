// SPDX-License-Identifier: MIT
// What both fuzz targets share: the reader of the input, the pool of
// element slots run beside the sequence model, and the steps of the ten
// that both take the same way. Each target's operation codes, its own
// steps and its own checks stay in its file: its input format is its own.
#ifndef QV_FUZZ_POOL_HPP
#define QV_FUZZ_POOL_HPP

#include <QV.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/list_model.hpp"
#include "support/recording_free.hpp"

namespace qv_fuzz {

// The name a target prints before what went wrong; each target defines it.
extern const char kTarget[];

[[noreturn]] inline void Fault(const char *what) {
  std::fprintf(stderr, "%s: %s\n", kTarget, what);
  std::abort();
}

// Bytes past the end read as 0, so every input is a whole run.
template <int kSlots>
class Input {
 public:
  Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // A slot, or -1 for NULL (one value in kSlots + 1).
  int Slot() {
    const int value = Byte() % (kSlots + 1);
    return value == kSlots ? -1 : value;
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

// The slots and the model they must agree with. Slot -1 is NULL
// throughout; an empty slot is one whose element was released.
// `Element` starts with its QV_operand `link` and holds its `slot`.
template <typename Element, int kSlots>
class Pool {
 protected:
  Pool() : address_(kSlots, nullptr) {}
  ~Pool() {
    // Release what the input left behind, through the library where it
    // can, and check that it frees what the model says.
    for (int slot = 0; slot < kSlots; ++slot) {
      if (address_[slot] == nullptr) continue;
      if (model_.Linked(slot)) {
        ReleasedAsModel([&] { QV_free(address_[slot]); },
                        [&] { model_.ReleaseList(slot); });
      } else {
        std::free(address_[slot]);
        address_[slot] = nullptr;
      }
    }
  }
  Pool(const Pool &) = delete;
  Pool &operator=(const Pool &) = delete;

  bool Linked(int slot) const { return slot >= 0 && model_.Linked(slot); }
  bool TakenOut(int slot) const { return slot >= 0 && model_.TakenOut(slot); }
  bool Lone(int slot) { return Linked(slot) && model_.Length(slot) == 1; }
  Element *At(int slot) const {
    return slot < 0 ? nullptr : static_cast<Element *>(address_[slot]);
  }

  // A lone element in an empty slot; nullptr when the slot is NULL or
  // holds one already.
  Element *New(int x) {
    if (x < 0 || address_[x] != nullptr) return nullptr;
    auto *e = static_cast<Element *>(std::calloc(1, sizeof(Element)));
    if (e == nullptr) Fault("out of memory");
    e->slot = x;
    address_[x] = e;
    model_.AddLone(x);
    return e;
  }

  // Checks that `freed` holds exactly the elements of `want`, in that
  // order; their slots go back to the pool.
  void ExpectFreed(const std::vector<void *> &freed,
                   const std::vector<int> &want) {
    std::vector<void *> expected;
    for (int slot : want) {
      expected.push_back(address_[slot]);
      address_[slot] = nullptr;
    }
    if (freed != expected) Fault("released elements differ from the model");
  }

  // Runs `call` with free() recorded and checks that exactly `want` were
  // released, in that order.
  template <typename Call>
  void Released(Call call, const std::vector<int> &want) {
    qv_test::FreeRecorder recorder;
    call();
    ExpectFreed(recorder.Stop(), want);
  }

  // Runs `call` with free() recorded, then `model`, and checks that
  // exactly the elements the model released were freed, in its order.
  template <typename Call, typename Model>
  void ReleasedAsModel(Call call, Model model) {
    model_.ClearReleased();
    qv_test::FreeRecorder recorder;
    call();
    const std::vector<void *> freed = recorder.Stop();
    model();
    ExpectFreed(freed, model_.Released());
  }

  void Insert(int x, int y, bool right) {
    // An insertee belongs to no list: lone, or taken out with stale links.
    if ((x >= 0 && !Linked(x)) || x == y) return;
    if (!Lone(y) && !TakenOut(y)) return;
    if (right) {
      QV_insert_right(At(x), At(y));
    } else {
      QV_insert_left(At(x), At(y));
    }
    if (x < 0) {
      model_.MakeLone(y);
    } else {
      model_.InsertBeside(x, y, right);
    }
  }

  // A caller clears the links of an element it took out.
  void Clear(int x) {
    if (!TakenOut(x)) return;
    At(x)->link.QV_next = At(x)->link.QV_prev = nullptr;
    model_.MakeLone(x);
  }

  // A caller frees an element it took out.
  void Release(int x) {
    if (!TakenOut(x)) return;
    std::free(address_[x]);
    address_[x] = nullptr;
    model_.Forget(x);
  }

  // The element in `slot` holds the links the model says it holds.
  void CheckLinks(int slot) const {
    const Element *e = At(slot);
    const qv_test::Links got{e->link.QV_next, e->link.QV_prev};
    if (!(got == model_.LinksOf(slot, address_))) {
      Fault("links differ from the model");
    }
  }

  std::vector<void *> address_;
  qv_test::ListModel model_;
};

}  // namespace qv_fuzz

#endif  // QV_FUZZ_POOL_HPP
