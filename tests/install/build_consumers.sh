#!/bin/sh
# Builds and runs the consumer program against a libqv installed under ROOT,
# once through its CMake package and once through its pkg-config file.
# Nothing is taken from the libqv build tree.
#   usage: build_consumers.sh ROOT LIBDIR SOURCE_DIR WORK_DIR
set -eu
root=$1
libdir=$2
source=$3
work=$4
consumer="$source/tests/install/consumer"
export LD_LIBRARY_PATH="$root/$libdir"

echo "-- find_package(qv 1 CONFIG REQUIRED) from $root"
cmake -S "$consumer" -B "$work/cmake-consumer" -G Ninja \
	-DCMAKE_PREFIX_PATH="$root" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
cmake --build "$work/cmake-consumer" >/dev/null
"$work/cmake-consumer/consumer"

echo "-- pkg-config qv from $root"
export PKG_CONFIG_PATH="$root/$libdir/pkgconfig"
export PKG_CONFIG_LIBDIR="$root/$libdir/pkgconfig"
pkg-config --validate qv
pkg-config --exists 'qv >= 1.0.0'
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror -o "$work/pkg-config-consumer" \
	"$consumer/main.c" $(pkg-config --cflags --libs qv)
"$work/pkg-config-consumer"

echo "-- man pages from $root"
for name in QV QV_get_first QV_get_last QV_append QV_prepend QV_insert_left \
	QV_insert_right QV_drop QV_erase QV_free QV_iterate; do
	page=$(man -M "$root/share/man" -w 3 "$name" 2>/dev/null) ||
		{ echo "FAIL: man $name finds no page" >&2; exit 1; }
	[ -n "$page" ] || { echo "FAIL: man $name" >&2; exit 1; }
done
MANWIDTH=80 man -M "$root/share/man" 3 QV_insert_right 2>/dev/null | grep -q 'QV_insert_right' ||
	{ echo "FAIL: man QV_insert_right does not render its page" >&2; exit 1; }
if command -v python3 >/dev/null 2>&1; then
	echo "-- Python ctypes, loading libqv.so.1 from $root"
	python3 "$source/examples/python/qv_ctypes.py" >/dev/null
fi
echo "all consumers work"
