// SPDX-License-Identifier: MIT
// The cost of the checked flavour beside the default one, measured side by
// side in one process. Both shared objects have the SONAME libqv.so.1, so
// each is loaded with dlmopen into a link-map namespace of its own, and
// every figure is the median ratio of paired bursts: the same work on the
// same list, run on one flavour and then on the other, in alternating
// order, on one core.
//
//   qv_checked_bench DEFAULT_LIBRARY CHECKED_LIBRARY [google benchmark flags]
//
// Goals: constant-time calls at most 1.5 times the default, walks at most
// 1.15 times. The "ratio" counter of each benchmark is the figure.
#include <QV.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace qv_bench {
namespace {

using Clock = std::chrono::steady_clock;

// The ten operations of one loaded flavour, and its own malloc: each
// namespace has its own libc, so memory that a flavour may free() must come
// from that namespace's allocator.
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

Flavour flavours[2];  // [0] default, [1] checked

// N elements in one array, linked in a shuffled order: walks run at the
// latency of a hop, as they do on a heap that has been in use a while.
struct List {
  explicit List(size_t n) : elements(n), order(n) {
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937_64(n));
    for (size_t i = 0; i < n; ++i) {
      QV_operand &e = elements[order[i]];
      e.QV_prev = i == 0 ? nullptr : &elements[order[i - 1]];
      e.QV_next = i + 1 == n ? nullptr : &elements[order[i + 1]];
    }
  }
  void *head() { return &elements[order.front()]; }
  void *tail() { return &elements[order.back()]; }
  void *at(size_t i) { return &elements[order[i]]; }
  std::vector<QV_operand> elements;
  std::vector<size_t> order;
};

int32_t Count(void * /*element*/, void *user_pointer) {
  ++*static_cast<size_t *>(user_pointer);
  return 0;
}

// One burst of an operation on one flavour, `reps` times; seconds taken.
using Burst = double (*)(const Flavour &, List &, size_t reps);

template <typename Body>
double Timed(Body body) {
  const auto start = Clock::now();
  body();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- Walks ----

double WalkBothWays(const Flavour &f, List &list, size_t reps) {
  return Timed([&] {
    void *end = list.head();
    for (size_t i = 0; i < reps; ++i) {
      end = f.get_last(end);  // each walk starts where the last one ended
      end = f.get_first(end);
    }
    benchmark::DoNotOptimize(end);
  });
}

double Iterate(const Flavour &f, List &list, size_t reps) {
  size_t visits = 0;
  const double seconds = Timed([&] {
    for (size_t i = 0; i < reps; ++i) f.iterate(list.head(), &visits, Count);
  });
  benchmark::DoNotOptimize(visits);
  return seconds;
}

double AppendThroughHead(const Flavour &f, List &list, size_t reps) {
  // Takes the tail out and appends it again through the head: one walk of
  // the whole list per rep, plus a constant-time drop.
  return Timed([&] {
    for (size_t i = 0; i < reps; ++i) {
      auto *tail = static_cast<QV_operand *>(list.tail());
      f.drop(tail);
      tail->QV_prev = nullptr;
      f.append(list.head(), tail);
    }
  });
}

// Builds N elements with the flavour's own malloc, untimed, then times
// QV_free of them.
double Free(const Flavour &f, List &list, size_t reps) {
  const size_t n = list.elements.size();
  std::vector<QV_operand *> block(n);
  double seconds = 0;
  for (size_t r = 0; r < reps; ++r) {
    for (size_t i = 0; i < n; ++i) {
      block[i] = static_cast<QV_operand *>(f.malloc(sizeof(QV_operand)));
    }
    for (size_t i = 0; i < n; ++i) {
      block[i]->QV_prev = i == 0 ? nullptr : block[i - 1];
      block[i]->QV_next = i + 1 == n ? nullptr : block[i + 1];
    }
    seconds += Timed([&] { f.free_all(block[n / 2]); });
  }
  return seconds;
}

// ---- Constant-time calls, on a list of 16 ----

double DropInsertRight(const Flavour &f, List &list, size_t reps) {
  return Timed([&] {
    for (size_t i = 0; i < reps; ++i) {
      void *moved = list.at(1 + i % 14);
      f.drop(moved);
      f.insert_right(list.at(1 + (i + 7) % 14), moved);
    }
  });
}

double DropInsertLeft(const Flavour &f, List &list, size_t reps) {
  return Timed([&] {
    for (size_t i = 0; i < reps; ++i) {
      void *moved = list.at(1 + i % 14);
      f.drop(moved);
      f.insert_left(list.at(1 + (i + 7) % 14), moved);
    }
  });
}

double AppendAtTail(const Flavour &f, List &list, size_t reps) {
  QV_operand extra{};
  return Timed([&] {
    for (size_t i = 0; i < reps; ++i) {
      f.append(list.tail(), &extra);
      f.drop(&extra);
      extra.QV_prev = nullptr;  // cleared, as the header asks
    }
  });
}

// Runs paired bursts until Google Benchmark has enough; reports the checked
// flavour's time per rep and the median ratio checked / default.
void Paired(benchmark::State &state, Burst burst, size_t n, size_t reps) {
  // One list for both: the same addresses, so the same cache and TLB
  // behaviour; every burst leaves it a sound list.
  List list(n);
  std::vector<double> ratios;
  double checked_total = 0;
  size_t pair = 0;
  for (auto _ : state) {
    double seconds[2];
    const int first = static_cast<int>(pair++ % 2);
    seconds[first] = burst(flavours[first], list, reps);
    seconds[1 - first] = burst(flavours[1 - first], list, reps);
    ratios.push_back(seconds[1] / seconds[0]);
    checked_total += seconds[1];
    state.SetIterationTime(seconds[1]);
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio"] = ratios[ratios.size() / 2];
  state.counters["checked_ns_per_rep"] =
      checked_total * 1e9 / static_cast<double>(pair * reps);
  state.counters["n"] = static_cast<double>(n);
}

void Register(const char *name, Burst burst, size_t n, size_t reps) {
  const std::string full = std::string(name) + "/" + std::to_string(n);
  benchmark::RegisterBenchmark(full.c_str(), [=](benchmark::State &state) {
    Paired(state, burst, n, reps);
  })->UseManualTime();
}

}  // namespace
}  // namespace qv_bench

int main(int argc, char **argv) {
  using namespace qv_bench;
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: qv_checked_bench DEFAULT_LIBRARY CHECKED_LIBRARY "
                 "[google benchmark flags]\n");
    return 2;
  }
  flavours[0] = Load(argv[1]);
  flavours[1] = Load(argv[2]);
  // One core for both flavours of a pair.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);

  for (size_t n : {16, 1000, 100000}) {
    const size_t reps = std::max<size_t>(1, 200000 / n);
    Register("walk/get_last+get_first", WalkBothWays, n, reps);
    Register("walk/iterate", Iterate, n, reps);
    Register("walk/append_through_head", AppendThroughHead, n, reps);
    Register("walk/free", Free, n, std::max<size_t>(1, 20000 / n));
  }
  Register("constant/drop+insert_right", DropInsertRight, 16, 10000);
  Register("constant/drop+insert_left", DropInsertLeft, 16, 10000);
  Register("constant/append_tail+drop", AppendAtTail, 16, 10000);

  argv[2] = argv[0];
  int rest = argc - 2;
  benchmark::Initialize(&rest, argv + 2);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
