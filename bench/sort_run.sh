#!/bin/sh
# SPDX-License-Identifier: MIT
# The sorting report: builds the benchmarks in release mode, runs the sorts
# of bench/sort_bench.cpp side by side in paired rounds, counts their
# comparisons, and writes bench/sort_results.md. bench/run.sh runs it too.
#   usage: bench/sort_run.sh [--quick]     (--quick: fewer rounds)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
rounds=11
if [ "${1:-}" = "--quick" ]; then rounds=3; fi

cmake --workflow --preset bench >/dev/null
build="$top/build/bench"
echo "sorting, paired rounds..."
out=$(LD_LIBRARY_PATH="$build" "$build/bench/qv_sort_bench" --paired --rounds="$rounds")
{
	echo "<!-- SPDX-License-Identifier: MIT -->"
	echo "# libqv sorting report"
	echo
	echo "Run on $(date -u +%Y-%m-%d), $(c++ --version | head -n 1), $(nproc) cores."
	echo "Reproduce with \`bench/sort_run.sh\`. Each ratio is the median over paired"
	echo "rounds of the two sorts' times, measured side by side on one core, the"
	echo "order of the contenders rotating from round to round."
	echo
	printf '%s\n' "$out"
} >bench/sort_results.md
echo "wrote bench/sort_results.md"
