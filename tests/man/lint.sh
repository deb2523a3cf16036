#!/bin/sh
# SPDX-License-Identifier: MIT
# Lints the man pages: mandoc's checker when it is installed, groff's
# warnings otherwise. Link pages must name a page that exists. Without
# either formatter it reports a skip (77) rather than a pass.
#   usage: lint.sh MAN_DIR
set -eu
dir=$1
if command -v mandoc >/dev/null 2>&1; then
	lint() { mandoc -Tlint -Wwarning "$1" 2>&1; }
elif command -v groff >/dev/null 2>&1; then
	lint() { groff -ww -z -t -man "$1" 2>&1; }
else
	echo "SKIP: needs mandoc or groff (Debian: mandoc or groff-base)"
	exit 77
fi
status=0
for page in "$dir"/*.3; do
	target=$(sed -n 's|^\.so man3/||p' "$page")
	if [ -n "$target" ]; then
		[ -f "$dir/$target" ] || { echo "FAIL: $page links to missing $target"; status=1; }
		continue
	fi
	out=$(lint "$page") || true
	[ -z "$out" ] || { echo "$out"; status=1; }
done
[ $status -eq 0 ] && echo "man pages lint clean"
exit $status
