#!/bin/sh
# Builds the Debian packages from the sources, checks their names,
# dependencies and contents, unpacks them into a scratch root (nothing is
# installed on this machine) and builds the consumers against that root.
#   usage: consume_debian_packages.sh SOURCE_DIR WORK_DIR
set -eu
source=$1
work=$2

rm -rf "$work"
mkdir -p "$work"
cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
	-DCMAKE_INSTALL_PREFIX=/usr -DQV_BUILD_TESTS=OFF -DQV_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$work/build" >/dev/null
(cd "$work/build" && cpack -G DEB -B "$work/debs" >/dev/null)

runtime="$work/debs/libqv1_1.0.0_amd64.deb"
dev="$work/debs/libqv-dev_1.0.0_amd64.deb"
for deb in "$runtime" "$dev"; do
	[ -f "$deb" ] || { echo "FAIL: no package $deb" >&2; ls "$work/debs" >&2; exit 1; }
done

field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$runtime" Package)" = libqv1 ] || { echo "FAIL: runtime package name" >&2; exit 1; }
[ "$(field "$dev" Package)" = libqv-dev ] || { echo "FAIL: dev package name" >&2; exit 1; }
[ "$(field "$dev" Depends)" = "libqv1 (= 1.0.0)" ] ||
	{ echo "FAIL: libqv-dev must depend on exactly libqv1 1.0.0: $(field "$dev" Depends)" >&2; exit 1; }
field "$runtime" Depends | grep -q '^libc6' ||
	{ echo "FAIL: libqv1 must depend on libc6: $(field "$runtime" Depends)" >&2; exit 1; }

files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort; }
libdir=$(files "$runtime" | sed -n 's|^usr/\(.*\)/libqv.so.1.0.0$|\1|p')
[ -n "$libdir" ] || { echo "FAIL: libqv1 lacks the shared object" >&2; exit 1; }
[ "$(files "$runtime")" = "$(printf 'usr/%s/libqv.so.1\nusr/%s/libqv.so.1.0.0' "$libdir" "$libdir")" ] ||
	{ echo "FAIL: libqv1 must hold the shared object alone:" >&2; files "$runtime" >&2; exit 1; }
for wanted in "usr/$libdir/libqv.so" usr/include/QV.h usr/include/QV.hpp usr/include/QV_types.h \
	"usr/$libdir/cmake/qv/qvConfig.cmake" "usr/$libdir/pkgconfig/qv.pc" \
	usr/share/man/man3/QV_iterate.3; do
	files "$dev" | grep -qx "$wanted" || { echo "FAIL: libqv-dev lacks $wanted" >&2; exit 1; }
done
files "$dev" | grep -qE '/libqv\.so\.1[.0-9]*$' && { echo "FAIL: libqv-dev holds the runtime library" >&2; exit 1; }

dpkg-deb -x "$runtime" "$work/root"
dpkg-deb -x "$dev" "$work/root"
sh "$source/tests/install/build_consumers.sh" "$work/root/usr" "$libdir" "$source" "$work"
