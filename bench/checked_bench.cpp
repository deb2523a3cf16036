// SPDX-License-Identifier: MIT
// The cost of the checked flavour beside the default one, measured side by
// side in one process. Both shared objects have the SONAME libqv.so.1, so
// each is loaded with dlmopen into a link-map namespace of its own; the
// harness then runs the same work on each in paired rounds.
//
//   qv_checked_bench DEFAULT_LIBRARY CHECKED_LIBRARY [harness options]
#include <QV.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "harness.hpp"
#include "ops.hpp"

namespace qv_bench {
namespace {

// The operations of one loaded flavour, and its own malloc: each namespace
// has its own libc, so memory that a flavour may free() must come from that
// namespace's allocator.
struct Flavour {
  void *(*get_first)(void *);
  void *(*get_last)(void *);
  void (*append)(void *, void *);
  void (*insert_left)(void *, void *);
  void (*insert_right)(void *, void *);
  int32_t (*drop)(void *);
  void (*free_all)(void *);
  void (*iterate)(void *, void *, QV_visit_function);
  void *(*malloc)(size_t);
};

Flavour flavours[2];  // default, checked

Flavour Load(const char *path) {
  void *handle = dlmopen(LM_ID_NEWLM, path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "qv_checked_bench: cannot load %s: %s\n", path,
                 dlerror());
    std::exit(1);
  }
  Flavour f{};
  const auto resolve = [handle](const char *name, auto *into) {
    void *symbol = dlsym(handle, name);
    if (symbol == nullptr) {
      std::fprintf(stderr, "qv_checked_bench: no %s: %s\n", name, dlerror());
      std::exit(1);
    }
    *into = reinterpret_cast<std::remove_pointer_t<decltype(into)>>(symbol);
  };
  resolve("QV_get_first", &f.get_first);
  resolve("QV_get_last", &f.get_last);
  resolve("QV_append", &f.append);
  resolve("QV_insert_left", &f.insert_left);
  resolve("QV_insert_right", &f.insert_right);
  resolve("QV_drop", &f.drop);
  resolve("QV_free", &f.free_all);
  resolve("QV_iterate", &f.iterate);
  resolve("malloc", &f.malloc);
  return f;
}

// One body for both flavours: `body(flavour, list)` is one rep, on the list
// both share (the same addresses, so the same cache and TLB behaviour;
// every rep leaves it a sound list), elements counting as `per_rep`.
template <typename Body>
std::vector<Row> Both(const char *operation, size_t max_n,
                      size_t (*per_rep)(size_t), Body body) {
  std::vector<Row> rows;
  for (int k = 0; k < 2; ++k) {
    rows.push_back({operation, k == 0 ? "default" : "checked",
                    [k, per_rep, body](size_t n, const std::string &layout) {
                      return Timed(
                          per_rep(n),
                          [k, body, l = SharedList(n, layout == "shuffled")] {
                            body(flavours[k], *l);
                          });
                    },
                    max_n});
  }
  return rows;
}

size_t Elements(size_t n) { return n; }
size_t One(size_t) { return 1; }

// The element at position i of the shuffled list of 16.
void *At(QvList &list, size_t i) {
  static const std::vector<size_t> order = LinkOrder(16, true);
  return &list.storage[order[i]];
}

const Rows walks(Both("walk_both", SIZE_MAX, Elements,
                      [](const Flavour &f, QvList &l) {
                        // Each pair of walks starts where the last one ended,
                        // in the data flow.
                        static void *end = nullptr;
                        end = f.get_first(f.get_last(After(l.head, end)));
                      }));
const Rows iterate(Both("iterate", SIZE_MAX, Elements,
                        [](const Flavour &f, QvList &l) {
                          long sum = 0;
                          f.iterate(l.head, &sum, AddPayload);
                          Keep(sum);
                        }));
// A visit that does about 20 ns of work, as a realistic one might: a
// chain of dependent multiplies, each waiting for the one before.
int32_t Work(void *element, void *user_pointer) {
  auto *sum = static_cast<unsigned long *>(user_pointer);
  unsigned long x =
      *sum + static_cast<unsigned long>(static_cast<Item *>(element)->payload);
  for (int i = 0; i < 20; ++i) x = x * 6364136223846793005UL + 1;
  *sum = x;
  return 0;
}
const Rows iterate_work(Both("iterate_work", SIZE_MAX, Elements,
                             [](const Flavour &f, QvList &l) {
                               unsigned long sum = 0;
                               f.iterate(l.head, &sum, Work);
                               Keep(sum);
                             }));
// Takes the tail out and appends it again through the head: one walk of
// the whole list per rep, plus a constant-time drop.
const Rows append_head(Both("append_head_drop", SIZE_MAX, Elements,
                            [](const Flavour &f, QvList &l) {
                              Item *tail = l.tail;
                              f.drop(tail);
                              tail->link.QV_prev = nullptr;
                              f.append(l.head, tail);
                              l.tail = tail;
                            }));
// The constant-time calls, on a list of 16: an element out, and in again
// seven places on, beside its right or its left neighbour.
template <void (*Flavour::*insert)(void *, void *)>
void DropInsert(const Flavour &f, QvList &l) {
  static size_t i = 0;
  void *moved = At(l, 1 + i % 14);
  f.drop(moved);
  (f.*insert)(At(l, 1 + (i + 7) % 14), moved);
  ++i;
}
const Rows insert_right(Both("drop_insert_right", 16, One,
                             DropInsert<&Flavour::insert_right>));
const Rows insert_left(Both("drop_insert_left", 16, One,
                            DropInsert<&Flavour::insert_left>));
const Rows append_tail(Both("append_tail_drop", 16, One,
                            [](const Flavour &f, QvList &l) {
                              static Item extra{};
                              f.append(l.tail, &extra);
                              f.drop(&extra);
                              extra.link.QV_prev =
                                  nullptr;  // cleared, as the header asks
                            }));

// N elements from a flavour's own malloc, linked in the order they were
// allocated or in a shuffled one; returns the middle one.
QV_operand *MallocList(int k, const std::vector<size_t> &order) {
  const size_t n = order.size();
  std::vector<QV_operand *> block(n);
  for (size_t i : order)
    block[i] = static_cast<QV_operand *>(flavours[k].malloc(sizeof(Item)));
  for (size_t i = 0; i < n; ++i)
    *block[i] = {i + 1 == n ? nullptr : block[i + 1],
                 i == 0 ? nullptr : block[i - 1]};
  return block[n / 2];
}

// QV_free of N elements, built untimed; and, as the measure of what the
// checked build's one more walk may cost, the default flavour's
// QV_get_last on the same list, built and released untimed.
std::vector<Row> Frees() {
  std::vector<Row> rows;
  for (int k = 0; k < 2; ++k) {
    rows.push_back({"release", k == 0 ? "default" : "checked",
                    [k](size_t n, const std::string &layout) {
                      return Rebuilt(
                          n,
                          [k, order = LinkOrder(n, layout == "shuffled")] {
                            return MallocList(k, order);
                          },
                          [k](QV_operand *any) { flavours[k].free_all(any); });
                    }});
  }
  // The list is released when the rep's handle goes, after the clock.
  using Head = std::unique_ptr<void, void (*)(void *)>;
  rows.push_back(
      {"release", "walk", [](size_t n, const std::string &layout) {
         return Rebuilt(
             n,
             [order = LinkOrder(n, layout == "shuffled")] {
               return Head(flavours[0].get_first(MallocList(0, order)),
                           flavours[0].free_all);
             },
             [](Head &head) { Keep(flavours[0].get_last(head.get())); });
       }});
  return rows;
}
const Rows frees(Frees());

}  // namespace
}  // namespace qv_bench

int main(int argc, char **argv) {
  using namespace qv_bench;
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: qv_checked_bench DEFAULT_LIBRARY CHECKED_LIBRARY "
                 "[harness options]\n");
    return 2;
  }
  flavours[0] = Load(argv[1]);
  flavours[1] = Load(argv[2]);
  argv[2] = argv[0];
  return Main(
      argc - 2, argv + 2,
      {"checked", {16, 1000, 100000, 1000000}, {"ordered", "shuffled"}, {}});
}
