#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks the built shared object against its promises: exactly the names
# of the export list (the ten operations) exported, undecorated; the right SONAME; libc alone needed;
# free() the only function imported; no call between the operations going
# through the PLT. An instrumented build (sanitizers, coverage) imports its
# runtime, so "--instrumented" checks only the exports and the SONAME.
#   usage: check_shared_object.sh LIBRARY SONAME EXPORTS_MAP [--instrumented]
set -eu
lib=$1
soname=$2
map=$3
mode=${4:-}
. "$(dirname "$0")/../support/fail.sh"
. "$(dirname "$0")/../support/exports.sh"

expected=$(export_names "$map")
[ -n "$expected" ] || { echo "FAIL: no names in $map" >&2; exit 1; }

# Every defined dynamic symbol, with any version decoration left on.
exports=$(nm -D --defined-only --with-symbol-versions "$lib" | awk '{print $3}' | sort)
[ "$exports" = "$expected" ] || fail "exports are not exactly the export list" "$exports"

types=$(nm -D --defined-only "$lib" | awk '{print $2}' | sort -u)
[ "$types" = "T" ] || fail "every export must be a function in .text" "$types"

readelf -V "$lib" | grep -q 'Version definition' &&
	fail "the library defines symbol versions; exports must be undecorated"

dynamic=$(readelf -dW "$lib")
echo "$dynamic" | grep -q "(SONAME).*\[$soname\]" || fail "SONAME is not $soname" "$dynamic"

if [ "$mode" != "--instrumented" ]; then
	needed=$(echo "$dynamic" | awk '/\(NEEDED\)/ {print $NF}')
	[ "$needed" = "[libc.so.6]" ] || fail "NEEDED must be libc.so.6 alone" "$needed"

	# Weak references from the C runtime's start files are allowed.
	strong=$(nm -D --undefined-only "$lib" | awk '$1 == "U" {sub(/@.*/, "", $2); print $2}')
	[ "$strong" = "free" ] || fail "free must be the only import" "$strong"

	internal=$(readelf -rW "$lib" | grep -E '\bQV_' || true)
	[ -z "$internal" ] || fail "calls between operations go through relocations" "$internal"
fi

[ $status -eq 0 ] && echo "libqv exports the ten operations and needs only libc"
exit $status
