// libFuzzer target: the input is a sequence of operations over a pool of
// eight element slots. Each operation runs on the real elements and on the
// sequence model in lockstep; after every step every link, result, release
// and visit must agree and every list must be sound. Inputs that would break
// a caller's limit (say, appending an element to its own list) are skipped,
// so every failure is the library's.
#include <QV.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/list_model.hpp"
#include "support/recording_free.hpp"

namespace {

using qv_test::FreeRecorder;
using qv_test::ListModel;
using qv_test::ModelLinks;

constexpr int kSlots = 8;

struct Element {
  QV_operand link;
  int slot;
};

[[noreturn]] void Fault(const char *what) {
  std::fprintf(stderr, "qv_fuzz: %s\n", what);
  std::abort();
}

class Input {
 public:
  Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // A slot, or -1 for NULL (one value in nine).
  int Slot() {
    const int value = Byte() % (kSlots + 1);
    return value == kSlots ? -1 : value;
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

class Harness {
 public:
  Harness() : address_(kSlots, nullptr) {}
  ~Harness() {
    // Release what the input left behind, through the library where it can.
    for (int slot = 0; slot < kSlots; ++slot) {
      if (address_[slot] == nullptr) continue;
      if (model_.Linked(slot)) {
        Released([&] { QV_free(address_[slot]); },
                 [&] { model_.ReleaseList(slot); });
      } else {
        std::free(address_[slot]);
        address_[slot] = nullptr;
      }
    }
  }

  void Step(Input &in) {
    const int x = in.Slot();
    const int y = in.Slot();
    switch (in.Byte() % 13) {
      case 0:
        New(x);
        break;
      case 1:
        Walk(x, true);
        break;
      case 2:
        Walk(x, false);
        break;
      case 3:
        Append(x, y);
        break;
      case 4:
        Prepend(x, y);
        break;
      case 5:
        Insert(x, y, false);
        break;
      case 6:
        Insert(x, y, true);
        break;
      case 7:
        Unlink(x, false);
        break;
      case 8:
        Unlink(x, true);
        break;
      case 9:
        FreeList(x);
        break;
      case 10:
        Iterate(x, in);
        break;
      case 11:
        Clear(x);
        break;
      case 12:
        Release(x);
        break;
    }
    Check();
  }

 private:
  bool Linked(int slot) const { return slot >= 0 && model_.Linked(slot); }
  bool TakenOut(int slot) const { return slot >= 0 && model_.TakenOut(slot); }
  bool Lone(int slot) { return Linked(slot) && model_.Length(slot) == 1; }
  void *At(int slot) const { return slot < 0 ? nullptr : address_[slot]; }

  // Runs `call` with free() recorded, then `model`, and checks that exactly
  // the elements the model released were freed, in its order.
  template <typename Call, typename Model>
  void Released(Call call, Model model) {
    model_.ClearReleased();
    FreeRecorder recorder;
    call();
    const std::vector<void *> freed = recorder.Stop();
    model();
    std::vector<void *> want;
    for (int slot : model_.Released()) {
      want.push_back(address_[slot]);
      address_[slot] = nullptr;  // back to the pool
    }
    if (freed != want) Fault("released elements differ from the model");
  }

  void New(int x) {
    if (x < 0 || address_[x] != nullptr) return;
    auto *e = static_cast<Element *>(std::calloc(1, sizeof(Element)));
    if (e == nullptr) Fault("out of memory");
    e->slot = x;
    address_[x] = e;
    model_.AddLone(x);
  }

  void Walk(int x, bool first) {
    if (x >= 0 && !Linked(x)) return;
    void *got = first ? QV_get_first(At(x)) : QV_get_last(At(x));
    const int want = x < 0 ? -1 : first ? model_.Head(x) : model_.Tail(x);
    if (got != At(want)) Fault("walk found the wrong end");
  }

  void Append(int x, int y) {
    if ((x >= 0 && !Linked(x)) || !Linked(y)) return;
    const int head = model_.Head(y);  // an appendee is the head of a list
    if (x >= 0 && model_.SameList(x, head)) return;
    QV_append(At(x), At(head));
    if (x < 0) {
      model_.List(head).head_prev = nullptr;
    } else {
      model_.Join(x, head);
    }
  }

  void Prepend(int x, int y) {
    if ((x >= 0 && !Linked(x)) || !Linked(y)) return;
    const int tail = model_.Tail(y);  // a prependee is the tail of a list
    if (x >= 0 && model_.SameList(x, tail)) return;
    if (x < 0 && !Lone(tail)) return;
    QV_prepend(At(x), At(tail));
    if (x >= 0) model_.Join(tail, x);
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

  void Unlink(int x, bool erase) {
    if (x >= 0 && !Linked(x)) return;
    int32_t got = 0;
    int32_t want = -1;
    Released([&] { got = erase ? QV_erase(At(x)) : QV_drop(At(x)); },
             [&] {
               if (x >= 0) want = model_.Remove(x, address_, erase);
             });
    if (got != want) Fault("unlink status differs from the model");
  }

  void FreeList(int x) {
    if (x >= 0 && !Linked(x)) return;
    Released([&] { QV_free(At(x)); },
             [&] {
               if (x >= 0) model_.ReleaseList(x);
             });
  }

  // A caller clears the links of an element it took out.
  void Clear(int x) {
    if (!TakenOut(x)) return;
    auto *e = static_cast<Element *>(address_[x]);
    e->link.QV_next = e->link.QV_prev = nullptr;
    model_.MakeLone(x);
  }

  // A caller frees an element it took out.
  void Release(int x) {
    if (!TakenOut(x)) return;
    std::free(address_[x]);
    address_[x] = nullptr;
    model_.Forget(x);
  }

  // ---- Traversal, with the model stepped inside the visit function ----

  struct Walker {
    Harness *harness;
    uint8_t actions[8];
    int action_count;
    int visits = 0;
    int expected = -1;  // the element the model says comes next
    bool stopped = false;
  };

  static int32_t Visit(void *element, void *user_pointer) {
    auto *w = static_cast<Walker *>(user_pointer);
    Harness &h = *w->harness;
    const int cur = static_cast<Element *>(element)->slot;
    if (w->stopped) Fault("visited after the walk was stopped");
    if (cur != w->expected) Fault("visited out of the model's order");
    // The successor is taken before the visit function acts.
    w->expected = h.model_.After(cur);
    const uint8_t action = w->actions[w->visits++ % w->action_count];
    const int other = action >> 4 & 7;
    switch (action & 7) {
      case 0:
        return 0;
      case 1:
        return static_cast<int32_t>(action) - 200;  // negative or not, never -1
      case 2:
        w->stopped = true;
        return -1;
      case 3:
        h.Released([&] { QV_drop(element); },
                   [&] { h.model_.Remove(cur, h.address_, false); });
        return 0;
      case 4:
        h.Released([&] { QV_erase(element); },
                   [&] { h.model_.Remove(cur, h.address_, true); });
        return 0;
      case 5:  // link a lone element from elsewhere right after the visited
        if (h.Lone(other) && other != cur) {
          QV_insert_right(element, h.At(other));
          h.model_.InsertBeside(cur, other, true);
        }
        return 0;
      case 6:  // append a lone element from elsewhere through the visited
        if (h.Lone(other) && !h.model_.SameList(cur, other)) {
          QV_append(element, h.At(other));
          h.model_.Join(cur, other);
        }
        return 0;
      default:
        return 1;
    }
  }

  void Iterate(int x, Input &in) {
    if (x >= 0 && !Linked(x)) return;
    Walker w{this, {}, 1 + in.Byte() % 8};
    for (int i = 0; i < w.action_count; ++i) w.actions[i] = in.Byte();
    // A visit function must never remove the element after the one it is
    // given, and these never do: they act on the visited element only.
    if (x >= 0) w.expected = model_.Head(x);
    model_.ClearReleased();
    QV_iterate(At(x), &w, Visit);
    if (!w.stopped && w.expected != -1) Fault("the walk ended early");
  }

  // ---- Agreement and soundness after every step ----

  void Check() {
    for (int slot = 0; slot < kSlots; ++slot) {
      if (address_[slot] == nullptr) continue;
      auto *e = static_cast<Element *>(address_[slot]);
      const ModelLinks got{e->link.QV_next, e->link.QV_prev};
      if (!(got == model_.LinksOf(slot, address_))) {
        Fault("links differ from the model");
      }
      if (!Linked(slot)) continue;
      auto *next = static_cast<Element *>(e->link.QV_next);
      auto *prev = static_cast<Element *>(e->link.QV_prev);
      if (next != nullptr && next->link.QV_prev != e)
        Fault("next/prev disagree");
      if (prev != nullptr && prev->link.QV_next != e)
        Fault("prev/next disagree");
    }
  }

  std::vector<void *> address_;
  ListModel model_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Input in(data, size);
  Harness harness;
  while (!in.Done()) harness.Step(in);
  return 0;
}
