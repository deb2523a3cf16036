#!/bin/sh
# SPDX-License-Identifier: MIT
# One command for the whole performance report: builds the benchmarks in
# release mode, runs the instruction-count gate, the absolute timings and
# three paired runs, draws the chart, writes bench/results.md and copies
# its summary into the README's performance section.
#   usage: bench/run.sh [--quick]     (--quick: one short run, rougher figures)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
min_time=0.2
rounds=51
runs=3
if [ "${1:-}" = "--quick" ]; then min_time=0.02; rounds=9; runs=1; fi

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
	echo "paired run $i of $runs..."
	pin "$build/bench/qv_bench" --paired --rounds="$rounds" --seed="$i" \
		--chart="$work/chart.$i.dat" >"$work/paired.$i.md"
	i=$((i + 1))
done

chart=""
if command -v gnuplot >/dev/null; then
	python3 bench/chart.py bench/results.svg "$work"/chart.*.dat
	chart=results.svg
else
	echo "note: gnuplot not found (Debian: gnuplot-nox); no chart drawn" >&2
fi
python3 bench/report.py --timings "$work/timings.json" --paired "$work"/paired.*.md \
	--instructions "$work/instructions.md" --chart "$chart" \
	--pinned "$(paste -sd, "$work/cores")" \
	--compiler "$(c++ --version | head -n 1)" --cores "$(nproc)" >bench/results.md
echo "wrote bench/results.md"

# The README shows the summary of this run, and nothing else.
python3 bench/report.py --summary-of bench/results.md >"$work/summary.md"
awk -v summary="$work/summary.md" '
	/^<!-- bench\/run.sh: summary begin -->$/ { while ((getline line <summary) > 0) print line; skip = 1; next }
	/^<!-- bench\/run.sh: summary end -->$/ { skip = 0; next }
	!skip' README.md >"$work/README.md"
cp "$work/README.md" README.md
echo "updated the summary in README.md"

bench/sort_run.sh "$@"
