#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the consumer with libqv's sources taken in through FetchContent
# (add_subdirectory underneath): the same qv::qv target. Then installs the
# consumer, once as a subproject leaves libqv (not installed), once with
# the switch on each way a consumer can set it (libqv installed with it),
# and once with the consumer's BUILD_SHARED_LIBS off (libqv.a installed).
# CPack must stay the consumer's own in every case.
#   usage: consume_sources.sh SOURCE_DIR WORK_DIR VERSION
set -eu
source=$1
work=$2
version=$3
major=${version%%.*}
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
