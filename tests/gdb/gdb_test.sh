#!/bin/sh
# SPDX-License-Identifier: MIT
# The gdb commands on a program stopped at a breakpoint, with the script
# loaded by gdb itself from an auto-load folder laid out as the installed
# one is: a sound list, the same list given by its middle element, a
# cycle, a broken link, the element limit; then the same program on the
# checked flavour, whose own copy of the script must load too.
#   usage: gdb_test.sh PROGRAM AUTO_LOAD_DIR CHECKED_DIR
set -eu
program=$1
scripts=$2
checked=$3
command -v gdb >/dev/null 2>&1 || { echo "SKIP: needs gdb (Debian: gdb)"; exit 77; }

out=$(gdb -batch -nx \
	-iex "set auto-load safe-path $scripts" \
	-iex "set auto-load scripts-directory $scripts" \
	-ex 'break qv_gdb_stop' -ex run \
	-ex 'echo ==sound==\n' -ex 'qv list sound' \
	-ex 'echo ==middle==\n' -ex 'qv list sound_middle struct item' \
	-ex 'echo ==end==\n' \
	-ex 'qv check sound_middle' \
	-ex 'qv list cycle' \
	-ex 'qv check cycle_entry' \
	-ex 'qv check broken' \
	-ex 'set qv-limit 20' \
	-ex 'qv list long_list' \
	-ex 'qv check long_list' \
	-ex 'qv list 0' \
	"$program" 2>&1) || true

status=0
address() { gdb -batch -nx -ex 'break qv_gdb_stop' -ex run -ex "printf \"%p\\n\", $1" "$program" 2>/dev/null | tail -n 1; }
expect() {
	printf '%s\n' "$out" | grep -qxF -- "$1" || { echo "FAIL: no line: $1"; status=1; }
}
section() { printf '%s\n' "$out" | sed -n "/^==$1==\$/,/^==$2==\$/p" | sed '1d;$d'; }

# Addresses vary with the run, so the patterns match their shape, and the
# order of the numbers shows head to tail from the middle too.
section sound middle | grep -cE '^\[[0-4]\] 0x[0-9a-f]+$' | grep -qx 5 &&
	[ "$(section sound middle | wc -l)" = 5 ] || { echo "FAIL: qv list on the sound list"; status=1; }
section middle end | grep -E '^\[[0-4]\] 0x[0-9a-f]+ \{link = ' | sed 's/.*number = \([0-9]*\)}$/\1/' |
	tr '\n' ' ' | grep -qx '1 2 3 4 5 ' || { echo "FAIL: qv list from the middle, with TYPE, is not 1..5"; status=1; }
printf '%s\n' "$out" | grep -qE '^sound: 5 elements, head 0x[0-9a-f]+, tail 0x[0-9a-f]+$' ||
	{ echo "FAIL: qv check on the sound list"; status=1; }
printf '%s\n' "$out" | grep -qE '^stopped: the QV_next links run in a cycle: 0x[0-9a-f]+ leads back to 0x[0-9a-f]+ \[1\]$' ||
	{ echo "FAIL: qv list on the cycle"; status=1; }
printf '%s\n' "$out" | grep -qE '^broken: the QV_next links run in a cycle: element 3 \(0x[0-9a-f]+\) leads back to element 1 \(0x[0-9a-f]+\)$' ||
	{ echo "FAIL: qv check on the cycle"; status=1; }
printf '%s\n' "$out" | grep -qE '^broken: element 1 \(0x[0-9a-f]+\): its QV_next 0x[0-9a-f]+ has QV_prev 0x[0-9a-f]+, not it$' ||
	{ echo "FAIL: qv check on the broken link"; status=1; }
expect 'stopped after 20 elements: the limit (set qv-limit N)'
expect 'unknown: stopped after 20 elements, sound so far (set qv-limit N)'
expect 'empty list (NULL)'

# The cycle is placed exactly: the tail leads back to the second element.
entry=$(address cycle_entry)
printf '%s\n' "$out" | grep -q "cycle: 0x[0-9a-f]* leads back to $entry \[1\]\$" ||
	{ echo "FAIL: the cycle is not placed at cycle_entry ($entry)"; status=1; }

on_checked=$(LD_LIBRARY_PATH="$checked" gdb -batch -nx \
	-iex "set auto-load safe-path $scripts" \
	-iex "set auto-load scripts-directory $scripts" \
	-ex 'break qv_gdb_stop' -ex run -ex 'info sharedlibrary libqv' -ex 'qv check sound' \
	"$program" 2>&1) || true
printf '%s\n' "$on_checked" | grep -qF "$checked/libqv.so.1" &&
	printf '%s\n' "$on_checked" | grep -qE '^sound: 5 elements' ||
	{ printf '%s\n' "FAIL: on the checked flavour" "$on_checked"; status=1; }

if [ $status -ne 0 ]; then
	printf '%s\n' "---- gdb said:" "$out"
	exit 1
fi
echo "qv list and qv check: as expected"
