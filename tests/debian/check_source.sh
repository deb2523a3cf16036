#!/bin/sh
# SPDX-License-Identifier: MIT
# The Debian source package agrees with the build: its symbols file names
# exactly the functions of the export list, its changelog's latest version
# is the one QV.h defines (the build reads it from there), and its packages
# claim only architectures whose pointers are as wide as src/main/main.cpp
# requires, each package the same ones.
#   usage: check_source.sh SOURCE_DIR VERSION
set -eu
source=$1
version=$2
. "$source/tests/support/fail.sh"

exported=$(awk '/global:/ { on = 1; next } /local:/ { on = 0 }
	on && match($0, /[A-Za-z_][A-Za-z0-9_]*;/) { print substr($0, RSTART, RLENGTH - 1) }' \
	"$source/cmake/exports.map" | sort)
listed=$(sed -n 's/^ \([A-Za-z_][A-Za-z0-9_]*\)@Base .*/\1/p' "$source/debian/libqv1.symbols" | sort)
[ -n "$exported" ] || fail "cmake/exports.map names no function"
if [ "$listed" != "$exported" ]; then
	tmp=$(mktemp -d)
	printf '%s\n' "$listed" >"$tmp/listed"
	printf '%s\n' "$exported" >"$tmp/exported"
	fail "debian/libqv1.symbols and cmake/exports.map name different functions:" \
		"$(comm -23 "$tmp/listed" "$tmp/exported" | sed 's/^/  only in the symbols file: /')" \
		"$(comm -13 "$tmp/listed" "$tmp/exported" | sed 's/^/  only in the export list: /')"
	rm -rf "$tmp"
fi
major=${version%%.*}
head -n 1 "$source/debian/libqv1.symbols" | grep -qx "libqv.so.$major libqv$major #MINVER#" ||
	fail "debian/libqv1.symbols must begin with: libqv.so.$major libqv$major #MINVER#"

latest=$(sed -n 's/^qv (\([^)]*\)) .*/\1/p' "$source/debian/changelog" | head -n 1)
[ "$latest" = "$version" ] ||
	fail "debian/changelog's latest version is ${latest:-unreadable}; QV.h defines $version"
bytes=$(sed -n 's/^static_assert(sizeof(void \*) == \([0-9]*\),.*/\1/p' "$source/src/main/main.cpp")
claimed=$(sed -n 's/^Architecture:[[:space:]]*//p' "$source/debian/control" | sort -u)
if [ -z "$bytes" ]; then
	fail "src/main/main.cpp no longer states, as static_assert(sizeof(void *) == N, ...), the pointer size it is built for"
elif ! command -v dpkg-architecture >/dev/null 2>&1; then
	fail "the architectures of debian/control need dpkg-architecture to check (Debian: dpkg-dev)"
elif [ "$(printf '%s\n' "$claimed" | wc -l)" -ne 1 ]; then
	fail "the packages of debian/control claim different architectures:" "$claimed"
else
	for arch in $claimed; do
		bits=$(dpkg-architecture -a"$arch" -qDEB_HOST_ARCH_BITS 2>/dev/null) || bits=
		what="a $bits-bit architecture"
		[ -n "$bits" ] || what="not one architecture"
		[ "$bits" = $((bytes * 8)) ] ||
			fail "debian/control claims $arch, $what; the library is built for $((bytes * 8))-bit pointers only"
	done
fi
[ $status -ne 0 ] || echo "debian/: symbols as exported, changelog at $version, $((bytes * 8))-bit architectures only"
exit $status
