#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs a build into a staging root, with DESTDIR and an unusual prefix,
# checks that exactly the promised files land, that qv.pc is relocatable
# there and names /usr as it is under /usr, and that the guide's removal
# commands take an install away (removal.sh), and records the root for
# the consumer checks (check_consumer.sh).
#   usage: consume_installed.sh BUILD_DIR SOURCE_DIR WORK_DIR VERSION
set -eu
build=$1
source=$2
work=$3
version=$4
major=${version%%.*}
prefix=/opt/libqv-test
. "$source/tests/install/layout.sh"

rm -rf "$work/root" "$work/layout" "$work/expected" "$work/actual"
mkdir -p "$work"
DESTDIR="$work/root" cmake --install "$build" --prefix "$prefix" >/dev/null
root="$work/root$prefix"

# Exactly these files, whatever the library folder is called here.
if [ -z "$(find "$root" -name libqv.a)" ]; then
	kind=shared
	library=libqv.so.$version
	libraries="libqv.so.$version libqv.so.$major libqv.so"
else
	kind=static
	library=libqv.a
	libraries=libqv.a
fi
libdir=$(cd "$root" && find . -name "$library" -not -path '*/checked/*' | sed 's|^\./||; s|/[^/]*$||')
[ -n "$libdir" ] || { echo "FAIL: no $library installed" >&2; exit 1; }
# One per-configuration target file, named after the build type.
per_config=$(cd "$root/$libdir/cmake/qv" && ls qvTargets-*.cmake)
actual=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
expected=$(
	for file in $libraries; do echo "$libdir/$file"; done
	if [ "$kind" = shared ]; then
		# The checked flavour, and the gdb commands for both flavours.
		echo "$libdir/qv/checked/libqv.so.$version"
		echo "$libdir/qv/checked/libqv.so.$major"
		echo "share/gdb/auto-load$prefix/$libdir/libqv.so.$version-gdb.py"
		echo "share/gdb/auto-load$prefix/$libdir/qv/checked/libqv.so.$version-gdb.py"
	fi
	# The gdb commands to source by hand, for a static link above all.
	echo "share/qv/libqv-gdb.py"
	for header in QV.h QV.hpp QV_types.h QV_algorithms.h QV_checked.h; do echo "include/$header"; done
	for file in qvConfig.cmake qvConfigVersion.cmake qvTargets.cmake "$per_config"; do
		echo "$libdir/cmake/qv/$file"
	done
	echo "$libdir/pkgconfig/qv.pc"
	for example in typical_use.c typical_use.cpp qv_ctypes.py; do
		echo "share/doc/qv/examples/$example"
	done
	for page in "$source"/man/*.3; do
		page=${page##*/}
		echo "share/man/man3/$page.gz"
	done
)
expected=$(printf '%s\n' "$expected" | sort)
if [ "$actual" != "$expected" ]; then
	printf '%s\n' "$expected" >"$work/expected"
	printf '%s\n' "$actual" >"$work/actual"
	echo "FAIL: the install tree differs from the promised files" >&2
	diff -u "$work/expected" "$work/actual" >&2 || true
	exit 1
fi
if [ "$kind" = shared ]; then
	[ "$(readlink "$root/$libdir/libqv.so")" = "libqv.so.$major" ] ||
		{ echo "FAIL: dev link" >&2; exit 1; }
	[ "$(readlink "$root/$libdir/libqv.so.$major")" = "libqv.so.$version" ] ||
		{ echo "FAIL: SONAME link" >&2; exit 1; }
fi

# A link page is a link to the compressed page that its source names.
for page in "$source"/man/*.3; do
	target=$(sed -n 's|^\.so man3/||p' "$page")
	installed="$root/share/man/man3/${page##*/}.gz"
	if [ -n "$target" ]; then
		[ "$(readlink "$installed")" = "$target.gz" ] ||
			{ echo "FAIL: ${page##*/}.gz must link to $target.gz" >&2; exit 1; }
	else
		[ ! -L "$installed" ] && gzip -t "$installed" ||
			{ echo "FAIL: ${page##*/}.gz is not a compressed page" >&2; exit 1; }
	fi
done

# The same build installed under /usr writes its prefix into qv.pc as it
# is, for pkgconf to leave the system folders out (check_consumer.sh
# pkg-config runs it); anywhere else qv.pc is relocatable, as above.
rm -rf "$work/system"
DESTDIR="$work/system" cmake --install "$build" --prefix /usr --component dev >/dev/null
grep -qx 'prefix=/usr' "$work/system/usr/$libdir/pkgconfig/qv.pc" ||
	{ echo "FAIL: qv.pc under /usr does not name its prefix" >&2; exit 1; }
grep -qx 'prefix=${pcfiledir}/.*' "$root/$libdir/pkgconfig/qv.pc" ||
	{ echo "FAIL: qv.pc under $prefix is not relocatable" >&2; exit 1; }

# The guide's commands take it all away again.
sh "$source/tests/install/removal.sh" "$build" "$source" "$work/removal" "$kind"

record_layout "$work" "$root" "$libdir" "$kind" share/doc/qv/examples
printf '%s\n' "$work/system/usr/$libdir/pkgconfig" >"$work/layout/system_pkgconfig"
echo "the $kind install holds exactly the promised files"
