#!/bin/sh
# SPDX-License-Identifier: MIT
# The gdb commands on a program stopped at a breakpoint, as tables of
# cases: each "$ COMMAND" line is followed by every line that gdb must print
# for it, and nothing else may appear. @EXPR stands for the address that
# EXPR has in the program (gdb_scene.c keeps each list's elements in an
# array for that), {script} for the script's path. The same program runs
# with the script loaded by gdb from an auto-load folder laid out as the
# installed one is, then on the checked flavour, whose own copy of the
# script must load too; the program linked statically has no shared object
# to load a script for, so there the user sources it. Last, a memory image
# read as a big-endian 64-bit program's and as a 32-bit one's, machines
# this one is not.
#   usage: gdb_test.sh PROGRAM STATIC_PROGRAM SCRIPT AUTO_LOAD_DIR CHECKED_DIR
set -eu
program=$1
static_program=$2
script=$3
scripts=$4
checked=$5
. "$(dirname "$0")/../support/skip.sh"
command -v gdb >/dev/null 2>&1 || qv_skip "needs gdb (Debian: gdb)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# long_list is one element longer than the default limit, so that a limit
# that is ignored shows.
length=10001
auto_load="-iex|set auto-load safe-path $scripts|-iex|set auto-load scripts-directory $scripts"
stop="-ex|break qv_gdb_stop|-ex|run $length"

# run_table NAME PROGRAM GDB_OPTIONS TABLE: runs every case of TABLE, in
# order, in one gdb session on PROGRAM after GDB_OPTIONS (with $stop,
# stopped in qv_gdb_stop()), and compares what each printed, line by line.
# GDB_OPTIONS are separated by |.
run_table() {
	name=$1
	printf '%s\n' "$4" | sed "s|{script}|$script|g" >"$work/table"
	program_of_table=$2
	options=$3
	set --
	if [ -n "$options" ]; then
		old_ifs=$IFS
		IFS='|'
		# shellcheck disable=SC2086 # split at | on purpose
		set -- $options
		IFS=$old_ifs
	fi
	grep -o '@[a-z_]*\(\[[0-9]*\]\)\{0,1\}' "$work/table" | sort -u >"$work/tokens" || true
	while IFS= read -r token; do
		set -- "$@" -ex "printf \"$token=%p\\n\", ${token#@}"
	done <"$work/tokens"
	n=0
	while IFS= read -r line; do
		case $line in
		'$ '*)
			n=$((n + 1))
			set -- "$@" -ex "echo ==case $n==\\n" -ex "${line#\$ }"
			;;
		esac
	done <"$work/table"
	set -- "$@" -ex 'echo ==case end==\n'
	gdb -batch -nx "$@" "$program_of_table" >"$work/out" 2>&1 || true

	grep '^@[a-z_]*\(\[[0-9]*\]\)\{0,1\}=' "$work/out" >"$work/addresses" || true
	# What was expected, addresses filled in, and what came, each case
	# headed by its command.
	awk -v addresses="$work/addresses" '
		BEGIN {
			while ((getline line < addresses) > 0) {
				split(line, pair, "=")
				address[pair[1]] = pair[2]
			}
		}
		/^\$ / { print "== " $0; next }
		{
			out = ""
			while (match($0, /@[a-z_]+(\[[0-9]+\])?/)) {
				token = substr($0, RSTART, RLENGTH)
				out = out substr($0, 1, RSTART - 1) \
					(token in address ? address[token] : "(no address for " token ")")
				$0 = substr($0, RSTART + RLENGTH)
			}
			print out $0
		}' "$work/table" >"$work/expected"
	awk -v table="$work/table" '
		BEGIN {
			while ((getline line < table) > 0)
				if (line ~ /^\$ /) command[++n] = line
		}
		/^==case end==$/ { exit }
		/^==case [0-9]+==$/ { inside = 1; gsub(/[^0-9]/, ""); print "== " command[$0]; next }
		inside { print }' "$work/out" >"$work/actual"
	if ! diff -u "$work/expected" "$work/actual" >"$work/diff"; then
		printf '%s\n' "FAIL: $name: gdb printed otherwise (- expected, + printed):"
		cat "$work/diff"
		status=1
	fi
}

