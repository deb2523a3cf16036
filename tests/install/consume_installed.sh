#!/bin/sh
# Installs a build into a staging root, with DESTDIR and an unusual prefix,
# checks that exactly the promised files land, then builds and runs the
# consumer against it with find_package and with pkg-config.
#   usage: consume_installed.sh BUILD_DIR SOURCE_DIR WORK_DIR
set -eu
build=$1
source=$2
work=$3
prefix=/opt/libqv-test

rm -rf "$work"
mkdir -p "$work"
DESTDIR="$work/root" cmake --install "$build" --prefix "$prefix" >/dev/null
root="$work/root$prefix"

# Exactly these files, whatever the library folder is called here.
libdir=$(cd "$root" && find . -name 'libqv.so.1.0.0' -not -path '*/checked/*' | sed 's|^\./||; s|/libqv.so.1.0.0$||')
# One per-configuration target file, named after the build type.
per_config=$(cd "$root/$libdir/cmake/qv" && ls qvTargets-*.cmake)
actual=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
expected=$(sort <<LIST
$libdir/libqv.so.1.0.0
$libdir/libqv.so.1
$libdir/libqv.so
$libdir/qv/checked/libqv.so.1.0.0
$libdir/qv/checked/libqv.so.1
share/gdb/auto-load$prefix/$libdir/libqv.so.1.0.0-gdb.py
share/gdb/auto-load$prefix/$libdir/qv/checked/libqv.so.1.0.0-gdb.py
share/doc/libqv-checked/copyright
share/doc/libqv-checked/changelog.gz
include/QV.h
include/QV.hpp
include/QV_types.h
$libdir/cmake/qv/qvConfig.cmake
$libdir/cmake/qv/qvConfigVersion.cmake
$libdir/cmake/qv/qvTargets.cmake
$libdir/cmake/qv/$per_config
$libdir/pkgconfig/qv.pc
share/man/man3/QV.3
share/man/man3/QV_append.3
share/man/man3/QV_drop.3
share/man/man3/QV_erase.3
share/man/man3/QV_free.3
share/man/man3/QV_get_first.3
share/man/man3/QV_get_last.3
share/man/man3/QV_insert_left.3
share/man/man3/QV_insert_right.3
share/man/man3/QV_iterate.3
share/man/man3/QV_prepend.3
LIST
)
if [ "$actual" != "$expected" ]; then
	printf '%s\n' "$expected" > "$work/expected"
	printf '%s\n' "$actual" > "$work/actual"
	echo "FAIL: the install tree differs from the promised files" >&2
	diff -u "$work/expected" "$work/actual" >&2 || true
	exit 1
fi
[ "$(readlink "$root/$libdir/libqv.so")" = libqv.so.1 ] || { echo "FAIL: dev link" >&2; exit 1; }
[ "$(readlink "$root/$libdir/libqv.so.1")" = libqv.so.1.0.0 ] || { echo "FAIL: SONAME link" >&2; exit 1; }

sh "$source/tests/install/build_consumers.sh" "$root" "$libdir" "$source" "$work"
