#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds and runs a consumer against a libqv that an install test put under
# WORK, in one of the ways a user takes it, with nothing from the libqv
# build tree:
#   find_package  the CMake package (find_package(qv 1 CONFIG REQUIRED))
#   pkg-config    qv.pc, compiling the consumer by hand
#   man           a page for every exported name, and each renders
#   python        the ctypes example, loading libqv.so.1 by its SONAME
#   usage: check_consumer.sh WAY WORK SOURCE_DIR VERSION
set -eu
way=$1
work=$2
source=$3
version=$4
. "$source/tests/install/layout.sh"
read_layout "$work"
consumer="$source/tests/install/consumer"
out="$work/$way"
rm -rf "$out"
mkdir -p "$out"
export LD_LIBRARY_PATH="$root/$libdir"

# A program linked to the shared object needs it at run time; one linked to
# the archive carries the operations itself.
check_linkage() {
	if readelf -dW "$1" | grep -q '(NEEDED).*\[libqv\.so\.'; then
		linked=shared
	else
		linked=static
	fi
	[ "$linked" = "$kind" ] ||
		{ echo "FAIL: $1 is linked to the $linked library, not the $kind one" >&2; exit 1; }
}

# The names that need a page: the overview, every exported operation, and
# every other name the sources give a page (the record, the callback types,
# the algorithms, the C++ view), each only once.
page_names() {
	{
		echo QV
		sed -n 's/^[[:space:]]*\(QV_[A-Za-z0-9_]*\);.*/\1/p' "$source/cmake/exports.map"
		for page in "$source"/man/*.3; do
			page=${page##*/}
			echo "${page%.3}"
		done
	} | sort -u
}

case $way in
find_package)
	cmake -S "$consumer" -B "$out/build" -G Ninja \
		-DCMAKE_PREFIX_PATH="$root" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
		-DQV_EXPECTED_VERSION="$version" >/dev/null
	cmake --build "$out/build" >/dev/null
	check_linkage "$out/build/consumer"
	"$out/build/consumer"
	;;
pkg-config)
	skip_unless pkg-config pkgconf
	export PKG_CONFIG_PATH="$root/$libdir/pkgconfig"
	export PKG_CONFIG_LIBDIR="$root/$libdir/pkgconfig"
	pkg-config --validate qv
	[ "$(pkg-config --modversion qv)" = "$version" ] ||
		{ echo "FAIL: qv.pc says version $(pkg-config --modversion qv), not $version" >&2; exit 1; }
	# The flags come back shell-quoted (a space in a path is escaped), so
	# the shell splits them, not a bare unquoted expansion.
	flags=$(pkg-config --cflags --libs qv)
	eval "set -- $flags"
	cc -std=c99 -Wall -Wextra -Werror -o "$out/consumer" "$consumer/main.c" "$@"
	check_linkage "$out/consumer"
	"$out/consumer"
	;;
man)
	skip_unless man man-db
	for name in $(page_names); do
		page=$(man -M "$root/share/man" -w 3 "$name" 2>/dev/null) && [ -n "$page" ] ||
			{ echo "FAIL: man $name finds no page" >&2; exit 1; }
		MANWIDTH=80 man -M "$root/share/man" 3 "$name" 2>/dev/null >"$out/$name.txt" || true
		grep -q "$name" "$out/$name.txt" ||
			{ echo "FAIL: man $name does not render a page that names it" >&2; exit 1; }
		grep -q "libqv $version" "$out/$name.txt" ||
			{ echo "FAIL: man $name does not show libqv $version" >&2; exit 1; }
	done
	echo "man finds and renders a page for every name"
	;;
python)
	skip_unless python3 python3
	python3 "$source/examples/python/qv_ctypes.py" >/dev/null
	echo "the ctypes example runs against $root"
	;;
*)
	echo "usage: check_consumer.sh find_package|pkg-config|man|python WORK SOURCE_DIR VERSION" >&2
	exit 2
	;;
esac
