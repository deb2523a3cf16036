// SPDX-License-Identifier: MIT
// libFuzzer target for QV_algorithms.h and its typed forms in QV.hpp: the
// input is a sequence of operations over a pool of eight element slots,
// mixing the ten operations of QV.h (so that lists of every shape, lone
// elements and elements taken out appear) with sort, merge, insert_sorted,
// reverse, splice, detach, erase_if and unique (each also with a disposer
// of the caller's), and reading every list with the loops, length, contains and
// check. Each runs on the real elements and on the
// sequence model in lockstep; after every step every link, result and release
// must agree. Inputs that would break a caller's limit are skipped, so every
// failure is the library's.
#include <QV.h>
#include <QV_algorithms.h>

#include <QV.hpp>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pool.hpp"

namespace qv_fuzz {
const char kTarget[] = "algorithms_fuzz";
}  // namespace qv_fuzz

namespace {

using qv_fuzz::Fault;
using qv_test::ModelList;

// EraseIf picks its elements with one bit per slot of a uint8_t mask, so eight is as far as this
// can go without widening Picks::mask as well.
constexpr int kSlots = 8;

// The link comes first, so the void pointers the C calls pass and return are cast straight to
// Element. The slot number lets a callback or a returned handle be compared with the model, which
// knows elements by slot and not by address.
struct Element {
  QV_operand link;
  int slot;
  int key;  // from a small alphabet, so that ties are frequent
};

using Input = qv_fuzz::Input<kSlots>;

// Gives 1, 0 or -1: keys 2 and 0 give 1, equal keys give 0. It must order as Less does, since the
// C and typed forms are held to the same model, and its 0 is also what makes two elements
// duplicates for QV_unique.
int32_t CompareKeys(const void *first, const void *second,
                    void * /*user_pointer*/) {
  const int x = static_cast<const Element *>(first)->key;
  const int y = static_cast<const Element *>(second)->key;
  return (x > y) - (x < y);
}

bool Less(const Element &x, const Element &y) { return x.key < y.key; }

// Each operation first returns early if its slots do not meet the call's preconditions, then runs
// the library on the real elements, makes the same change to model_ and compares results through
// slot numbers. Changing one side without the other shows up as a Fault, here or in a later step.
class Harness : qv_fuzz::Pool<Element, kSlots> {
 public:
  // The operation byte and two slots are read for every step, and some cases read one more value.
  // The low four bits choose the case and the high ones its variant: 0xEA has low bits 10, and
  // with 0x40, 0x20 and 0x80 set it runs Unique with a disposer in the typed form.
  void Step(Input &in) {
    const uint8_t op = in.Byte();
    const int x = in.Slot();
    const int y = in.Slot();
    const bool typed = (op & 0x80) != 0;  // the C++ form, where there is one
    switch (op % 16) {
      case 0:
        New(x, in.Byte());
        break;
      case 1:
        Append(x, y);
        break;
      case 2:
        Prepend(x, y);
        break;
      case 3:
        Insert(x, y, (op & 0x40) != 0);
        break;
      case 4:
        // Bit 0x20 chooses Detach, which clears the links and returns a handle. Without it, bit
        // 0x40 chooses between erasing and dropping.
        if ((op & 0x20) != 0) {
          Detach(x, typed);
        } else {
          Unlink(x, (op & 0x40) != 0);
        }
        break;
      case 5:
        FreeList(x);
        break;
      case 6:
        Iterate(x, y);
        break;
      case 7:
        Clear(x);
        break;
      case 8:
        Release(x);
        break;
      case 9:
        Sort(x, typed);
        break;
      case 10:
        if ((op & 0x40) != 0) {
          Unique(x, typed, (op & 0x20) != 0);
        } else {
          InsertSorted(x, y, typed);
        }
        break;
      case 11:
        Merge(x, y, typed);
        break;
      case 12:
        Reverse(x, typed);
        break;
      case 13:
      // Two of the sixteen values lead to Splice, which needs a third slot: x is where the run
      // goes, y and the extra slot are its ends.
      case 14:
        Splice(x, y, in.Slot(), typed);
        break;
      case 15:
        EraseIf(x, in.Byte(), typed, (op & 0x40) != 0);
        break;
    }
    Check();
  }

