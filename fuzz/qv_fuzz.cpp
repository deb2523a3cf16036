// SPDX-License-Identifier: MIT
// libFuzzer target: the input is a sequence of operations over a pool of
// sixteen element slots. Each operation runs on the real elements and on the
// sequence model in lockstep; after every step every link, result, release
// and visit must agree and every list must be sound. Inputs that would break
// a caller's limit (say, appending an element to its own list) are skipped,
// so every failure is the library's.
//
// What a caller may do and the input can say:
// - any element of a list as the operand, chosen by slot or as the head,
//   the tail or the middle of the slot's list;
// - a whole list handed to QV_append by its head and to QV_prepend by its
//   tail;
// - walks, appends, frees and QV_iterate that start at a dropped element,
//   following the stale links it kept, as long as they lead to elements
//   that are alive and, for what writes, to an end of a list;
// - visit functions that return any value, stop, drop or erase the visited
//   element or any other but the next, insert a lone element on either
//   side, append or prepend whole lists through the visited element, walk,
//   run another QV_iterate inside, or throw;
// - a NULL user pointer.
#include <QV.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pool.hpp"

namespace qv_fuzz {
const char kTarget[] = "qv_fuzz";
}  // namespace qv_fuzz

namespace {

using qv_fuzz::Fault;
using qv_test::Links;

constexpr int kSlots = 16;
constexpr int kUnsafe = -2;  // a stale way that the input may not follow

struct Element {
  QV_operand link;
  int slot;
};

// What a visit function throws; the walk must end and the lists stay sound.
struct Thrown {};

using Input = qv_fuzz::Input<kSlots>;

class Harness : qv_fuzz::Pool<Element, kSlots> {
 public:
  void Step(Input &in) {
    const int x = in.Slot();
    const int y = in.Slot();
    switch (in.Byte() % 13) {
      case 0:
        New(x);
        break;
      case 1:
        Walk(Pick(x, in.Byte()), true);
        break;
      case 2:
        Walk(Pick(x, in.Byte()), false);
        break;
      case 3:
        Append(Pick(x, in.Byte()), y);
        break;
      case 4:
        Prepend(Pick(x, in.Byte()), y);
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
        FreeList(Pick(x, in.Byte()));
        break;
      case 10:
        Iterate(Pick(x, in.Byte()), in);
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
  // The live slot at an address, or -1.
  int SlotAt(const void *p) const {
    for (int slot = 0; p != nullptr && slot < kSlots; ++slot) {
      if (address_[slot] == p) return slot;
    }
    return -1;
  }

  // Which element of the slot's list is the operand: the slot itself, the
  // head, the tail or the middle. A dropped element stands for itself.
  int Pick(int slot, uint8_t how) {
    if (!Linked(slot)) return slot;
    const std::vector<int> &ids = model_.List(slot).ids;
    switch (how % 4) {
      case 1:
        return ids.front();
      case 2:
        return ids.back();
      case 3:
        return ids[ids.size() / 2];
      default:
        return slot;
    }
  }

  // Where following QV_prev (first) or QV_next from a slot ends, by the
  // links the model says each element holds: -1 for NULL; kUnsafe when the
  // way leaves the live elements or does not end, or the slot is empty.
  int ModelEnd(int slot, bool first) const {
    if (slot < 0) return -1;
    if (address_[slot] == nullptr) return kUnsafe;
    int cur = slot;
    for (int steps = 0; steps <= kSlots; ++steps) {
      const Links links = model_.LinksOf(cur, address_);
      const void *p = first ? links.prev : links.next;
      if (p == nullptr) return cur;
      cur = SlotAt(p);
      if (cur < 0) return kUnsafe;
    }
    return kUnsafe;
  }

  // The end that an operation starting at `slot` writes at: for a linked
  // slot its list's end; for a dropped one the end its stale links reach,
  // which must be an element of a list (-1 for NULL, kUnsafe otherwise).
  int EndToWrite(int slot, bool first) const {
    const int end = ModelEnd(slot, first);
    if (end == kUnsafe || (end >= 0 && !Linked(end))) return kUnsafe;
    return end;
  }

  // From a list element, or from a dropped one along its stale links.
  void Walk(int x, bool first) {
    const int want = ModelEnd(x, first);
    if (want == kUnsafe) return;
    void *got = first ? QV_get_first(At(x)) : QV_get_last(At(x));
    if (got != At(want)) Fault("walk found the wrong end");
  }

  void Append(int x, int y) {
    const int tail = EndToWrite(x, false);
    if (tail == kUnsafe || !Linked(y)) return;
    const int head = model_.Head(y);  // the whole list, by its head
    if (tail >= 0 && model_.SameList(tail, head)) return;
    QV_append(At(x), At(head));
    if (tail < 0) {
      model_.List(head).head_prev = nullptr;
    } else {
      model_.Join(tail, head);
    }
  }

  void Prepend(int x, int y) {
    const int head = EndToWrite(x, true);
    if (head == kUnsafe || !Linked(y)) return;
    const int tail = model_.Tail(y);  // the whole list, by its tail
    if (head >= 0 && model_.SameList(head, tail)) return;
    if (head < 0 && !Lone(tail)) return;  // onto nothing: alone only
    QV_prepend(At(x), At(tail));
    if (head >= 0) model_.Join(tail, head);
  }

  void Unlink(int x, bool erase) {
    if (x >= 0 && !Linked(x)) return;
    int32_t got = 0;
    int32_t want = -1;
    ReleasedAsModel([&] { got = erase ? QV_erase(At(x)) : QV_drop(At(x)); },
                    [&] {
                      if (x >= 0) want = model_.Remove(x, address_, erase);
                    });
    if (got != want) Fault("unlink status differs from the model");
  }

  void FreeList(int x) {
    const int head = EndToWrite(x, true);
    if (head == kUnsafe) return;
    ReleasedAsModel([&] { QV_free(At(x)); },
                    [&] {
                      if (head >= 0) model_.ReleaseList(head);
                    });
  }

  // ---- Traversal, with the model stepped inside the visit function ----

  static constexpr int kMaxActions = 16;

  struct Walker {
    Harness *harness;
    void *user_pointer;  // what QV_iterate was given
    uint8_t actions[kMaxActions];
    int action_count;
    int visits = 0;
    int expected = -1;  // the element the model says comes next
    bool stopped = false;
  };

  // The walker of a QV_iterate given a NULL user pointer.
  static Walker *current;

  static int32_t Visit(void *element, void *user_pointer) {
    Walker *w =
        user_pointer == nullptr ? current : static_cast<Walker *>(user_pointer);
    if (w == nullptr || user_pointer != w->user_pointer) {
      Fault("the user pointer is not the one given");
    }
    Harness &h = *w->harness;
    const int cur = static_cast<Element *>(element)->slot;
    if (w->stopped) Fault("visited after the walk was stopped");
    if (cur != w->expected) Fault("visited out of the model's order");
    // The successor is taken before the visit function acts.
    w->expected = h.model_.After(cur);
    const uint8_t action = w->actions[w->visits++ % w->action_count];
    return h.Act(*w, cur, action & 15, action >> 4);
  }

  // One visit function action; `other` names a slot. None removes the
  // element after the visited one: that is the one thing a visit function
  // must not do.
  int32_t Act(Walker &w, int cur, int kind, int other) {
    void *element = At(cur);
    switch (kind) {
      case 1:  // any other value, negative or not: never -1
        return other < 7 ? other - 8 : other - 6;
      case 2:
        w.stopped = true;
        return -1;
      case 3:
      case 4:  // the visited element itself
        Unlink(cur, kind == 4);
        return 0;
      case 5:
      case 6:  // a lone element from elsewhere, on either side
        if (Lone(other) && other != cur) {
          const bool right = kind == 5;
          if (right) {
            QV_insert_right(element, At(other));
          } else {
            QV_insert_left(element, At(other));
          }
          model_.InsertBeside(cur, other, right);
        }
        return 0;
      case 7:  // another whole list behind the tail, through the visited
        if (Linked(other) && !model_.SameList(cur, other)) {
          const int head = model_.Head(other);
          QV_append(element, At(head));
          model_.Join(cur, head);
        }
        return 0;
      case 8:  // another whole list before the head, through the visited
        if (Linked(other) && !model_.SameList(cur, other)) {
          const int tail = model_.Tail(other);
          QV_prepend(element, At(tail));
          model_.Join(tail, cur);
        }
        return 0;
      case 9:
      case 10:  // any element but the visited and the next: one behind,
                // two or more ahead, or on another list
        if (Linked(other) && other != cur && other != w.expected) {
          Unlink(other, kind == 10);
        }
        return 0;
      case 11:  // a walk from inside
        Walk(Linked(other) ? other : cur, other % 2 == 0);
        return 0;
      case 12:  // another QV_iterate from inside
        Nested(Linked(other) ? other : cur, other % 4);
        return 0;
      case 13:
        w.stopped = true;
        throw Thrown{};
      default:
        return 0;
    }
  }

  // A QV_iterate inside a visit function, one that only reads: it must
  // visit the list of its operand head to tail, and stop after
  // `stop_after` visits (0: never).
  struct Reader {
    int stop_after;
    std::vector<int> seen;
  };

  static int32_t Read(void *element, void *user_pointer) {
    auto *r = static_cast<Reader *>(user_pointer);
    r->seen.push_back(static_cast<Element *>(element)->slot);
    return static_cast<int>(r->seen.size()) == r->stop_after ? -1 : 0;
  }

  void Nested(int x, int stop_after) {
    Reader r{stop_after, {}};
    r.seen.reserve(kSlots);
    QV_iterate(At(x), &r, Read);
    std::vector<int> want = model_.List(x).ids;
    if (stop_after > 0 && static_cast<int>(want.size()) > stop_after) {
      want.resize(static_cast<size_t>(stop_after));
    }
    if (r.seen != want) Fault("nested iterate visited out of order");
  }

  void Iterate(int x, Input &in) {
    const int head = EndToWrite(x, true);
    const uint8_t header = in.Byte();
    if (head == kUnsafe) return;
    Walker w{this, nullptr, {}, 1 + header % kMaxActions};
    const bool null_user_pointer = (header & 0x80) != 0;
    w.user_pointer = null_user_pointer ? nullptr : &w;
    for (int i = 0; i < w.action_count; ++i) w.actions[i] = in.Byte();
    w.expected = head;
    model_.ClearReleased();
    Walker *outer = current;
    if (null_user_pointer) current = &w;
    try {
      QV_iterate(At(x), w.user_pointer, Visit);
    } catch (const Thrown &) {
      // The visit function ended the walk by throwing.
    }
    current = outer;
    if (!w.stopped && w.expected != -1) Fault("the walk ended early");
  }

  // ---- Agreement and soundness after every step ----

  void Check() {
    for (int slot = 0; slot < kSlots; ++slot) {
      if (address_[slot] == nullptr) continue;
      CheckLinks(slot);
      if (!Linked(slot)) continue;
      const Element *e = At(slot);
      auto *next = static_cast<Element *>(e->link.QV_next);
      auto *prev = static_cast<Element *>(e->link.QV_prev);
      if (next != nullptr && next->link.QV_prev != e)
        Fault("next/prev disagree");
      if (prev != nullptr && prev->link.QV_next != e)
        Fault("prev/next disagree");
    }
  }
};

Harness::Walker *Harness::current = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Input in(data, size);
  Harness harness;
  while (!in.Done()) harness.Step(in);
  return 0;
}
