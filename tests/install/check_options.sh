#!/bin/sh
# SPDX-License-Identifier: MIT
# Compares the table of options in docs/INSTALL.md with what CMake finds
# when libqv is configured with no option given: at the top level (a fresh
# build of SOURCE_DIR under WORK_DIR) and as a subproject (the cache of
# SUBPROJECT_BUILD, a consumer that took the sources with FetchContent).
# A cell in backquotes is the value ("<libdir>" standing for the cache's
# CMAKE_INSTALL_LIBDIR); "empty" is the empty value; "unset" means no such
# cache entry; any other cell is prose and compared with nothing.
#   usage: check_options.sh SOURCE_DIR SUBPROJECT_BUILD WORK_DIR
set -eu
source=$1
subproject=$2
work=$3
. "$source/tests/support/fail.sh"

rm -rf "$work"
mkdir -p "$work"
cmake -S "$source" -B "$work/top" -G Ninja >/dev/null

# The value of cache entry NAME in the cache of BUILD, or "unset".
cached() {
	awk -v name="$2" '
		index($0, name ":") == 1 { sub(/^[^=]*=/, ""); print; found = 1; exit }
		END { if (!found) print "unset" }' "$1/CMakeCache.txt"
}

rows=$(sed -n 's/^| `\([A-Z_]*\)` | \([^|]*\) | \([^|]*\) |.*/\1|\2|\3/p' "$source/docs/INSTALL.md")
[ -n "$rows" ] || { echo "FAIL: docs/INSTALL.md has no table of options" >&2; exit 1; }
for name in QV_BUILD_TESTS QV_BUILD_EXAMPLES QV_INSTALL QV_BUILD_CHECKED QV_SANITIZE \
	QV_COVERAGE QV_BUILD_FUZZERS QV_BUILD_BENCHMARKS BUILD_SHARED_LIBS \
	QV_INSTALL_CMAKEDIR QV_INSTALL_CHECKEDDIR; do
	printf '%s\n' "$rows" | grep -q "^$name|" || fail "the table of options lacks $name"
done
printf '%s\n' "$rows" | {
	while IFS='|' read -r name top sub; do
		for where in top sub; do
			if [ $where = top ]; then build="$work/top" cell=$top; else build=$subproject cell=$sub; fi
			libdir=$(cached "$build" CMAKE_INSTALL_LIBDIR)
			case $cell in
			'`'*'`') want=$(printf '%s' "$cell" | sed 's/^`//; s/`$//' | sed "s|<libdir>|$libdir|") ;;
			empty) want= ;;
			unset) want=unset ;;
			*) continue ;;
			esac
			got=$(cached "$build" "$name")
			[ "$got" = "$want" ] ||
				fail "$name is $got, not $want as the table says ($where level)"
		done
	done
	[ $status -ne 0 ] || echo "the table of options gives the defaults CMake finds"
	exit $status
}
