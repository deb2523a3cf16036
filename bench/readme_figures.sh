#!/bin/sh
# SPDX-License-Identifier: MIT
# Fails unless the README's performance table is the summary of the
# committed bench/results.md, as bench/run.sh copies it: a figure in the
# README is one that a run produced.
set -eu
cd "$(dirname "$0")/.."
expected=$(python3 bench/report.py --summary-of bench/results.md)
actual=$(sed -n '/^<!-- bench\/run.sh: summary begin -->$/,/^<!-- bench\/run.sh: summary end -->$/p' README.md)
if [ "$expected" != "$actual" ]; then
	echo "FAIL: the README's performance table is not the summary of bench/results.md;" >&2
	echo "run bench/run.sh (or copy the summary) and commit both" >&2
	exit 1
fi
echo "README performance table: the summary of bench/results.md"