 private:
  // NULL maps to -1, the value the operations below use for "no element", so one comparison covers
  // empty results too. Anything else is read through, so it must still be allocated.
  int SlotOf(const void *element) const {
    return element == nullptr ? -1
                              : static_cast<const Element *>(element)->slot;
  }
  int Key(int slot) const { return At(slot)->key; }
  // The slot has to be on one of the model's lists; the index counts from that list's head.
  int Position(int slot) {
    const auto &ids = model_.List(slot).ids;
    return static_cast<int>(std::find(ids.begin(), ids.end(), slot) -
                            ids.begin());
  }

  // ---- The ten, enough of each to reach every shape ----

  void New(int x, uint8_t key) {
    // Keys are 0, 1 or 2, so with eight slots equal keys are common and the stability of sort,
    // merge and insert_sorted gets tested.
    if (Element *e = Pool::New(x)) e->key = key % 3;
  }

  void Append(int x, int y) {
    if ((x >= 0 && !Linked(x)) || !Linked(y)) return;
    // The whole of y's list is joined on, so the call gets its head whichever element y is.
    const int head = model_.Head(y);
    if (x >= 0 && model_.SameList(x, head)) return;
    if (x < 0) return;  // a list is its own list already
    QV_append(At(x), At(head));
    model_.Join(x, head);
  }

  void Prepend(int x, int y) {
    if (!Linked(x) || !Linked(y)) return;
    // The mirror of Append: y's list goes in front of x's, so it is handed over by its tail, and
    // the model joins with that list first.
    const int tail = model_.Tail(y);
    if (model_.SameList(x, tail)) return;
    QV_prepend(At(x), At(tail));
    model_.Join(tail, x);
  }

  void Unlink(int x, bool erase) {
    if (!Linked(x)) return;
    int32_t got = 0;
    // The second argument names the slots that must be released during the call: x alone for an
    // erase, none for a drop.
    Released([&] { got = erase ? QV_erase(At(x)) : QV_drop(At(x)); },
             erase ? std::vector<int>{x} : std::vector<int>{});
    const int32_t want = model_.Remove(x, address_, erase);
    model_.ClearReleased();
    if (got != want) Fault("unlink status differs from the model");
  }

  void FreeList(int x) {
    if (!Linked(x)) return;
    // A copy, because ReleaseList takes the list out of the model while the slots are still needed
    // as the expected releases.
    const std::vector<int> ids = model_.List(x).ids;
    model_.ReleaseList(x);
    model_.ClearReleased();
    Released([&] { QV_free(At(x)); }, ids);
  }

  // The callback given to QV_iterate captures nothing, so the harness and the record of visits
  // reach it through user_pointer.
  struct Seen {
    const Harness *harness;
    std::vector<int> slots;
  };

  void Iterate(int x, int y) {
    if (!Linked(x)) return;
    Seen seen{this, {}};
    seen.slots.reserve(kSlots);
    QV_iterate(At(x), &seen, [](void *element, void *user_pointer) -> int32_t {
      auto *s = static_cast<Seen *>(user_pointer);
      s->slots.push_back(s->harness->SlotOf(element));
      return 0;
    });
    const std::vector<int> &ids = model_.List(x).ids;
    if (seen.slots != ids) Fault("visited out of order");
    // QV_iterate is run on any linked x, but the loops, length, contains and check are compared
    // only where both outer links are NULL.
    if (!SoundEnds(x)) return;
    Loops(x);
    if (QV_length(At(x)) != ids.size() || qv::length(At(x)) != ids.size())
      Fault("length differs from the model");
    // y may be empty or off every list; contains is still called then and has to say no.
    const bool want = Linked(y) && model_.SameList(x, y);
    if ((QV_contains(At(x), At(y)) != 0) != want ||
        qv::contains(At(x), At(y)) != want)
      Fault("contains differs from the model");
    if (QV_check(At(x)) != 0 || qv::check(At(x)) != qv::defect::none)
      Fault("check found a sound list broken");
  }

  // Each loop visits the list as the model orders it.
  void Loops(int x) {
    std::vector<int> ids = model_.List(x).ids;
    std::vector<int> got;
    Element *e = nullptr;
    Element *other = nullptr;
    // The plain and the safe loop add to the same record, so a list 2, 5 should read 2, 5, 2, 5.
    // Reversing that doubled sequence below gives 5, 2, 5, 2, which is what the two reverse loops
    // should produce.
    QV_FOREACH(e, At(x)) got.push_back(e->slot);
    QV_FOREACH_SAFE(e, other, At(x)) got.push_back(e->slot);
    std::vector<int> twice = ids;
    twice.insert(twice.end(), ids.begin(), ids.end());
    if (got != twice) Fault("a forward loop visited out of order");
    got.clear();
    QV_FOREACH_REVERSE(e, At(x)) got.push_back(e->slot);
    QV_FOREACH_REVERSE_SAFE(e, other, At(x)) got.push_back(e->slot);
    std::reverse(twice.begin(), twice.end());
    if (got != twice) Fault("a reverse loop visited out of order");
  }

