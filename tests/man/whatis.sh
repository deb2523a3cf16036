#!/bin/sh
# SPDX-License-Identifier: MIT
# What `man -k` and whatis show for each page as installed (compressed
# pages, link pages as links), indexed by mandb in a scratch folder: every
# name that has a page file is named in the NAME section of the page it
# shows, so that it gets its own description there (a name not named gets
# the page's first one, which may well be another name's), and each line,
# as whatis prints it for an 80-column terminal, is whole, not cut with
# "...". The check is first run on a sample with a name of each fault,
# which it must reject.
#   usage: whatis.sh MAN3_DIR
set -eu
pages=$1
. "$(dirname "$0")/../support/skip.sh"
for tool in lexgrog mandb whatis; do
	command -v $tool >/dev/null 2>&1 || qv_skip "needs $tool (Debian: man-db)"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What is wrong with the pages of the man3 folder $1, on standard output.
check() {
	tree=$work/tree
	rm -rf "$tree"
	mkdir -p "$tree"
	cp -RP "$1" "$tree/man3"
	mandb -c -q "$tree" >/dev/null 2>&1 || true
	for page in "$tree"/man3/*.3*; do
		name=${page##*/}
		name=${name%.gz}
		name=${name%.3}
		lexgrog "$page" 2>/dev/null | grep -qF ": \"$name - " ||
			echo "$name is not named in the NAME section of the page it shows"
		line=$(COLUMNS=80 whatis -M "$tree" -s 3 "$name" 2>/dev/null | head -n 1)
		long=$(whatis -l -M "$tree" -s 3 "$name" 2>/dev/null | head -n 1)
		if [ -z "$long" ]; then
			echo "whatis finds no description of $name"
		elif [ "$line" != "$long" ]; then
			echo "whatis cuts the description of $name at 80 columns: $line"
		fi
	done
}

# The sample: a page whose description is too long for the line, and a
# link to it that its NAME section does not name, which shows that long
# description too.
mkdir -p "$work/sample"
{
	printf '%s\n' '.TH QV_SAMPLE 3 2024-01-01 "sample" "Library Functions Manual"' '.SH NAME'
	printf 'QV_SAMPLE \\- %s\n' "$(printf 'word %.0s' $(seq 1 12))"
	printf '%s\n' '.br' 'QV_NAMED \- a name the page gives' '.SH DESCRIPTION' 'A sample.'
} | gzip -9n >"$work/sample/QV_SAMPLE.3.gz"
ln -s QV_SAMPLE.3.gz "$work/sample/QV_NAMED.3.gz"
ln -s QV_SAMPLE.3.gz "$work/sample/QV_UNNAMED.3.gz"
expected="QV_SAMPLE cut
QV_UNNAMED cut
QV_UNNAMED not named"
found=$(check "$work/sample" | sed -n 's/^whatis cuts the description of \([A-Z_]*\) .*/\1 cut/p
	s/^\([A-Z_]*\) is not named .*/\1 not named/p' | sort)
if [ "$found" != "$expected" ]; then
	printf '%s\n' "FAIL: whatis.sh finds, in its sample:" "$found" "  and not:" "$expected"
	exit 1
fi

out=$(check "$pages")
if [ -n "$out" ]; then
	printf 'FAIL: %s\n' "$out"
	exit 1
fi
echo "whatis shows every name's own description whole in 80 columns"
