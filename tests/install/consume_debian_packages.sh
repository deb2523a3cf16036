#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian packages from a copy of the sources as docs/INSTALL.md does
# (dpkg-buildpackage, without the test suite: this test is part of it),
# checks their names, fields, control files and contents, and unpacks them
# into a scratch root (nothing is installed on this machine) for the
# consumer checks (check_consumer.sh). On a fresh root, lintian, a real
# install, autopkgtest and a second, reproducible build run in CI
# (.ci/debian.sh).
#   usage: consume_debian_packages.sh SOURCE_DIR WORK_DIR VERSION
set -eu
source=$1
work=$2
version=$3
major=${version%%.*}
. "$source/tests/install/layout.sh"

rm -rf "$work"
mkdir -p "$work"
skip_unless dpkg-buildpackage dpkg-dev "$work"
skip_unless dh debhelper "$work"
skip_unless file file "$work"

# The tree as committed, or as it stands outside git; dpkg-buildpackage
# writes the packages into the folder above it.
mkdir -p "$work/src/qv"
if git -C "$source" rev-parse --show-toplevel >/dev/null 2>&1; then
	(cd "$source" && git ls-files -co --exclude-standard -z |
		tar -cf - --no-recursion --ignore-failed-read --null -T -) |
		tar -xf - -C "$work/src/qv"
else
	(cd "$source" && tar -cf - --exclude=./build --exclude='./obj-*' .) | tar -xf - -C "$work/src/qv"
fi
(cd "$work/src/qv" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" \
	dpkg-buildpackage -us -uc -b -Pnocheck >"$work/build.log" 2>&1) ||
	{ tail -n 40 "$work/build.log" >&2; echo "FAIL: dpkg-buildpackage (its log: $work/build.log)" >&2; exit 1; }

fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
arch=$(dpkg --print-architecture)
runtime="$work/src/libqv${major}_${version}_$arch.deb"
dev="$work/src/libqv-dev_${version}_$arch.deb"
dbgsym="$work/src/libqv${major}-dbgsym_${version}_$arch.deb"
checked="$work/src/libqv-checked_${version}_$arch.deb"
checked_dbgsym="$work/src/libqv-checked-dbgsym_${version}_$arch.deb"
for deb in "$runtime" "$dev" "$dbgsym" "$checked" "$checked_dbgsym"; do
	[ -f "$deb" ] || { ls "$work/src" >&2; fail "no package $deb"; }
done

field() { dpkg-deb -f "$1" "$2"; }
files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort; }
[ "$(field "$runtime" Package)" = "libqv$major" ] || fail "runtime package name"
[ "$(field "$dev" Package)" = libqv-dev ] || fail "dev package name"
[ "$(field "$dev" Depends)" = "libqv$major (= $version)" ] ||
	fail "libqv-dev must depend on exactly libqv$major $version: $(field "$dev" Depends)"
# dpkg-shlibdeps computes it from what the library imports.
field "$runtime" Depends | grep -q '^libc6 (>= [0-9.]*)$' ||
	fail "libqv$major must depend on a libc6 version alone: $(field "$runtime" Depends)"
for deb in "$runtime" "$dev" "$dbgsym" "$checked" "$checked_dbgsym"; do
	[ "$(field "$deb" Architecture)" = "$arch" ] || fail "$deb is not built for $arch"
done
# Each installs beside its own build for another architecture.
for deb in "$runtime" "$dev" "$checked"; do
	[ "$(field "$deb" Multi-Arch)" = same ] || fail "$deb is not Multi-Arch: same"
done
[ "$(field "$runtime" Description | head -n 1)" != "$(field "$dev" Description | head -n 1)" ] ||
	fail "the two packages share one synopsis"

# ---- libqv1: the shared object alone, stripped, with its control files ----
libdir=$(files "$runtime" | sed -n "s|^usr/\(.*\)/libqv.so.$version\$|\1|p")
[ -n "$libdir" ] || fail "libqv$major lacks the shared object"
[ "$(files "$runtime")" = "$(printf '%s\n' "usr/$libdir/libqv.so.$major" "usr/$libdir/libqv.so.$version" \
	"usr/share/doc/libqv$major/changelog.gz" "usr/share/doc/libqv$major/copyright" | sort)" ] ||
	{ files "$runtime" >&2; fail "libqv$major must hold the shared object and its doc files alone"; }

dpkg-deb -e "$runtime" "$work/control"
[ "$(cat "$work/control/shlibs")" = "libqv $major libqv$major (>= $version)" ] ||
	fail "shlibs: $(cat "$work/control/shlibs")"
grep -qx "activate-noawait ldconfig" "$work/control/triggers" || fail "no ldconfig trigger"
for script in postinst postrm; do
	[ ! -e "$work/control/$script" ] || fail "libqv$major has a $script; the trigger runs ldconfig"
done

dpkg-deb -x "$runtime" "$work/root"
dpkg-deb -x "$dev" "$work/root"
dpkg-deb -x "$dbgsym" "$work/dbgsym"
shared="$work/root/usr/$libdir/libqv.so.$version"
# The symbols file lists exactly what the packaged library exports.
listed=$(sed -n 's/^ \([A-Za-z_0-9]*\)@Base .*/\1/p' "$work/control/symbols" | sort)
exported=$(nm -D --defined-only "$shared" | awk '{print $3}' | sort)
[ "$listed" = "$exported" ] ||
	{ printf 'listed:\n%s\nexported:\n%s\n' "$listed" "$exported" >&2; fail "symbols file"; }
