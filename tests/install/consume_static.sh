#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds libqv from the sources as a static archive
# (-DBUILD_SHARED_LIBS=OFF), checks the archive's names and that it is
# position-independent, and installs it into a staging root for the
# consumer checks (check_consumer.sh).
#   usage: consume_static.sh SOURCE_DIR WORK_DIR VERSION
set -eu
source=$1
work=$2
version=$3
build="$work/static-build"

rm -rf "$work"
mkdir -p "$work"
cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
	-DBUILD_SHARED_LIBS=OFF -DQV_BUILD_TESTS=OFF -DQV_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" >/dev/null
[ ! -e "$build/libqv.so" ] || { echo "FAIL: a static build made a shared object" >&2; exit 1; }
sh "$source/tests/install/check_archive.sh" "$build/libqv.a" "$source/cmake/exports.map"
# Position-independent: the whole archive links into a shared object.
cc -shared -o "$work/whole-archive.so" \
	-Wl,--whole-archive "$build/libqv.a" -Wl,--no-whole-archive
echo "libqv.a links into a shared object"
sh "$source/tests/install/consume_installed.sh" "$build" "$source" "$work" "$version"
