#!/bin/sh
# SPDX-License-Identifier: MIT
# Fails unless the suite, run in the coverage build, takes every branch of
# the library both ways.
#   usage: coverage.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
data=$(find "$build" -name 'main.cpp.gcda' -path '*qv.dir*')
[ -n "$data" ] || { echo "no coverage data: run the coverage tests first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
report=$(cd "$work" && gcov -b -c "$data")
summary=$(printf '%s\n' "$report" | awk "/^File '.*src\/main\/main.cpp'/ {found=1} found && NF == 0 {exit} found")
printf '%s\n' "$summary"
printf '%s\n' "$summary" | grep -q '^Branches executed:100.00%' &&
	printf '%s\n' "$summary" | grep -q '^Taken at least once:100.00%' || {
	echo "FAIL: some branch of src/main/ is not taken both ways:" >&2
	grep -n -B3 "never executed\|taken 0%" "$work"/*.gcov >&2 || true
	exit 1
}
# HACKING.md states the count; it must be the one measured here.
branches=$(printf '%s\n' "$summary" | sed -n 's/^Branches executed:100.00% of \([0-9]*\)$/\1/p')
readme="$(dirname "$0")/../HACKING.md"
grep -q "\*\*$branches of $branches branches, 100%\*\*" "$readme" || {
	echo "FAIL: HACKING.md does not say **$branches of $branches branches, 100%**" >&2
	exit 1
}