  // The list's ends are NULL, as QV_check asks of a sound list.
  bool SoundEnds(int x) {
    const ModelList &list = model_.List(x);
    return list.head_prev == nullptr && list.tail_next == nullptr;
  }

  // ---- The five ----

  void Sort(int x, bool typed) {
    // A negative x is let through on purpose: it stands for a NULL handle, for which the result
    // must be NULL.
    if (x >= 0 && !Linked(x)) return;
    Element *head =
        typed ? qv::sort(At(x), Less)
              : static_cast<Element *>(QV_sort(At(x), nullptr, CompareKeys));
    if (x < 0) {
      if (head != nullptr) Fault("sorted something out of NULL");
      return;
    }
    ModelList &list = model_.List(x);
    // A stable sort, so the library is held to keeping ties in order: slots 0, 1, 2 with keys 1,
    // 0, 1 must become 1, 0, 2, and 1, 2, 0 would be a fault.
    std::stable_sort(list.ids.begin(), list.ids.end(),
                     [this](int a, int b) { return Key(a) < Key(b); });
    if (SlotOf(head) != list.ids.front()) Fault("sort returned the wrong head");
  }

  bool SortedList(int x) {
    const auto &ids = model_.List(x).ids;
    return std::is_sorted(ids.begin(), ids.end(),
                          [this](int a, int b) { return Key(a) < Key(b); });
  }

  void Merge(int x, int y, bool typed) {
    if ((x >= 0 && !Linked(x)) || (y >= 0 && !Linked(y))) return;
    if (x >= 0 && y >= 0 && model_.SameList(x, y)) return;
    // Merge expects sorted input, so unsorted lists are skipped. Ties count as sorted.
    if ((x >= 0 && !SortedList(x)) || (y >= 0 && !SortedList(y))) return;
    Element *head = typed ? qv::merge(At(x), At(y), Less)
                          : static_cast<Element *>(
                                QV_merge(At(x), At(y), nullptr, CompareKeys));
    int want = -1;
    if (x >= 0 && y >= 0) {
      model_.Join(x, y);  // first list first, then a stable sort
      ModelList &list = model_.List(x);
      std::stable_sort(list.ids.begin(), list.ids.end(),
                       [this](int a, int b) { return Key(a) < Key(b); });
      want = list.ids.front();
    } else if (x >= 0 || y >= 0) {
      // With one side NULL the other list comes back unchanged, so only its head is looked up.
      // With both NULL, want stays -1.
      want = model_.Head(x >= 0 ? x : y);
    }
    if (SlotOf(head) != want) Fault("merge returned the wrong head");
  }

  void Reverse(int x, bool typed) {
    if (x >= 0 && !Linked(x)) return;
    Element *head =
        typed ? qv::reverse(At(x)) : static_cast<Element *>(QV_reverse(At(x)));
    if (x < 0) {
      if (head != nullptr) Fault("reversed something out of NULL");
      return;
    }
    ModelList &list = model_.List(x);
    std::reverse(list.ids.begin(), list.ids.end());
    // The old head becomes the tail, so what its outer link held is now expected beyond the new
    // tail, and the other way round.
    std::swap(list.head_prev, list.tail_next);
    if (SlotOf(head) != list.ids.front())
      Fault("reverse returned the wrong head");
  }

  void Splice(int at, int first, int last, bool typed) {
    if (!Linked(first) || !Linked(last) || !model_.SameList(first, last))
      return;
    // The call needs first at or before last, and the input gives them in either order.
    if (Position(first) > Position(last)) std::swap(first, last);
    // A negative position has no element to check; the run then becomes a list of its own.
    // Otherwise the position must lie outside the run, since the run cannot be put after one of
    // its own elements.
    if (at >= 0) {
      if (!Linked(at)) return;
      if (model_.SameList(at, first) && Position(at) >= Position(first) &&
          Position(at) <= Position(last))
        return;  // on the run
    }
    if (typed) {
      qv::splice(At(at), At(first), At(last));
    } else {
      QV_splice(At(at), At(first), At(last));
    }
    // The model: cut the run out, then put it where it goes.
    std::vector<ModelList> &lists = model_.Lists();
    const int from = model_.ListOf(first);
    std::vector<int> &ids = lists[from].ids;
    const auto begin = ids.begin() + Position(first);
    const auto end = ids.begin() + Position(last) + 1;
    // Copied before the erase, which invalidates both iterators. For a list 0, 1, 2, 3 with run 1
    // to 2 and position 3, cutting leaves 0, 3 and the result is 0, 3, 1, 2.
    const std::vector<int> run(begin, end);
    ids.erase(begin, end);
    if (ids.empty()) lists.erase(lists.begin() + from);
    if (at < 0) {
      lists.push_back({run, nullptr, nullptr});
    } else {
      // Looked up afresh, because erasing an emptied list above shifts the lists behind it.
      std::vector<int> &into = model_.List(at).ids;
      into.insert(std::find(into.begin(), into.end(), at) + 1, run.begin(),
                  run.end());
    }
  }

