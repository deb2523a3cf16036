#!/bin/sh
# SPDX-License-Identifier: MIT
# One command for the whole performance report: builds the benchmarks in
# release mode, runs the instruction-count gate, the absolute timings, the
# paired runs of the library and its peers, of the checked flavour and of
# the sorts, then bench/report.py writes bench/results.json, results.md,
# the charts and the generated blocks of bench/README.md; the sorts'
# comparisons are counted into bench/counts.json.
#   usage: bench/run.sh [--quick]     (--quick: one short run, rougher figures)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
min_time=0.1 rounds=51 large=24 runs=3 sort_rounds=55 sort_large=9
if [ "${1:-}" = "--quick" ]; then
	min_time=0.01 rounds=9 large=3 runs=1 sort_rounds=5 sort_large=3
fi

cmake --workflow --preset bench >/dev/null
build="$top/build/bench"
work="$build/report"
rm -rf "$work"
mkdir -p "$work"
export LD_LIBRARY_PATH="$build:$build/bench"

# The core that was idlest over the last second, leaving out core 0 (it
# takes most interrupts): the machine may be building at the same time.
idlest_core() {
	{ grep '^cpu[0-9]' /proc/stat; sleep 1; grep '^cpu[0-9]' /proc/stat; } |
		awk '$1 != "cpu0" { idle[$1] = $5 - idle[$1] }
		     END { best = -1; for (c in idle) if (idle[c] > best) { best = idle[c]; core = substr(c, 4) }
		           print core }'
}
pin() {
	if command -v taskset >/dev/null && [ "$(nproc)" -gt 1 ]; then
		core=$(idlest_core)
		echo "$core" >>"$work/cores"
		taskset -c "$core" "$@"
	else
		echo "-" >>"$work/cores"
		"$@"
	fi
}

echo "instruction counts (callgrind)..."
bench/instruction_gate.sh "$build" >"$work/instructions.md" || true
echo "absolute timings (Google Benchmark)..."
pin "$build/bench/qv_bench" --benchmark_min_time="$min_time" \
	--benchmark_format=json --benchmark_out="$work/timings.json" >/dev/null
: >"$work/cores"
i=1
while [ "$i" -le "$runs" ]; do
	echo "paired run $i of $runs: the library and its peers..."
	pin "$build/bench/qv_bench" --paired --rounds="$rounds" --large-rounds="$large" \
		--seed="$i" --data="$work/qv.$i.dat" >"$work/qv.$i.md"
	echo "paired run $i of $runs: the checked flavour..."
	pin "$build/bench/qv_checked_bench" "$build/libqv.so.1" "$build/checked/libqv.so.1" \
		--paired --rounds="$rounds" --large-rounds="$large" --seed="$i" --data="$work/checked.$i.dat" >"$work/checked.$i.md"
	i=$((i + 1))
done
echo "paired run: the sorts..."
pin "$build/bench/qv_sort_bench" --paired --rounds="$sort_rounds" --large-rounds="$sort_large" \
	--data="$work/sort.1.dat" >"$work/sort.1.md"
echo "comparison counts of the sorts..."
"$build/bench/qv_sort_counts" >"$work/counts.tsv"

{
	echo "date=$(date -u +%Y-%m-%d)"
	echo "machine=$(c++ --version | head -n 1), $(nproc) cores"
	echo "pinned=cores $(paste -sd, "$work/cores")"
} >"$work/meta"
python3 bench/report.py collect "$work"
