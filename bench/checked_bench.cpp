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

template <typename F>
void Resolve(void *handle, const char *name, F *into) {
  void *symbol = dlsym(handle, name);
  if (symbol == nullptr) {
    std::fprintf(stderr, "qv_checked_bench: no %s: %s\n", name, dlerror());
    std::exit(1);
  }
  *into = reinterpret_cast<F>(symbol);
}

Flavour Load(const char *path) {
  void *handle = dlmopen(LM_ID_NEWLM, path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "qv_checked_bench: cannot load %s: %s\n", path,
                 dlerror());
    std::exit(1);
  }
  Flavour f{};
  Resolve(handle, "QV_get_first", &f.get_first);
  Resolve(handle, "QV_get_last", &f.get_last);
  Resolve(handle, "QV_append", &f.append);
  Resolve(handle, "QV_insert_left", &f.insert_left);
  Resolve(handle, "QV_insert_right", &f.insert_right);
  Resolve(handle, "QV_drop", &f.drop);
  Resolve(handle, "QV_free", &f.free_all);
  Resolve(handle, "QV_iterate", &f.iterate);
  Resolve(handle, "malloc", &f.malloc);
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
// The constant-time calls, on a list of 16.
const Rows insert_right(Both("drop_insert_right", 16, One,
                             [](const Flavour &f, QvList &l) {
                               static size_t i = 0;
                               void *moved = At(l, 1 + i % 14);
                               f.drop(moved);
                               f.insert_right(At(l, 1 + (i + 7) % 14), moved);
                               ++i;
                             }));
const Rows insert_left(Both("drop_insert_left", 16, One,
                            [](const Flavour &f, QvList &l) {
                              static size_t i = 0;
                              void *moved = At(l, 1 + i % 14);
                              f.drop(moved);
                              f.insert_left(At(l, 1 + (i + 7) % 14), moved);
                              ++i;
                            }));
const Rows append_tail(Both("append_tail_drop", 16, One,
                            [](const Flavour &f, QvList &l) {
                              static Item extra{};
                              f.append(l.tail, &extra);
                              f.drop(&extra);
                              extra.link.QV_prev =
                                  nullptr;  // cleared, as the header asks
                            }));

// QV_free of N elements from the flavour's own malloc, built untimed.
std::vector<Row> Frees() {
  std::vector<Row> rows;
  for (int k = 0; k < 2; ++k) {
    rows.push_back({"release", k == 0 ? "default" : "checked",
                    [k](size_t n, const std::string &) {
                      return Rebuilt(
                          n,
                          [k, n] {
                            std::vector<QV_operand *> block(n);
                            for (auto &e : block)
                              e = static_cast<QV_operand *>(
                                  flavours[k].malloc(sizeof(Item)));
                            for (size_t i = 0; i < n; ++i)
                              *block[i] = {i + 1 == n ? nullptr : block[i + 1],
                                           i == 0 ? nullptr : block[i - 1]};
                            return block[n / 2];
                          },
                          [k](QV_operand *any) { flavours[k].free_all(any); });
                    }});
  }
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
  return Main(argc - 2, argv + 2,
              {"checked", {16, 1000, 100000, 1000000}, {"shuffled"}, {}});
}