  // Out of a sound list, links cleared; back comes the old successor, else
  // the old predecessor.
  void Detach(int x, bool typed) {
    if (x >= 0 && (!Linked(x) || !SoundEnds(x))) return;
    // Worked out before the model changes. In a list 4, 1, 6, detaching 1 should return 6,
    // detaching 6 should return 1, and detaching a lone element should return NULL.
    int want = -1;
    if (x >= 0) {
      const std::vector<int> &ids = model_.List(x).ids;
      const size_t at = static_cast<size_t>(Position(x));
      if (at + 1 < ids.size()) {
        want = ids[at + 1];
      } else if (at > 0) {
        want = ids[at - 1];
      }
    }
    Element *rest =
        typed ? qv::detach(At(x)) : static_cast<Element *>(QV_detach(At(x)));
    if (x >= 0) {
      (void)model_.Remove(x, address_, false);
      // Detach clears the links, so x goes on as a list of one, unlike after a drop in Unlink,
      // where it is only removed.
      model_.MakeLone(x);
    }
    if (SlotOf(rest) != want) Fault("detach returned the wrong handle");
  }

  // Bit n of mask selects slot n; asked records the order in which the predicate was called.
  struct Picks {
    uint8_t mask;
    std::vector<int> asked;
  };

  static bool Picked(const Element &e, Picks &p) {
    p.asked.push_back(e.slot);
    // The list the predicate sees is sound: its neighbours name it.
    const auto *prev = static_cast<const Element *>(e.link.QV_prev);
    const auto *next = static_cast<const Element *>(e.link.QV_next);
    if (prev != nullptr && prev->link.QV_next != &e)
      Fault("predicate saw a broken list");
    if (next != nullptr && next->link.QV_prev != &e)
      Fault("predicate saw a broken list");
    // The shift binds tighter than the &: mask 0x05 picks slots 0 and 2.
    return (p.mask >> e.slot & 1u) != 0;
  }

  // A disposer of the caller's finds the element already out of the list,
  // and frees it, so that the recorder sees what free() alone would.
  static void Dispose(Element *e) {
    // The element's own links may still name its old neighbours; what matters is that neither of
    // them names it back.
    const auto *prev = static_cast<const Element *>(e->link.QV_prev);
    const auto *next = static_cast<const Element *>(e->link.QV_next);
    if ((prev != nullptr && prev->link.QV_next == e) ||
        (next != nullptr && next->link.QV_prev == e))
      Fault("disposed of an element still linked");
    std::free(e);
  }