# ---- The default flavour, the script auto-loaded ----
run_table "qv list and qv check" "$program" "$auto_load|$stop" "$(cat <<'TABLE'
$ qv list sound
[0] @sound_at[0]
[1] @sound_at[1]
[2] @sound_at[2]
[3] @sound_at[3]
[4] @sound_at[4]
$ qv list -type struct item -- sound_middle
[0] @sound_at[0] {link = {QV_next = @sound_at[1], QV_prev = 0x0}, number = 1}
[1] @sound_at[1] {link = {QV_next = @sound_at[2], QV_prev = @sound_at[0]}, number = 2}
[2] @sound_at[2] {link = {QV_next = @sound_at[3], QV_prev = @sound_at[1]}, number = 3}
[3] @sound_at[3] {link = {QV_next = @sound_at[4], QV_prev = @sound_at[2]}, number = 4}
[4] @sound_at[4] {link = {QV_next = 0x0, QV_prev = @sound_at[3]}, number = 5}
$ qv list (struct item *) (void *) sound_at[2 + 1]
[0] @sound_at[0]
[1] @sound_at[1]
[2] @sound_at[2]
[3] @sound_at[3]
[4] @sound_at[4]
$ qv list -- *sound_at[4]
[0] @sound_at[0]
[1] @sound_at[1]
[2] @sound_at[2]
[3] @sound_at[3]
[4] @sound_at[4]
$ qv list -type struct item -- (unsigned long) lone
[0] @lone {link = {QV_next = 0x0, QV_prev = 0x0}, number = 1}
$ qv check sound_middle
sound: 5 elements, head @sound_at[0], tail @sound_at[4]
$ qv check lone
sound: 1 element, head @lone, tail @lone
$ qv check stale_at[1]
sound: 2 elements, head @stale_at[0], tail @stale_at[2]; note: @stale_at[1] itself is not on it (taken out, with stale links?)
$ qv list 0
empty list (NULL)
$ qv check 0
sound: the empty list (NULL)
$ qv check (struct item *) 0
sound: the empty list (NULL)
$ qv list cycle
[0] @cycle_at[0]
[1] @cycle_at[1]
[2] @cycle_at[2]
[3] @cycle_at[3]
stopped: the QV_next links run in a cycle: @cycle_at[3] leads back to @cycle_at[1] [1]
$ qv check cycle_entry
broken: the QV_next links run in a cycle: element 3 (@cycle_at[3]) leads back to element 1 (@cycle_at[1])
$ qv list prev_cycle_at[0]
note: the QV_prev links run in a cycle: element @prev_cycle_at[0]: its QV_prev @prev_cycle_at[2] has QV_next NULL, not it; listing from @prev_cycle_at[0]
[0] @prev_cycle_at[0]
[1] @prev_cycle_at[1]
[2] @prev_cycle_at[2]
$ qv check prev_cycle_at[0]
broken: the QV_prev links run in a cycle: element @prev_cycle_at[0]: its QV_prev @prev_cycle_at[2] has QV_next NULL, not it
$ qv check prev_cycle_at[1]
broken: the QV_prev links run in a cycle: element @prev_cycle_at[0]: its QV_prev @prev_cycle_at[2] has QV_next NULL, not it
$ qv list ring_at[0]
note: the links run in a ring through @ring_at[0]: every QV_prev is linked back, and no element is the head; listing from @ring_at[0]
[0] @ring_at[0]
[1] @ring_at[1]
[2] @ring_at[2]
stopped: the QV_next links run in a cycle: @ring_at[2] leads back to @ring_at[0] [0]
$ qv check ring_at[1]
broken: the links run in a ring through @ring_at[1]: every QV_prev is linked back, and no element is the head
$ qv check broken
broken: element 1 (@broken_at[1]): its QV_next @broken_at[2] has QV_prev @broken_at[0], not it
$ qv check self_next_at[0]
broken: element 1 (@self_next_at[1]): its QV_next is itself
$ qv list lost_next_at[0]
[0] @lost_next_at[0]
[1] @lost_next_at[1]
stopped: element 1 (@lost_next_at[1]): its QV_next 0x10 cannot be read
$ qv check lost_next_at[0]
broken: element 1 (@lost_next_at[1]): its QV_next 0x10 cannot be read
$ qv list lost_prev_at[1]
note: element @lost_prev_at[0]: its QV_prev 0x10 cannot be read; listing from @lost_prev_at[0]
[0] @lost_prev_at[0]
[1] @lost_prev_at[1]
$ qv check lost_prev_at[1]
broken: element @lost_prev_at[0]: its QV_prev 0x10 cannot be read
$ qv check 16
qv check: cannot read the element at 0x10: Cannot access memory at address 0x10
$ qv list (struct item *) 16
qv list: cannot read the element at 0x10: Cannot access memory at address 0x10
$ qv list
usage: qv list [-type TYPE --] EXPR
$ qv list -type struct item sound
usage: qv list [-type TYPE --] EXPR
$ qv list -type struct item --
usage: qv list [-type TYPE --] EXPR
$ qv check
usage: qv check EXPR
$ qv list -type struct nosuch -- sound
qv list: -type struct nosuch: No struct type named nosuch.
$ qv list -type struct item * -- sound
qv list: -type struct item * is a pointer type: give the element's own type, as -type struct item
$ qv check edge
sound: 1 element, head @edge, tail @edge
$ qv list -type struct item -- edge
qv list: element 0 (@edge) cannot be read as struct item, 24 bytes
$ qv check across_at[1]
sound: 2 elements, head @across_at[0], tail @across_at[1]
$ qv list -type struct item -- across_at[1]
[0] @across_at[0] {link = {QV_next = @across_at[1], QV_prev = 0x0}, number = 1}
[1] @across_at[1] {link = {QV_next = 0x0, QV_prev = @across_at[0]}, number = 2}
$ qv check torn
qv check: cannot read the element at @torn: Cannot access memory at address @torn_end
$ qv check torn_before
broken: element 0 (@torn_before): its QV_next @torn cannot be read
$ qv list torn_before
[0] @torn_before
stopped: element 0 (@torn_before): its QV_next @torn cannot be read
$ qv list -type int -- sound
qv list: -type int has 4 bytes, too few for the two links it begins with
$ qv list -type struct short_of_links -- sound
qv list: -type struct short_of_links has 15 bytes, too few for the two links it begins with
$ qv list -type QV_operand -- sound_at[1]
[0] @sound_at[0] {QV_next = @sound_at[1], QV_prev = 0x0}
[1] @sound_at[1] {QV_next = @sound_at[2], QV_prev = @sound_at[0]}
[2] @sound_at[2] {QV_next = @sound_at[3], QV_prev = @sound_at[1]}
[3] @sound_at[3] {QV_next = @sound_at[4], QV_prev = @sound_at[2]}
[4] @sound_at[4] {QV_next = 0x0, QV_prev = @sound_at[3]}
$ qv list -type struct item -- sizeof " -- " == 5 ? lone : sound
[0] @lone {link = {QV_next = 0x0, QV_prev = 0x0}, number = 1}
$ qv list nosuch
qv list: No symbol "nosuch" in current context.
$ qv check 1.5
qv check: 1.5 has type double: give an element, a pointer to one or its address
$ qv check -1
qv check: -1 has type int: give an element, a pointer to one or its address
$ qv check $unset
qv check: $unset has type void: give an element, a pointer to one or its address
$ set $copy = *sound
$ qv check $copy
qv check: $copy has type struct item but is not in the program's memory: give an element in memory or its address
$ qv check &sound
qv check: &sound has type struct item **, a pointer to a pointer: give the element or a pointer to it, as *(&sound)
$ qv list sound_at
qv list: sound_at has type struct item *[5], an array of pointers: give one of them, as (sound_at)[0]
$ show qv-limit
qv list and qv check stop after 10000 elements.
$ qv check long_list
unknown: stopped after 10000 elements, sound so far (set qv-limit N)
$ set qv-limit 20
$ qv check long_list
unknown: stopped after 20 elements, sound so far (set qv-limit N)
$ set qv-limit 3
$ show qv-limit
qv list and qv check stop after 3 elements.
$ qv list long_list
[0] @long_at[0]
[1] @long_at[1]
[2] @long_at[2]
stopped after 3 elements: the limit (set qv-limit N)
$ qv list long_at[49]
note: no head within 3 elements (set qv-limit N); listing from @long_at[47]
[0] @long_at[47]
[1] @long_at[48]
[2] @long_at[49]
stopped after 3 elements: the limit (set qv-limit N)
$ qv check long_at[49]
unknown: no head within 3 elements (set qv-limit N)
$ source {script}
$ show qv-limit
qv list and qv check stop after 3 elements.
$ set qv-limit 1
$ show qv-limit
qv list and qv check stop after 1 element.
$ qv list sound
[0] @sound_at[0]
stopped after 1 element: the limit (set qv-limit N)
$ qv check sound
unknown: stopped after 1 element, sound so far (set qv-limit N)
$ qv check lone
sound: 1 element, head @lone, tail @lone
$ set qv-limit unlimited
$ show qv-limit
qv list and qv check walk every element: no limit.
$ qv check long_tail
sound: 10001 elements, head @long_list, tail @long_tail
$ printf "%d\n", $_qv_reads
20001
$ pipe qv list -type struct item -- long_tail | tail -n 1
[10000] @long_tail {link = {QV_next = 0x0, QV_prev = @long_before_tail}, number = 10001}
$ printf "%d\n", $_qv_reads
20002
$ set qv-limit 0
$ show qv-limit
qv list and qv check walk every element: no limit.
$ pipe qv list long_list | wc -l
10001
$ qv check cycle_entry
broken: the QV_next links run in a cycle: element 3 (@cycle_at[3]) leads back to element 1 (@cycle_at[1])
$ printf "%d\n", $_qv_reads
7
TABLE
)"

