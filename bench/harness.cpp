// SPDX-License-Identifier: MIT
// The paired-round runner, table.md's reader and the Google Benchmark
// registration that every benchmark shares (see harness.hpp).
#include "harness.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <sstream>

namespace qv_bench {
namespace {

// bench/table.md, as the build found it.
const char kTable[] =
#include "table.inc"
    ;

std::vector<Row> &Registered() {
  static std::vector<Row> rows;
  return rows;
}

// ---- table.md: its markdown tables, by the heading above each ----

using Record = std::vector<std::string>;

std::map<std::string, std::vector<Record>> ReadTable() {
  std::map<std::string, std::vector<Record>> sections;
  std::istringstream in(kTable);
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) section = line.substr(3);
    if (line.rfind("| ", 0) != 0 || line.rfind("|---", 0) == 0) continue;
    Record cells;
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) {
      const size_t a = cell.find_first_not_of(' ');
      const size_t b = cell.find_last_not_of(' ');
      cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
    }
    sections[section].push_back(cells);
  }
  for (auto &[name, records] : sections) records.erase(records.begin());
  return sections;
}

double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1) +
                                    0.5)];
}

// ---- Paired rounds ----

// Where a list's pages fall in physical memory moves its time: at a million
// elements in a shuffled order, two loops doing the same work differed by 4
// to 8 percent for as long as each kept its own memory, and by under 1.5
// percent once they took turns on it. So every kRoundsPerPlacement rounds
// all contenders are released and set up again, in a fresh random order,
// from the heap memory they released (Main keeps large blocks off mmap for
// this): over a run each contender runs on many placements, the same ones as
// the others.
constexpr int kRoundsPerPlacement = 8;

// A list of a million elements outgrows the caches. Each burst on one starts
// with the caches holding none of it, whatever ran before: reading a block
// three times the last-level cache evicts it.
constexpr size_t kColdStartFrom = 1000000;
void EvictCaches() {
  static std::vector<long> scratch((size_t{96} << 20) / sizeof(long), 1);
  long sum = 0;
  for (size_t i = 0; i < scratch.size(); i += 64 / sizeof(long))
    sum += scratch[i];
  benchmark::DoNotOptimize(sum);
}

// Repetitions for a burst of about a millisecond.
size_t Calibrate(Runner &runner) {
  size_t reps = 1;
  while (runner.Run(reps) < 1e-3 && reps < (size_t{1} << 30)) reps *= 2;
  return reps;
}

struct Options {
  int rounds = 41;
  int large_rounds = 0;  // rounds at kColdStartFrom and more; 0: rounds
  unsigned seed = 1;
  const char *data = nullptr;  // else stdout
  std::string only;
};

