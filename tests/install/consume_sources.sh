#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the consumer with libqv's sources taken in through FetchContent
# (add_subdirectory underneath): the same qv::qv target. Then installs the
# consumer, once as a subproject leaves libqv (not installed), once with
# the switch on each way a consumer can set it (libqv installed with it),
# and once with the consumer's BUILD_SHARED_LIBS off (libqv.a installed).
# CPack must stay the consumer's own in every case. Then builds a program
# with the guide's subproject block, whose run path lets it start from a
# fresh prefix, and compares the guide's table of options with the
# defaults at the top level and as a subproject (check_options.sh).
#   usage: consume_sources.sh SOURCE_DIR WORK_DIR VERSION
set -eu
source=$1
work=$2
version=$3
major=${version%%.*}
. "$source/tests/install/layout.sh"
rm -rf "$work"
mkdir -p "$work"

# case     consumer's configure options                  what of libqv is installed
cases='
default  -DCONSUMER_INSTALLS_QV=OFF -DBUILD_SHARED_LIBS=ON  no
set      -DCONSUMER_INSTALLS_QV=ON  -DBUILD_SHARED_LIBS=ON  shared
cache    -DQV_INSTALL=ON            -DBUILD_SHARED_LIBS=ON  shared
static   -DQV_INSTALL=ON            -DBUILD_SHARED_LIBS=OFF static
'
echo "$cases" | while read -r name option shared installed; do
	[ -n "$name" ] || continue
	build="$work/$name/build"
	root="$work/$name/root"
	cmake -S "$source/tests/install/consumer" -B "$build" -G Ninja \
		-DQV_SOURCE_DIR="$source" "$option" "$shared" >/dev/null
	cmake --build "$build" >/dev/null
	"$build/consumer"
	DESTDIR="$root" cmake --install "$build" --prefix /usr/local >/dev/null

	[ -x "$root/usr/local/bin/consumer" ] ||
		{ echo "FAIL: $name: the consumer's own program was not installed" >&2; exit 1; }
	lib=$(cd "$root" && find . -name "libqv.so.$major" | sed 's|^\./||')
	archive=$(cd "$root" && find . -name libqv.a)
	case $installed in
	shared)
		[ -n "$lib" ] && [ -z "$archive" ] ||
			{ echo "FAIL: $name: QV_INSTALL=ON did not install libqv.so.$major alone" >&2; exit 1; }
		LD_LIBRARY_PATH="$root/${lib%/*}" "$root/usr/local/bin/consumer" >/dev/null
		;;
	static)
		[ -z "$lib" ] && [ -n "$archive" ] ||
			{ echo "FAIL: $name: BUILD_SHARED_LIBS=OFF did not install libqv.a alone" >&2; exit 1; }
		"$root/usr/local/bin/consumer" >/dev/null
		;;
	no)
		[ -z "$lib$archive" ] ||
			{ echo "FAIL: $name: a subproject installed $lib$archive with QV_INSTALL unset" >&2; exit 1; }
		;;
	esac
	if [ "$installed" != no ] && [ ! -f "$root/usr/local/include/QV.h" ]; then
		echo "FAIL: $name: QV_INSTALL=ON did not install QV.h" >&2
		exit 1
	fi
	# The consumer's CPack configuration is its own, and libqv wrote none.
	grep -q '^set(CPACK_PACKAGE_NAME "qv_consumer")' "$build/CPackConfig.cmake" ||
		{ echo "FAIL: $name: CPackConfig.cmake is not the consumer's" >&2; exit 1; }
	stray=$(cd "$build" && find . -name 'CPackConfig.cmake' ! -path ./CPackConfig.cmake)
	[ -z "$stray" ] || { echo "FAIL: $name: libqv wrote $stray" >&2; exit 1; }
	echo "subproject, $name: libqv installed: $installed"
done

# ---- The guide's subproject block, installed where the loader never looks ----
# A fresh prefix with a space in its path, no ldconfig, no LD_LIBRARY_PATH:
# the program starts only through the run path that the block gives it.
app="$work/guide/an app"
mkdir -p "$app"
cp "$source/tests/install/consumer/main.c" "$app/app.c"
ln -s "$source" "$app/libqv"
{
	echo 'cmake_minimum_required(VERSION 3.25)'
	echo 'project(app LANGUAGES C)'
	echo 'add_executable(app app.c)'
	guide_block "$source/docs/INSTALL.md" '### As a subproject' 1 cmake
	echo 'include(GNUInstallDirs)'
	echo 'install(TARGETS app)'
} >"$app/CMakeLists.txt"
grep -q INSTALL_RPATH "$app/CMakeLists.txt" ||
	{ echo "FAIL: the guide's subproject block sets no run path" >&2; exit 1; }
cmake -S "$app" -B "$work/guide/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/guide/build" >/dev/null
prefix="$work/guide/a fresh prefix"
cmake --install "$work/guide/build" --prefix "$prefix" >/dev/null
env -u LD_LIBRARY_PATH ldd "$prefix/bin/app" | grep -qF "libqv.so.$major => $prefix/" ||
	{ env -u LD_LIBRARY_PATH ldd "$prefix/bin/app" >&2; echo "FAIL: the installed program does not find the installed libqv.so.$major" >&2; exit 1; }
env -u LD_LIBRARY_PATH "$prefix/bin/app"
echo "subproject, the guide's block: the program starts from $prefix"

sh "$source/tests/install/check_options.sh" "$source" "$work/default/build" "$work/options"
