#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks a static archive of libqv against the shared object's promises:
# its global definitions are exactly the names of the export list, each a
# function, and free() is all it needs from outside. An instrumented build
# (sanitizers, coverage) adds its runtime's names, so "--instrumented"
# checks only that the ten are there and nothing else of the library's.
#   usage: check_archive.sh ARCHIVE EXPORTS_MAP [--instrumented]
set -eu
archive=$1
map=$2
mode=${3:-}
. "$(dirname "$0")/../support/fail.sh"
. "$(dirname "$0")/../support/exports.sh"

expected=$(export_names "$map")
[ -n "$expected" ] || { echo "FAIL: no names in $map" >&2; exit 1; }

# Defined global names, from every member of the archive.
globals=$(nm -A --defined-only --extern-only "$archive" | awk '{print $NF}' | sort)
types=$(nm --defined-only --extern-only "$archive" | awk 'NF == 3 {print $2}' | sort -u)
# The GOT's own symbol is the linker's, not an import.
undefined=$(nm --undefined-only "$archive" | awk 'NF >= 2 && $NF != "_GLOBAL_OFFSET_TABLE_" {print $NF}' | sort -u)

if [ "$mode" = --instrumented ]; then
	missing=$(printf '%s\n' "$expected" | grep -vxF "$globals" || true)
	[ -z "$missing" ] || fail "the archive lacks names of the export list" "$missing"
	own=$(printf '%s\n' "$globals" | grep -E '^(QV|qv)' | grep -vxF "$expected" || true)
	[ -z "$own" ] || fail "the archive defines library names beyond the export list" "$own"
else
	[ "$globals" = "$expected" ] ||
		fail "global names are not exactly the export list" "$globals"
	[ "$types" = T ] || fail "every global name must be a function in .text" "$types"
	[ "$undefined" = free ] || fail "free must be all the archive needs" "$undefined"
fi
[ $status -eq 0 ] && echo "$archive defines exactly the names of the export list"
exit $status