// Every contender of an operation runs in each round, one ~1 ms burst each,
// in a fresh random order every round (drawn from the run's seed), so that
// drift, a neighbour's load and what the previous burst left in the caches
// hit them all alike. A ratio is the median of the per-round ratios of two
// contenders. Besides the pairs of table.md, every contender is held against
// the best peer: the peer with the lowest median time. The goals are
// report.py's to check, over every run of every build.
int RunPaired(const Bench &bench, const Options &opt) {
  // All contenders run on the same core: a migration between bursts would
  // compare two machines. bench/run.sh picks the core with taskset.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);
  std::FILE *data = opt.data != nullptr ? std::fopen(opt.data, "w") : stdout;
  if (data == nullptr) {
    std::perror(opt.data);
    return 1;
  }
  std::fprintf(data, "# %s seed %u rounds %d\n", bench.name, opt.seed,
               opt.rounds);

  auto table = ReadTable();
  std::vector<std::string> operations;
  for (const Record &r : table["Operations"])
    if (r[0] == bench.name) operations.push_back(r[1]);
  std::map<std::pair<std::string, std::string>, std::string> role;
  for (const Record &r : table["Contenders"]) role[{r[0], r[1]}] = r[3];
  for (const std::string &op : operations) {
    if (!opt.only.empty() &&
        ("," + opt.only + ",").find("," + op + ",") == std::string::npos)
      continue;
    for (size_t n : bench.sizes) {
      for (size_t l = 0; l < bench.layouts.size(); ++l) {
        const std::string &layout = bench.layouts[l];
        std::vector<const Row *> rows;
        for (const Row &row : Registered())
          if (row.operation == op && n <= row.max_n &&
              role.count({op, row.contender}) != 0 &&
              role[{op, row.contender}] != "timings")
            rows.push_back(&row);
        if (rows.empty()) continue;
        const size_t m = rows.size();
        std::vector<std::unique_ptr<Runner>> runners;
        std::vector<size_t> reps;
        for (const Row *row : rows) {
          runners.push_back(row->make(n, layout));
          reps.push_back(Calibrate(*runners.back()));
        }
        const int rounds = n >= kColdStartFrom && opt.large_rounds > 0
                               ? opt.large_rounds
                               : opt.rounds;
        std::vector<std::vector<double>> ns(m);  // [contender][round]
        std::vector<size_t> turn(m);
        std::iota(turn.begin(), turn.end(), size_t{0});
        std::mt19937 random(opt.seed * 7919u + static_cast<unsigned>(n + l));
        for (int round = 0; round < rounds; ++round) {
          if (round > 0 && round % kRoundsPerPlacement == 0) {
            for (auto &runner : runners) runner.reset();
            std::shuffle(turn.begin(), turn.end(), random);
            for (size_t k : turn) runners[k] = rows[k]->make(n, layout);
          }
          std::shuffle(turn.begin(), turn.end(), random);
          for (size_t k : turn) {
            if (n >= kColdStartFrom) EvictCaches();
            const double seconds = runners[k]->Run(reps[k]);
            ns[k].push_back(
                1e9 * seconds /
                static_cast<double>(reps[k] * runners[k]->ElementsPerRep()));
          }
        }
        runners.clear();

        auto index = [&](const std::string &who) {
          for (size_t k = 0; k < m; ++k)
            if (rows[k]->contender == who) return static_cast<int>(k);
          return -1;
        };
        int best = -1;
        for (size_t k = 0; k < m; ++k) {
          const double median = Quantile(ns[k], 0.5);
          std::fprintf(data, "ns\t%s\t%zu\t%s\t%s\t%.4f\n", op.c_str(), n,
                       layout.c_str(), rows[k]->contender, median);
          if (role[{op, rows[k]->contender}] == "peer" &&
              (best < 0 ||
               median < Quantile(ns[static_cast<size_t>(best)], 0.5)))
            best = static_cast<int>(k);
        }
        auto ratio = [&](int a, int b, const std::string &reference) {
          std::vector<double> r;
          for (int i = 0; i < rounds; ++i)
            r.push_back(ns[static_cast<size_t>(a)][static_cast<size_t>(i)] /
                        ns[static_cast<size_t>(b)][static_cast<size_t>(i)]);
          std::fprintf(data, "ratio\t%s\t%zu\t%s\t%s\t%s\t%.4f\t%.4f\t%.4f\n",
                       op.c_str(), n, layout.c_str(),
                       rows[static_cast<size_t>(a)]->contender,
                       reference.c_str(), Quantile(r, 0.5), Quantile(r, 0.25),
                       Quantile(r, 0.75));
          std::fflush(data);
        };
        for (const Record &p :
             table["Pairs"]) {  // operation, contender, reference
          const int a = index(p[1]), b = index(p[2]);
          if (p[0] == op && a >= 0 && b >= 0) ratio(a, b, p[2]);
        }
        if (best < 0) continue;
        std::fprintf(data, "best\t%s\t%zu\t%s\t%s\n", op.c_str(), n,
                     layout.c_str(),
                     rows[static_cast<size_t>(best)]->contender);
        for (size_t k = 0; k < m; ++k)
          if (role[{op, rows[k]->contender}] != "noise")
            ratio(static_cast<int>(k), best, "best");
      }
    }
  }
  if (bench.after_paired) bench.after_paired(data);
  if (data != stdout) std::fclose(data);
  return 0;
}

// ---- Google Benchmark: absolute figures of every row ----

void RegisterAll(const Bench &bench) {
  for (const Row &row : Registered()) {
    for (size_t n : bench.sizes) {
      if (n > row.max_n) continue;
      for (const std::string &layout : bench.layouts) {
        const std::string name = std::string(row.operation) + "/" +
                                 row.contender + "/" + std::to_string(n) + "/" +
                                 layout;
        benchmark::RegisterBenchmark(
            name.c_str(),
            [&row, n, layout](benchmark::State &state) {
              auto runner = row.make(n, layout);
              // Enough repetitions per iteration for the clock to be exact.
              const size_t reps =
                  std::max<size_t>(1, 20000 / runner->ElementsPerRep());
              for (auto _ : state) state.SetIterationTime(runner->Run(reps));
              // items_per_second is elements per second: report.py inverts it.
              state.SetItemsProcessed(static_cast<int64_t>(
                  state.iterations() * reps * runner->ElementsPerRep()));
            })
            ->UseManualTime();
      }
    }
  }
}

}  // namespace

Rows::Rows(std::vector<Row> rows) {
  Registered().insert(Registered().end(), rows.begin(), rows.end());
}

int Main(int argc, char **argv, const Bench &bench) {
  Options opt;
  bool paired = false;
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    auto value = [arg](const char *name) {
      const size_t length = std::strlen(name);
      return std::strncmp(arg, name, length) == 0 ? arg + length : nullptr;
    };
    if (std::strcmp(arg, "--paired") == 0) paired = true;
    if (const char *v = value("--rounds="))
      opt.rounds = std::max(3, std::atoi(v));
    if (const char *v = value("--large-rounds="))
      opt.large_rounds = std::max(3, std::atoi(v));
    if (const char *v = value("--seed="))
      opt.seed = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
    if (const char *v = value("--data=")) opt.data = v;
    if (const char *v = value("--only=")) opt.only = v;
  }
  if (paired) {
    // Set-ups come from the heap, not from blocks mapped for each: released
    // and made again, they take each other's memory (see RunPaired).
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return RunPaired(bench, opt);
  }
  RegisterAll(bench);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace qv_bench