  void EraseIf(int x, uint8_t mask, bool typed, bool full) {
    if (x >= 0 && !Linked(x)) return;
    Picks picks{mask, {}};
    // Room for every slot is set aside before the recorded call, so noting a question does not
    // allocate in the middle of it.
    picks.asked.reserve(kSlots);
    std::vector<int> asked;
    std::vector<int> released;
    std::vector<int> kept;
    if (x >= 0) {
      asked = model_.List(x).ids;
      // For a list 0, 1, 2, 3 and mask 0x05, slots 0 and 2 must be released, 1 and 3 stay, and the
      // returned head must be 1.
      for (int id : asked) (mask >> id & 1u ? released : kept).push_back(id);
    }
    Element *head = nullptr;
    Released(
        [&] {
          if (typed && full) {
            head = qv::erase_if_and_dispose(
                At(x), [&picks](const Element &e) { return Picked(e, picks); },
                Dispose);
          } else if (typed) {
            head = qv::erase_if(
                At(x), [&picks](const Element &e) { return Picked(e, picks); });
          } else if (full) {
            head = static_cast<Element *>(QV_erase_if_full(
                At(x), &picks,
                [](const void *e, void *user_pointer) -> int32_t {
                  return Picked(*static_cast<const Element *>(e),
                                *static_cast<Picks *>(user_pointer));
                },
                [](void *e, void *) { Dispose(static_cast<Element *>(e)); }));
          } else {
            head = static_cast<Element *>(QV_erase_if(
                At(x), &picks,
                [](const void *e, void *user_pointer) -> int32_t {
                  return Picked(*static_cast<const Element *>(e),
                                *static_cast<Picks *>(user_pointer));
                }));
          }
        },
        released);
    // The predicate must be asked exactly once per element, from head to tail, and not at all for
    // NULL.
    if (picks.asked != asked) Fault("predicate asked out of order");
    if (x >= 0) {
      const int l = model_.ListOf(x);
      // A list that lost everything leaves the model altogether, as the model holds no empty
      // lists.
      if (kept.empty()) {
        model_.Lists().erase(model_.Lists().begin() + l);
      } else {
        model_.Lists()[l].ids = kept;
      }
    }
    if (SlotOf(head) != (kept.empty() ? -1 : kept.front()))
      Fault("erase_if returned the wrong head");
  }

  void InsertSorted(int x, int y, bool typed) {
    // The insertee belongs to no list: lone, or taken out.
    if ((x >= 0 && !Linked(x)) || x == y || y < 0) return;
    if (!Lone(y) && !TakenOut(y)) return;
    if (x >= 0 && (!SortedList(x) || !SoundEnds(x))) return;
    Element *head = typed ? qv::insert_sorted(At(x), At(y), Less)
                          : static_cast<Element *>(QV_insert_sorted(
                                At(x), At(y), nullptr, CompareKeys));
    if (x < 0) {
      model_.MakeLone(y);
    } else {
      // After the last element whose key is not above the insertee's.
      const std::vector<int> ids = model_.List(x).ids;
      // The list is sorted, so the last match is the place: a key 1 put into 0, 1, 1, 2 goes
      // behind the second 1. If every key is greater, after stays -1 and the insertee becomes the
      // head.
      int after = -1;
      for (int id : ids) {
        if (Key(id) <= Key(y)) after = id;
      }
      if (after >= 0) {
        model_.InsertBeside(after, y, true);
      } else {
        model_.InsertBeside(ids.front(), y, false);
      }
    }
    if (SlotOf(head) != model_.Head(y))
      Fault("insert_sorted returned the wrong head");
  }

  void Unique(int x, bool typed, bool full) {
    if (x >= 0 && !Linked(x)) return;
    std::vector<int> kept;
    std::vector<int> released;
    if (x >= 0) {
      // Each element is compared with the last one kept, so only neighbouring duplicates go: keys
      // 1, 1, 0, 1 leave 1, 0, 1, with the first of each group surviving.
      for (int id : model_.List(x).ids) {
        (!kept.empty() && Key(kept.back()) == Key(id) ? released : kept)
            .push_back(id);
      }
    }
    void *head = nullptr;
    Released(
        [&] {
          auto same = [](const Element &a, const Element &b) {
            return a.key == b.key;
          };
          if (typed && full) {
            head = qv::unique_and_dispose(At(x), same, Dispose);
          } else if (typed) {
            head = qv::unique(At(x), same);
          } else if (full) {
            head = QV_unique_full(
                At(x), nullptr, CompareKeys,
                [](void *e, void *) { Dispose(static_cast<Element *>(e)); });
          } else {
            head = QV_unique(At(x), nullptr, CompareKeys);
          }
        },
        released);
    // The first element is always kept, so for a real list kept is not empty and the head never
    // changes.
    if (head != At(x < 0 ? -1 : kept.front()))
      Fault("unique returned the wrong head");
    if (x >= 0) model_.Lists()[model_.ListOf(kept.front())].ids = kept;
  }

  // ---- Agreement and soundness after every step ----

  void Check() {
    // Every occupied slot is checked, not just those the step named, so a stray write to another
    // list or to an element taken out is noticed at the step that made it.
    for (int slot = 0; slot < kSlots; ++slot) {
      if (address_[slot] == nullptr) continue;
      CheckLinks(slot);
    }
  }
};

}  // namespace

// A fresh harness for each input keeps runs independent, so an input that fails does so again on
// its own. Disagreements are reported through Fault, not the return value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Input in(data, size);
  Harness harness;
  while (!in.Done()) harness.Step(in);
  return 0;
}