# ---- The checked flavour, with its own copy of the script ----
run_table "on the checked flavour" "$program" \
	"$auto_load|-iex|set environment LD_LIBRARY_PATH $checked|$stop" "$(cat <<'TABLE'
$ qv check sound
sound: 5 elements, head @sound_at[0], tail @sound_at[4]
TABLE
)"
on_checked=$(LD_LIBRARY_PATH="$checked" gdb -batch -nx \
	-iex "set auto-load safe-path $scripts" \
	-iex "set auto-load scripts-directory $scripts" \
	-ex 'break qv_gdb_stop' -ex run -ex 'info sharedlibrary libqv' \
	"$program" 2>&1) || true
printf '%s\n' "$on_checked" | grep -qF "$checked/libqv.so.1" ||
	{ printf '%s\n' "FAIL: the checked flavour did not load" "$on_checked"; status=1; }

# ---- Linked statically: nothing loads until the user sources the script ----
run_table "linked statically" "$static_program" "$stop" "$(cat <<'TABLE'
$ qv check sound
Undefined command: "qv".  Try "help".
$ source {script}
$ qv check sound
sound: 5 elements, head @sound_at[0], tail @sound_at[4]
$ qv list -type struct item -- lone
[0] @lone {link = {QV_next = 0x0, QV_prev = 0x0}, number = 1}
TABLE
)"

