#!/bin/sh
# SPDX-License-Identifier: MIT
# One command for the whole performance report: builds the library and the
# benchmarks in release mode several times, each with its own code
# alignment, since where the code lies moves a time by more than a run
# does; runs the instruction-count gate and the absolute timings on the
# first build, the paired runs of the library and its peers, of the checked
# flavour and of the sorts on every build in turn, and counts the sorts'
# comparisons; then bench/report.py writes bench/results.json, counts.json,
# results.md, the charts and the generated blocks of bench/README.md and of
# the README.
#   usage: bench/run.sh [--quick] [--builds=K]
#     --quick      one build, short runs: rough figures, not to commit
#     --builds=K   K builds (3), each one paired run of every benchmark
#   QV_BENCH_CORE=N pins every run to core N, not to the idlest one;
#   QV_BENCH_JOBS=J compiles with J jobs (4).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
min_time=0.1 rounds=51 large=24 sort_rounds=25 sort_large=5 builds=3
for arg; do
	case $arg in
	--quick) min_time=0.01 rounds=9 large=3 sort_rounds=5 sort_large=3 builds=1 ;;
	--builds=*) builds=${arg#--builds=} ;;
	*) sed -n 's/^#   //p; s/^#     //p' "$0" >&2 && exit 2 ;;
	esac
done

# Build k's alignment; the first is the bench preset as CI builds it.
placement() {
	case $1 in
	1) ;;
	2) echo "-falign-functions=64 -falign-loops=64" ;;
	3) echo "-falign-functions=32 -falign-loops=1" ;;
	*) echo "-falign-functions=$((1 << ($1 % 4 + 3))) -falign-loops=$((1 << ($1 % 3 + 2)))" ;;
	esac
}
folder() { if [ "$1" = 1 ]; then echo "$top/build/bench"; else echo "$top/build/bench-$1"; fi; }

work="$top/build/bench/report"
k=1
while [ "$k" -le "$builds" ]; do
	flags=$(placement "$k")
	echo "build $k of $builds: ${flags:-the bench preset}..."
	if [ -z "$flags" ]; then
		cmake --preset bench >/dev/null
	else
		warnings="-Wall -Wextra -Wpedantic $flags"
		cmake --preset bench -B "$(folder "$k")" -DCMAKE_C_FLAGS="$warnings" -DCMAKE_CXX_FLAGS="$warnings" >/dev/null
	fi
	cmake --build "$(folder "$k")" -j "${QV_BENCH_JOBS:-4}" >/dev/null
	if [ "$k" = 1 ]; then rm -rf "$work" && mkdir -p "$work"; fi
	echo "build.b$k=$flags" >>"$work/builds"
	k=$((k + 1))
done

# The core that was idlest over the last second, leaving out cores 0 and 1
# (they take most interrupts): the machine may be building at the same time.
idlest_core() {
	{ grep '^cpu[0-9]' /proc/stat; sleep 1; grep '^cpu[0-9]' /proc/stat; } |
		awk '$1 != "cpu0" && $1 != "cpu1" { idle[$1] = $5 - idle[$1] }
		     END { best = -1; for (c in idle) if (idle[c] > best) { best = idle[c]; core = substr(c, 4) }
		           print core }'
}
# pin BUILD PROGRAM ARGS: runs on one core, with BUILD's libraries.
pin() {
	dir=$1
	shift
	if command -v taskset >/dev/null && [ "$(nproc)" -gt 2 ]; then
		core=${QV_BENCH_CORE:-$(idlest_core)}
		echo "$core" >>"$work/cores"
		LD_LIBRARY_PATH="$dir:$dir/bench" taskset -c "$core" "$@"
	else
		echo "-" >>"$work/cores"
		LD_LIBRARY_PATH="$dir:$dir/bench" "$@"
	fi
}

first=$(folder 1)
echo "instruction counts (callgrind)..."
bench/instruction_gate.sh "$first" >"$work/instructions.md" || true
echo "absolute timings (Google Benchmark)..."
pin "$first" "$first/bench/qv_bench" --benchmark_min_time="$min_time" \
	--benchmark_format=json --benchmark_out="$work/timings.json" >/dev/null
: >"$work/cores"
# The builds take turns, so that the machine's drift falls on all of them.
k=1
while [ "$k" -le "$builds" ]; do
	dir=$(folder "$k")
	echo "build $k of $builds: the library and its peers, the checked flavour, the sorts..."
	pin "$dir" "$dir/bench/qv_bench" --paired --rounds="$rounds" --large-rounds="$large" \
		--seed="$k" --data="$work/qv.b$k.1.dat"
	pin "$dir" "$dir/bench/qv_checked_bench" "$dir/libqv.so.1" "$dir/checked/libqv.so.1" \
		--paired --rounds="$rounds" --large-rounds="$large" --seed="$k" --data="$work/checked.b$k.1.dat"
	pin "$dir" "$dir/bench/qv_sort_bench" --paired --rounds="$sort_rounds" --large-rounds="$sort_large" \
		--seed="$k" --data="$work/sort.b$k.1.dat" >/dev/null
	k=$((k + 1))
done
echo "comparison counts of the sorts..."
"$first/bench/qv_sort_counts" >"$work/counts.tsv"

{
	echo "date=$(date -u +%Y-%m-%d)"
	echo "machine=$(c++ --version | head -n 1), $(nproc) cores"
	echo "pinned=cores $(paste -sd, "$work/cores")"
	cat "$work/builds"
} >"$work/meta"
python3 bench/report.py collect "$work"
