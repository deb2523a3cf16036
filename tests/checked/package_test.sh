#!/bin/sh
# Builds the Debian packages, checks libqv-checked (its files, its
# dependency, lintian silent on it), unpacks all three into a scratch root
# (nothing is installed on this machine) and runs a program built against
# that root, whose one bad call passes unseen on the default flavour and
# aborts, named, with the checked folder on LD_LIBRARY_PATH.
#   usage: package_test.sh SOURCE_DIR WORK_DIR
set -eu
source=$1
work=$2
command -v lintian >/dev/null 2>&1 || { echo "SKIP: needs lintian (Debian: lintian)"; exit 77; }

rm -rf "$work"
mkdir -p "$work"
cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
	-DCMAKE_INSTALL_PREFIX=/usr -DQV_BUILD_TESTS=OFF -DQV_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$work/build" >/dev/null
(cd "$work/build" && cpack -G DEB -B "$work/debs" >/dev/null)

checked="$work/debs/libqv-checked_1.0.0_amd64.deb"
[ -f "$checked" ] || { echo "FAIL: no package $checked" >&2; ls "$work/debs" >&2; exit 1; }
[ "$(dpkg-deb -f "$checked" Package)" = libqv-checked ] || { echo "FAIL: package name" >&2; exit 1; }
dpkg-deb -f "$checked" Depends | grep -q '^libc6' ||
	{ echo "FAIL: libqv-checked must depend on libc6" >&2; exit 1; }

files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort; }
libdir=$(files "$work/debs/libqv1_1.0.0_amd64.deb" | sed -n 's|^usr/\(.*\)/libqv.so.1.0.0$|\1|p')
expected=$(sort <<LIST
usr/$libdir/qv/checked/libqv.so.1
usr/$libdir/qv/checked/libqv.so.1.0.0
usr/share/doc/libqv-checked/changelog.gz
usr/share/doc/libqv-checked/copyright
usr/share/gdb/auto-load/usr/$libdir/qv/checked/libqv.so.1.0.0-gdb.py
LIST
)
[ "$(files "$checked")" = "$expected" ] ||
	{ echo "FAIL: libqv-checked holds:" >&2; files "$checked" >&2; exit 1; }
files "$work/debs/libqv-dev_1.0.0_amd64.deb" |
	grep -qx "usr/share/gdb/auto-load/usr/$libdir/libqv.so.1.0.0-gdb.py" ||
	{ echo "FAIL: libqv-dev lacks the gdb commands" >&2; exit 1; }

said=$(lintian "$checked" 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$said" ] || { printf '%s\n' "FAIL: lintian on libqv-checked:" "$said" >&2; exit 1; }

root="$work/root"
for deb in "$work"/debs/*.deb; do dpkg-deb -x "$deb" "$root"; done
${CC:-cc} -o "$work/bad_call" "$source/tests/checked/bad_call.c" \
	-I"$root/usr/include" -L"$root/usr/$libdir" -lqv
LD_LIBRARY_PATH="$root/usr/$libdir" "$work/bad_call" >/dev/null ||
	{ echo "FAIL: the default flavour stopped the program" >&2; exit 1; }
status=0
# exec, so that only the program writes to the captured standard error.
(LD_LIBRARY_PATH="$root/usr/$libdir/qv/checked" exec "$work/bad_call" >/dev/null 2>"$work/stderr") || status=$?
[ $status -eq 134 ] || { echo "FAIL: on the checked flavour it ended with $status, not SIGABRT" >&2; exit 1; }
grep -qE '^libqv: QV_drop\(0x[0-9a-f]+\): its QV_prev 0x[0-9a-f]+ has QV_next 0x[0-9a-f]+, not it$' "$work/stderr" &&
	[ "$(wc -l <"$work/stderr")" = 1 ] ||
	{ echo "FAIL: the checked flavour said:" >&2; cat "$work/stderr" >&2; exit 1; }
echo "libqv-checked: lintian-clean; the bad call is named: $(cat "$work/stderr")"
