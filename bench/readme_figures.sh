#!/bin/sh
# SPDX-License-Identifier: MIT
# Fails unless every goal of bench/table.md holds in the committed
# bench/results.json and bench/counts.json, the committed report, charts
# and the blocks of bench/README.md and of the README's performance summary
# are what they render to, and no figure stands outside those blocks.
# Then shows that the check can fail: on goals no run meets, and on a
# figure written into the summary's prose.
#   usage: bench/readme_figures.sh [README]     (default: README.md)
set -eu
cd "$(dirname "$0")/.."
readme=${1:-README.md}
python3 bench/report.py check "$readme"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# must_fail WHAT REASON TABLE README: the check fails, saying REASON.
must_fail() {
	if QV_BENCH_TABLE=$3 python3 bench/report.py check "$4" 2>"$tmp/err" >/dev/null; then
		echo "FAIL: the check passes $1" >&2
		exit 1
	fi
	grep -q "$2" "$tmp/err" || { echo "FAIL: $1: not '$2'" >&2 && cat "$tmp/err" >&2 && exit 1; }
	echo "the check fails $1"
}
sed '/^## Pairs/,${/^| operation /!s/^\(| [a-z_]* | [a-z_]* | [a-z_0-9]* | \)[^|-][^|]* |/\1*:0.01 |/;}' bench/table.md >"$tmp/table.md"
must_fail "with every goal at 0.01" "^FAIL: goal " "$tmp/table.md" "$readme"
sed 's/^## Performance$/&\n\nAbout 1.5 times as fast./' "$readme" >"$tmp/README.md"
must_fail "with a figure in the summary's prose" "stands outside a generated block" bench/table.md "$tmp/README.md"
