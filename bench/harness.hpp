// SPDX-License-Identifier: MIT
// The one harness of every benchmark (qv_bench, qv_sort_bench,
// qv_checked_bench): contenders registered as rows, absolute timings with
// Google Benchmark, and paired rounds, whose method harness.cpp explains.
//
//   BENCH [google benchmark flags]        absolute times, ns per element
//   BENCH --paired [--rounds=R] [--large-rounds=R] [--seed=S]
//         [--data=FILE] [--only=OP,OP]    paired rounds: figures for
//                                         report.py in FILE (or on
//                                         stdout), a line each
//
// Which contenders run in paired rounds and which ratios are reported come
// from bench/table.md, built into the program.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv_bench {

// A contender ready to run: runs its operation `reps` times and returns
// the seconds of the part that is the operation.
struct Runner {
  virtual ~Runner() = default;
  virtual double Run(size_t reps) = 0;
  virtual size_t ElementsPerRep() const = 0;
};

using Clock = std::chrono::steady_clock;

inline double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times `op()` as a whole; `elements` are what one call touches.
template <typename Op>
std::unique_ptr<Runner> Timed(size_t elements, Op op) {
  struct R : Runner {
    R(size_t e, Op o) : elements(e), op(std::move(o)) {}
    double Run(size_t reps) override {
      const auto start = Clock::now();
      for (size_t i = 0; i < reps; ++i) op();
      return Since(start);
    }
    size_t ElementsPerRep() const override { return elements; }
    size_t elements;
    Op op;
  };
  return std::make_unique<R>(elements, std::move(op));
}

// Builds untimed before each timed `op(built)`: for releases and sorts.
template <typename Build, typename Op>
std::unique_ptr<Runner> Rebuilt(size_t elements, Build build, Op op) {
  struct R : Runner {
    R(size_t e, Build b, Op o)
        : elements(e), build(std::move(b)), op(std::move(o)) {}
    double Run(size_t reps) override {
      double seconds = 0;
      for (size_t i = 0; i < reps; ++i) {
        auto built = build();
        const auto start = Clock::now();
        op(built);
        seconds += Since(start);
      }
      return seconds;
    }
    size_t ElementsPerRep() const override { return elements; }
    size_t elements;
    Build build;
    Op op;
  };
  return std::make_unique<R>(elements, std::move(build), std::move(op));
}

// One contender of one operation: `make(n, layout)` sets it up.
struct Row {
  const char *operation;
  const char *contender;
  std::function<std::unique_ptr<Runner>(size_t n, const std::string &layout)>
      make;
  size_t max_n = SIZE_MAX;  // larger lists are left out
};

// Adds rows to the program's benchmark (at static initialisation).
struct Rows {
  explicit Rows(std::vector<Row> rows);
};

// What a program measures, and how.
struct Bench {
  const char *name;  // its name in table.md's operations
  std::vector<size_t> sizes;
  std::vector<std::string> layouts;
  // Said after the paired rounds (the sort's comparison counts), with the
  // data file.
  std::function<void(std::FILE *data)> after_paired;
};

// Parses the options and runs the rows in Google Benchmark or in paired
// rounds; returns the exit status.
int Main(int argc, char **argv, const Bench &bench);

}  // namespace qv_bench
