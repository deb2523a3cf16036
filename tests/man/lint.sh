#!/bin/sh
# Lints the man pages: mandoc's checker when it is installed, groff's
# warnings otherwise. Link pages must name a page that exists.
#   usage: lint.sh MAN_DIR
set -eu
dir=$1
status=0
for page in "$dir"/*.3; do
	target=$(sed -n 's|^\.so man3/||p' "$page")
	if [ -n "$target" ]; then
		[ -f "$dir/$target" ] || { echo "FAIL: $page links to missing $target"; status=1; }
		continue
	fi
	if command -v mandoc >/dev/null 2>&1; then
		out=$(mandoc -Tlint -Wwarning "$page" 2>&1) || true
	else
		out=$(groff -ww -z -t -man "$page" 2>&1) || true
	fi
	[ -z "$out" ] || { echo "$out"; status=1; }
done
[ $status -eq 0 ] && echo "man pages lint clean"
exit $status
