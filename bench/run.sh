#!/bin/sh
# One command for the whole performance report: builds the benchmarks in
# release mode, runs the instruction-count gate, the absolute timings and
# the paired ratios, and writes bench/results.md.
#   usage: bench/run.sh [--quick]     (--quick: shorter runs, rougher figures)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
min_time=0.2
rounds=41
if [ "${1:-}" = "--quick" ]; then min_time=0.02; rounds=9; fi

cmake --workflow --preset bench >/dev/null
build="$top/build/bench"
work="$build/report"
mkdir -p "$work"

echo "instruction counts (callgrind)..."
bench/instruction_gate.sh "$build" >"$work/instructions.md" || true
echo "absolute timings (Google Benchmark)..."
LD_LIBRARY_PATH="$build" "$build/bench/qv_bench" --benchmark_min_time="$min_time" \
	--benchmark_format=json --benchmark_out="$work/timings.json" >/dev/null
echo "paired ratios..."
LD_LIBRARY_PATH="$build" "$build/bench/qv_bench" --paired --rounds="$rounds" >"$work/paired.md"

python3 bench/report.py --timings "$work/timings.json" --paired "$work/paired.md" \
	--instructions "$work/instructions.md" \
	--compiler "$(c++ --version | head -n 1)" --cores "$(nproc)" >bench/results.md
echo "wrote bench/results.md"
bench/sort_run.sh "$@"