head -n 1 "$work/control/symbols" | grep -qx "libqv.so.$major libqv$major #MINVER#" ||
	fail "symbols file: $(head -n 1 "$work/control/symbols")"

# Stripped, and its debug symbols in the -dbgsym package under its build id.
readelf -SW "$shared" | grep -qE '\.(symtab|debug_info) ' && fail "the shipped library is not stripped"
id=$(readelf -nW "$shared" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
debug="$work/dbgsym/usr/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug"
[ -f "$debug" ] || fail "libqv$major-dbgsym lacks the debug file of build id $id"
readelf -SW "$debug" | grep -q '\.symtab ' || fail "the debug file holds no symbols"
[ "$(readlink "$work/dbgsym/usr/share/doc/libqv$major-dbgsym")" = "libqv$major" ] ||
	fail "libqv$major-dbgsym's doc folder must link to libqv$major's"

# ---- Both: copyright, and a changelog of this version ----
for package in "libqv$major" libqv-dev; do
	doc="$work/root/usr/share/doc/$package"
	[ -s "$doc/copyright" ] || fail "$package has no copyright file"
	# Its latest entry, the first after the licence line.
	gzip -dc "$doc/changelog.gz" | grep -m 1 '^qv (' | grep -q "^qv ($version) " ||
		fail "$package's changelog does not begin with $version"
done

# ---- libqv-dev: everything to build against it, never the runtime ----
for wanted in "usr/$libdir/libqv.so" usr/include/QV.h usr/include/QV.hpp usr/include/QV_types.h \
	"usr/$libdir/cmake/qv/qvConfig.cmake" "usr/$libdir/pkgconfig/qv.pc" \
	usr/share/man/man3/QV_iterate.3.gz usr/share/man/man3/QV_insert_right.3.gz \
	usr/share/doc/libqv-dev/examples/typical_use.c usr/share/doc/libqv-dev/examples/typical_use.cpp \
	usr/share/doc/libqv-dev/examples/qv_ctypes.py usr/share/qv/libqv-gdb.py; do
	files "$dev" | grep -qx "$wanted" || fail "libqv-dev lacks $wanted"
done
# (its gdb script is named after the library, so match the library alone)
files "$dev" | grep -qE "/libqv\.so\.$major[.0-9]*\$" && fail "libqv-dev holds the runtime library"
files "$dev" | grep -q '\.3$' && fail "libqv-dev holds an uncompressed man page"
# The examples in libqv-dev's own folder, as they are in the sources.
files "$dev" | grep -q '^usr/share/doc/qv/' && fail "libqv-dev holds a folder named after the source package"

for example in typical_use.c cpp/typical_use.cpp python/qv_ctypes.py; do
	cmp -s "$source/examples/$example" "$work/root/usr/share/doc/libqv-dev/examples/${example##*/}" ||
		fail "libqv-dev's copy of examples/$example differs from the source"
done

# ---- libqv-checked: the checked flavour in its own folder ----
[ "$(field "$checked" Package)" = libqv-checked ] || fail "checked package name"
field "$checked" Depends | grep -q '^libc6 (>= [0-9.]*)$' ||
	fail "libqv-checked must depend on a libc6 version alone: $(field "$checked" Depends)"
[ "$(files "$checked")" = "$(printf '%s\n' "usr/$libdir/qv/checked/libqv.so.$major" \
	"usr/$libdir/qv/checked/libqv.so.$version" \
	"usr/share/doc/libqv-checked/changelog.gz" "usr/share/doc/libqv-checked/copyright" \
	"usr/share/gdb/auto-load/usr/$libdir/qv/checked/libqv.so.$version-gdb.py" | sort)" ] ||
	{ files "$checked" >&2; fail "libqv-checked holds more or less than its library and gdb commands"; }
files "$dev" | grep -qx "usr/share/gdb/auto-load/usr/$libdir/libqv.so.$version-gdb.py" ||
	fail "libqv-dev lacks the gdb commands"
dpkg-deb -x "$checked" "$work/root"
readelf -SW "$work/root/usr/$libdir/qv/checked/libqv.so.$version" | grep -qE '\.(symtab|debug_info) ' &&
	fail "the checked library is not stripped"

# A program built against the packages: its one bad call passes unseen on
# the default flavour and is named, then aborts, on the checked one.
${CC:-cc} -o "$work/bad_call" "$source/tests/checked/bad_call.c" \
	-I"$work/root/usr/include" -L"$work/root/usr/$libdir" -lqv
LD_LIBRARY_PATH="$work/root/usr/$libdir" "$work/bad_call" >/dev/null ||
	fail "the default flavour stopped the program"
status=0
# exec, so that only the program writes to the captured standard error.
(LD_LIBRARY_PATH="$work/root/usr/$libdir/qv/checked" exec "$work/bad_call" >/dev/null 2>"$work/stderr") ||
	status=$?
[ $status -eq 134 ] || fail "on the checked flavour it ended with $status, not SIGABRT"
grep -qE '^libqv: QV_drop\(0x[0-9a-f]+\): its QV_prev 0x[0-9a-f]+ has QV_next 0x[0-9a-f]+, not it$' \
	"$work/stderr" && [ "$(wc -l <"$work/stderr")" = 1 ] ||
	{ cat "$work/stderr" >&2; fail "the checked flavour did not name the bad call"; }

record_layout "$work" "$work/root/usr" "$libdir" shared share/doc/libqv-dev/examples
echo "the Debian packages hold what they promise"
