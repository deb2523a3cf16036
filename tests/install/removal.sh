#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the removal commands of docs/INSTALL.md as they are written, each on
# an install of BUILD_DIR into a prefix with a space in its path, and checks
# that nothing but empty folders is left. A shared build stands for the
# system-wide install and the one without root, a static build for the
# static archive; the build folder that a command names (build/release,
# ...) is a link to BUILD_DIR. The loader's cache is the machine's, so
# ldconfig is left out.
#   usage: removal.sh BUILD_DIR SOURCE_DIR WORK_DIR KIND
set -eu
build=$1
source=$2
work=$3
kind=$4
. "$source/tests/install/layout.sh"
rm -rf "$work"
mkdir -p "$work"

if [ "$kind" = shared ]; then
	sections='### From the sources, system-wide
### From the sources, without root'
else
	sections='### The static archive'
fi
n=0
printf '%s\n' "$sections" | while IFS= read -r section; do
	n=$((n + 1))
	commands=$(guide_block "$source/docs/INSTALL.md" "$section" 2 | grep -v '^ldconfig')
	folder=$(printf '%s\n' "$commands" | sed -n 's|.*< *\(build/[^/]*\)/install_manifest\.txt.*|\1|p')
	[ -n "$folder" ] ||
		{ echo "FAIL: docs/INSTALL.md shows no removal from a build folder under $section" >&2; exit 1; }
	prefix="$work/$n/a prefix"
	mkdir -p "$work/$n/clone/build"
	ln -s "$build" "$work/$n/clone/$folder"
	cmake --install "$build" --prefix "$prefix" >/dev/null
	[ -n "$(find "$prefix" -type f)" ] || { echo "FAIL: nothing was installed into $prefix" >&2; exit 1; }
	(cd "$work/$n/clone" && sh -eu -c "$commands")
	left=$(find "$prefix" ! -type d)
	[ -z "$left" ] ||
		{ printf 'FAIL: %s: removing leaves\n%s\n' "$section" "$left" >&2; exit 1; }
	echo "${section#\#\#\# }: the guide's removal leaves no file under $prefix"
done