# ---- Other machines: a memory image, read as their programs' memory ----
# Three elements at 0x10000, 0x10ff8 (its links across a page end) and
# 0x11008, each link a big-endian 64-bit word. gdb takes a raw image for
# any architecture and byte order it is told.
word() { # the big-endian 64-bit word of $1 (below 2^32)
	printf '\000\000\000\000'
	# shellcheck disable=SC2059 # the octal escapes made here are the format
	printf "$(printf '\\%03o' $(($1 >> 24 & 255)) $(($1 >> 16 & 255)) $(($1 >> 8 & 255)) $(($1 & 255)))"
}
{
	word 0x10ff8
	word 0
	dd if=/dev/zero bs=4072 count=1 2>/dev/null
	word 0x11008
	word 0x10000
	word 0
	word 0x10ff8
} >"$work/image"
# The architectures named are x86's: a gdb built for another machine knows
# other ones, and is not asked.
image="-iex|set gnutarget binary|-iex|set architecture i386:x86-64|-iex|set endian big|-ex|section .data 0x10000"
if gdb -batch -nx -ex 'set architecture i386:x86-64' 2>&1 | grep -q '"i386:x86-64"'; then
	run_table "a big-endian 64-bit program, a 32-bit one" "$work/image" "$image" "$(cat <<'TABLE'
$ source {script}
$ qv check 0x11008
sound: 3 elements, head 0x10000, tail 0x11008
$ qv list 0x10ff8
[0] 0x10000
[1] 0x10ff8
[2] 0x11008
$ set architecture i386
The target architecture is set to "i386".
$ qv check 0x10000
qv check: the program's pointers have 4 bytes: libqv lists are for 64-bit programs only
$ qv list 0
qv list: the program's pointers have 4 bytes: libqv lists are for 64-bit programs only
TABLE
)"
else
	echo "note: this gdb knows no i386:x86-64, so the memory image was not read"
fi

[ $status -eq 0 ] || exit 1
echo "qv list and qv check: as expected"
