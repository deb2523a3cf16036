#!/bin/sh
# SPDX-License-Identifier: MIT
# The loop macros compile to the loops a person writes: loops_hand_code.c
# holds each macro and its hand loop as functions macro_NAME and hand_NAME,
# compiled here at -O2 and -O3 by CC and by the other of gcc and clang when
# the machine has it, with this test's own flags (a sanitizer's would change
# both sides' code). Each macro function's instructions must be its hand
# function's once objdump's addresses, symbol names and padding (the nops
# that align code) are taken out, and each jump's target is written as the
# number of the instruction it lands on.
#   usage: loops_hand_code.sh HEADERS_DIR SOURCE WORK_DIR   (compiler: CC)
set -eu
here=$(dirname "$0")
headers=$1
source=$2
work=$3
if ! command -v objdump >/dev/null 2>&1; then
	. "$here/../support/skip.sh"
	qv_skip "needs objdump (Debian: binutils)"
fi
cc=${CC:-cc}
if "$cc" --version 2>/dev/null | grep -qi clang; then
	other=gcc
else
	other=clang
fi
compilers=$cc
if command -v "$other" >/dev/null 2>&1; then
	compilers="$cc $other"
else
	echo "note: no $other on this machine, so only $cc is compared"
fi
rm -rf "$work"
mkdir -p "$work"

# listing DUMP: one line per instruction, "function<TAB>instruction".
listing() {
	awk '
	function hex(s, i, v) {
		v = 0
		for (i = 1; i <= length(s); i++)
			v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
		return v
	}
	function at(a, i) {
		for (i = 1; i <= n; i++)
			if (addr[i] >= a)
				return i
		return "end"
	}
	function flush(i, line, t) {
		for (i = 1; i <= n; i++) {
			line = text[i]
			if (match(line, /[0-9a-f]+ <[^>]*>/)) {
				t = substr(line, RSTART, RLENGTH)
				sub(/ .*/, "", t)
				line = substr(line, 1, RSTART - 1) "@" at(hex(t)) substr(line, RSTART + RLENGTH)
			}
			print name "\t" line
		}
		n = 0
	}
	/^[0-9a-f]+ <[^>]*>:$/ { flush(); name = $2; gsub(/[<>:]/, "", name); next }
	name != "" && /^ *[0-9a-f]+:\t/ {
		line = $0
		a = line
		sub(/:.*/, "", a)
		gsub(/ /, "", a)
		sub(/^ *[0-9a-f]+:\t/, "", line)
		gsub(/[ \t]+/, " ", line)
		sub(/ $/, "", line)
		if (line ~ /^(data16 |cs )*(nop|xchg %ax,%ax)/)
			next
		n++
		addr[n] = hex(a)
		text[n] = line
	}
	END { flush() }' "$1"
}

failed=0
for compiler in $compilers; do
	for level in -O2 -O3; do
		out="$work/${compiler##*/}$level"
		"$compiler" -std=c99 $level -I"$headers" -c "$source" -o "$out.o"
		objdump -d --no-show-raw-insn "$out.o" >"$out.dump"
		listing "$out.dump" >"$out.listing"
		for loop in foreach reverse safe reverse_safe; do
			for body in call sum; do
				name=${loop}_$body
				grep "^macro_$name	" "$out.listing" | cut -f2 >"$out.macro_$name"
				grep "^hand_$name	" "$out.listing" | cut -f2 >"$out.hand_$name"
				if [ ! -s "$out.macro_$name" ] || [ ! -s "$out.hand_$name" ]; then
					echo "FAIL: $compiler $level: no code for $name in $out.dump" >&2
					failed=1
				elif ! cmp -s "$out.hand_$name" "$out.macro_$name"; then
					echo "FAIL: $compiler $level: $name: the macro's code is not the hand loop's (hand < > macro):" >&2
					diff "$out.hand_$name" "$out.macro_$name" | head -n 20 >&2
					failed=1
				else
					echo "ok: $compiler $level: $name, $(wc -l <"$out.macro_$name") instructions"
				fi
			done
		done
	done
done
exit $failed
