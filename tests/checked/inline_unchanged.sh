#!/bin/sh
# SPDX-License-Identifier: MIT
# Without QV_CHECKED the header-only half compiles as if its checks were not
# there: a file calling every function and loop of QV_algorithms.h once (C,
# and as C++) and one using the C++ view's own loops are compiled with the
# headers as they are and with their QV_CHECKED parts taken out (each
# #if defined(QV_CHECKED) block, keeping its #else side, and each hook
# line), at -O0 and -O2, and the objects must match byte for byte. With
# QV_CHECKED they must differ, or the comparison could not tell.
#   usage: inline_unchanged.sh HEADERS_DIR C_SOURCE CXX_SOURCE WORK_DIR
#          (compilers: CC, CXX)
set -eu
headers=$1
c_source=$2
cxx_source=$3
work=$4
rm -rf "$work"
mkdir -p "$work/stripped"
cp "$headers"/* "$work/stripped/"
for header in QV_algorithms.h QV.hpp; do
	awk '
	depth == 0 && /^#if defined\(QV_CHECKED\)/ { depth = 1; skip = 1; next }
	depth > 0 && /^#if/ { depth++ }
	depth == 1 && /^#else/ { skip = 0; next }
	depth > 0 && /^#endif/ { if (--depth == 0) { skip = 0; next } }
	skip { next }
	/QV_DETAIL_CHECKED\(/ && !/^#define/ { next }
	{ print }' "$headers/$header" >"$work/stripped/$header"
	if cmp -s "$headers/$header" "$work/stripped/$header" ||
		grep -q 'defined(QV_CHECKED)' "$work/stripped/$header"; then
		echo "inline_unchanged.sh: found no QV_CHECKED part of $header to take out" >&2
		exit 1
	fi
done

# dump DIR SOURCE OBJECT FLAGS...: the object's every section and its code.
dump() {
	dir=$1
	source=$2
	out=$3
	shift 3
	"$@" -I"$dir" -c "$source" -o "$out.o"
	objdump -s -d -r "$out.o" | sed 1,2d >"$out.dump"
}
failed=0
for lang in c c++ view; do
	case $lang in
	c) compile="${CC:-cc} -std=c99 -x c" source=$c_source ;;
	c++) compile="${CXX:-c++} -std=c++17 -x c++" source=$c_source ;;
	view) compile="${CXX:-c++} -std=c++17 -x c++" source=$cxx_source ;;
	esac
	for level in -O0 -O2; do
		name="$work/$lang$level"
		dump "$headers" "$source" "$name.as_is" $compile $level
		dump "$work/stripped" "$source" "$name.stripped" $compile $level
		dump "$headers" "$source" "$name.checked" $compile $level -DQV_CHECKED
		if ! cmp -s "$name.as_is.dump" "$name.stripped.dump"; then
			echo "FAIL: $lang $level: the QV_CHECKED parts change the code without QV_CHECKED:" >&2
			diff "$name.stripped.dump" "$name.as_is.dump" | head -n 20 >&2
			failed=1
		elif cmp -s "$name.as_is.dump" "$name.checked.dump"; then
			echo "FAIL: $lang $level: QV_CHECKED changes nothing, so the comparison sees nothing" >&2
			failed=1
		else
			echo "ok: $lang $level: the same code without QV_CHECKED"
		fi
	done
done
exit $failed
