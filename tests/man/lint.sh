#!/bin/sh
# SPDX-License-Identifier: MIT
# Lints the man pages: mandoc's checker and groff's warnings, each when it
# is installed, and every page rendered as `man` shows it in 80 columns
# (groff with a line length of 78, as man-db sets it for MANWIDTH=80)
# must fit in 80: a wide table or example line is cut or runs off the
# screen, and groff only warns about tables. Link pages must name a page
# that exists, and every page of section 3 that a page refers to as
# libqv's (QV...) must exist. The checks are first run on a page made too
# wide, which they must reject. Without either formatter it reports a
# skip (77) rather than a pass.
#   usage: lint.sh MAN_DIR
set -eu
dir=$1
have() { command -v "$1" >/dev/null 2>&1; }
. "$(dirname "$0")/../support/skip.sh"
have mandoc || have groff || qv_skip "needs mandoc or groff (Debian: mandoc or groff-base)"
columns=80

# What is wrong with one page, on standard output; nothing when it is clean.
lint() {
	if have mandoc; then
		mandoc -Tlint -Wwarning "$1" 2>&1 || true
	fi
	if have groff; then
		# -P-cbou: plain characters, so that a column is a byte.
		rendered=$(groff -ww -t -man -Tascii -rLL=$((columns - 2))n -P-cbou "$1" 2>&1 >/dev/null) || true
		[ -z "$rendered" ] || printf '%s\n' "$rendered"
		render() { groff -t -man -Tascii -rLL=$((columns - 2))n -P-cbou "$1" 2>/dev/null; }
	else
		render() { mandoc -Tascii -Owidth=$columns "$1" 2>/dev/null | col -b; }
	fi
	render "$1" | expand | awk -v max=$columns -v page="$1" '
		length > max { printf "%s: rendered line %d is %d columns wide: %s\n", page, NR, length, $0 }'
}

# The checks must catch a table wider than the screen.
sample=$(mktemp)
trap 'rm -f "$sample"' EXIT
{
	printf '%s\n' "'\\\" t" '.TH SAMPLE 3 2024-01-01 "sample" "Library Functions Manual"' \
		'.SH NAME' 'sample \- a page with a wide table' '.SH DESCRIPTION' '.TS' 'l l.'
	printf 'wide\t%s\n' "$(printf 'word%.0s ' $(seq 1 25))"
	printf '%s\n' '.TE'
} >"$sample"
[ -n "$(lint "$sample")" ] ||
	{ echo "FAIL: lint.sh passes a page whose table is wider than $columns columns"; exit 1; }

status=0
for page in "$dir"/*.3; do
	target=$(sed -n 's|^\.so man3/||p' "$page")
	if [ -n "$target" ]; then
		[ -f "$dir/$target" ] || { echo "FAIL: $page links to missing $target"; status=1; }
		continue
	fi
	out=$(lint "$page")
	[ -z "$out" ] || { echo "$out"; status=1; }
	for name in $(sed -n 's/^\.BR \(QV[A-Za-z0-9_.]*\) (3).*/\1/p' "$page" | sort -u); do
		[ -f "$dir/$name.3" ] || { echo "FAIL: $page refers to $name(3), which has no page"; status=1; }
	done
done
[ $status -eq 0 ] && echo "man pages lint clean and fit in $columns columns"
exit $status
