#!/bin/sh
# SPDX-License-Identifier: MIT
# Fails unless the README's performance section is in place: its begin and
# end markers, once each and in order, and every file it links to or names
# under bench/ present in the tree, so that a figure it points to is one a
# committed run produced.
set -eu
cd "$(dirname "$0")/.."
begin='<!-- performance summary begin -->'
end='<!-- performance summary end -->'
[ "$(grep -cxF "$begin" README.md)" = 1 ] && [ "$(grep -cxF "$end" README.md)" = 1 ] ||
	{ echo "FAIL: README.md needs one '$begin' and one '$end' line" >&2; exit 1; }
section=$(awk -v begin="$begin" -v end="$end" '$0 == begin {on = 1; next} $0 == end {exit} on' README.md)
[ -n "$section" ] || { echo "FAIL: the README's performance summary is empty, or its end comes first" >&2; exit 1; }
files=$( {
	printf '%s\n' "$section" | grep -o '](\([^)#]*\)' | sed 's/^](//'
	printf '%s\n' "$section" | grep -o '`bench/[^` ]*`' | tr -d '`'
} | sort -u)
for file in $files; do
	[ -e "$file" ] || { echo "FAIL: the README's performance summary names $file, which is not in the tree" >&2; exit 1; }
done
echo "README performance summary: in place, naming" $files
