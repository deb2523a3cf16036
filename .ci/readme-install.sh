#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the install commands of docs/INSTALL.md as they are written, on
# this machine, as root (as CI runs): from the sources system-wide and
# without root, the Debian packages and the static archive. After each, a
# program is built with pkg-config and with find_package and run, and `man`
# finds the pages; then everything is removed again, so that the machine
# ends as it began.
set -eu
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "readme-install.sh installs into the system: run it as root" >&2; exit 1; }
scratch=$(mktemp -d)
# Whatever happens, nothing of libqv stays installed.
cleanup() {
	[ ! -f build/release/install_manifest.txt ] ||
		xargs rm -f <build/release/install_manifest.txt
	for package in libqv-checked-dbgsym libqv-checked libqv1-dbgsym libqv-dev libqv1; do
		! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q ' installed$' ||
			apt-get purge -y -qq "$package" >/dev/null 2>&1 || true
	done
	ldconfig
	rm -rf "$scratch"
}
trap cleanup EXIT
version=$(awk '/^#define QV_VERSION_(MAJOR|MINOR|PATCH) [0-9]+$/ {printf "%s%s", dot, $3; dot = "."}' src/headers/QV.h)
echo "libqv $version"

step() { printf '\n-- %s\n' "$*"; }
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }

# The Nth block of LANGUAGE (sh by default) under a heading of the install
# guide or of the checked build's manual, the documents these commands
# live in; a heading does not reach into the next document.
block() {
	awk -v heading="$1" -v wanted="${2:-1}" -v language="${3:-sh}" '
		FNR == 1 { under = 0 }
		$0 == heading { under = 1; n = 0; next }
		under && /^#/ { under = 0 }
		under && $0 == "```" language { n++; inside = (n == wanted); next }
		inside && /^```$/ { exit }
		inside { print }
	' docs/INSTALL.md docs/CHECKED.md
}
run_block() {
	block "$1" "${2:-1}" >"$scratch/block.sh"
	[ -s "$scratch/block.sh" ] || fail "docs/INSTALL.md and docs/CHECKED.md have no block ${2:-1} under $1"
	sed 's/^/   $ /' "$scratch/block.sh"
	sh -eu "$scratch/block.sh"
}

# A CMake project of one program, app.c, around a block of the install guide.
cmake_project() {
	rm -rf "$1"
	mkdir -p "$1"
	cp tests/install/consumer/main.c "$1/app.c"
	{
		echo 'cmake_minimum_required(VERSION 3.25)'
		echo 'project(app LANGUAGES C)'
		echo 'add_executable(app app.c)'
		block "$2" 1 cmake
		echo 'include(GNUInstallDirs)'
		echo 'install(TARGETS app)'
	} >"$1/CMakeLists.txt"
}

# The guide's pkg-config command, then its find_package block, each
# building and running the consumer program with the environment given.
# With "static", neither may need a shared libqv at run time.
consumers() {
	cp tests/install/consumer/main.c "$scratch/app.c"
	pkg_config=$(block '### pkg-config')
	cmake_project "$scratch/cmake" '### CMake'
	(cd "$scratch" && sh -eu -c "$pkg_config" && ./app)
	cmake -S "$scratch/cmake" -B "$scratch/cmake/build" -G Ninja \
		-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
	cmake --build "$scratch/cmake/build" >/dev/null
	"$scratch/cmake/build/app"
	for program in "$scratch/app" "$scratch/cmake/build/app"; do
		if [ "${1:-}" = static ] && readelf -d "$program" | grep -q 'libqv'; then
			fail "$program, built against the static archive, needs a shared libqv"
		fi
	done
	rm -rf "$scratch/app" "$scratch/cmake"
}
check_man() {
	MANWIDTH=80 man QV_insert_right 2>/dev/null | grep -q "libqv $version" ||
		fail "man QV_insert_right does not show the libqv $version page"
	echo "man QV_insert_right shows the page of libqv $version"
}
nothing_installed() {
	ldconfig -p | grep -q 'libqv\.' && fail "a libqv is installed: $(ldconfig -p | grep 'libqv\.')"
	for dir in /usr/include /usr/local/include; do
		[ ! -e "$dir/QV.h" ] || fail "$dir/QV.h is installed"
	done
	return 0
}

# After the guide's removal commands, no file is left under PREFIX.
nothing_left() {
	left=$(find "$1" ! -type d)
	[ -z "$left" ] || fail "the guide's removal leaves $left"
	echo "the guide's removal leaves no file under $1"
}

step "A clean start"
nothing_installed

step "From the sources, system-wide"
block '### From the sources, system-wide' 1 | grep -v '^ldconfig' >"$scratch/install.sh"
sh -eu "$scratch/install.sh" >/dev/null
# Before ldconfig the loader does not find the library, as the guide says.
cp tests/install/consumer/main.c "$scratch/app.c"
pkg_config=$(block '### pkg-config')
(cd "$scratch" && sh -eu -c "$pkg_config")
"$scratch/app" 2>"$scratch/err" && fail "the program ran before ldconfig"
grep -q 'libqv.so.1: cannot open shared object file' "$scratch/err" ||
	fail "before ldconfig: $(cat "$scratch/err")"
echo "before ldconfig: $(cat "$scratch/err")"
run_block '### From the sources, system-wide' 1 >/dev/null
ldconfig -p | grep -q '^[[:space:]]*libqv\.so\.1 .*/usr/local/' || fail "ldconfig -p lists no libqv.so.1 in /usr/local"
consumers
check_man
run_block '### From the sources, system-wide' 2
nothing_installed

step "From the sources, without root"
mkdir "$scratch/home"
block '### From the sources, without root' >"$scratch/user.sh"
(
	export HOME="$scratch/home"
	. "$scratch/user.sh" >/dev/null
	consumers
	check_man
	run_block '### From the sources, without root' 2
	nothing_left "$HOME/.local"
)
rm -rf "${scratch:?}/home"

step "As a subproject, installed with the consumer"
cmake_project "$scratch/subproject" '### As a subproject'
ln -s "$PWD" "$scratch/subproject/libqv"
cmake -S "$scratch/subproject" -B "$scratch/subproject/build" -G Ninja >/dev/null
cmake --build "$scratch/subproject/build" >/dev/null
DESTDIR="$scratch/subproject/root" cmake --install "$scratch/subproject/build" >/dev/null
lib=$(find "$scratch/subproject/root" -name libqv.so.1)
[ -n "$lib" ] || fail "QV_INSTALL=ON in a subproject did not install libqv.so.1"
LD_LIBRARY_PATH="${lib%/*}" "$scratch/subproject/root/usr/local/bin/app"
rm -rf "${scratch:?}/subproject"

step "Debian packages"
# In a copy of the tree, since dpkg-buildpackage writes to the folder above
# it; the suite runs in the packages' build elsewhere (.ci/debian.sh).
rm -rf "$scratch/deb"
mkdir -p "$scratch/deb/qv"
git ls-files -z | tar -cf - --null -T - | tar -xf - -C "$scratch/deb/qv"
block '### Debian packages' >"$scratch/debian.sh"
sed 's/^/   $ /' "$scratch/debian.sh"
(cd "$scratch/deb/qv" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" DEBIAN_FRONTEND=noninteractive \
	sh -eu "$scratch/debian.sh" >"$scratch/debian.log" 2>&1) ||
	{ tail -n 40 "$scratch/debian.log"; fail "the guide's Debian commands"; }
ldconfig -p | grep -q '^[[:space:]]*libqv\.so\.1 .*=> /.*lib/' || fail "ldconfig -p lists no libqv.so.1 after the install"
echo "ldconfig -p: $(ldconfig -p | grep 'libqv\.so\.1 ')"
consumers
check_man
apt-get install -y -qq "$scratch"/deb/libqv1-dbgsym_*.deb >/dev/null
id=$(readelf -nW "$(dpkg -L libqv1 | grep "libqv.so.$version\$")" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
[ -f "/usr/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug" ] ||
	fail "libqv1-dbgsym holds no debug file for build id $id"
# The checked build, as its section says: the guide's program runs on it
# unchanged and stops at its bad call, named.
apt-get install -y -qq "$scratch"/deb/libqv-checked_*.deb >/dev/null
block '# The checked build: catch the bad call where it happens' 1 c >"$scratch/program.c"
cc -o "$scratch/program" "$scratch/program.c" -lqv
(cd "$scratch" && ./program >/dev/null) || fail "the checked section's program fails on the default build"
checked_run=$(block '# The checked build: catch the bad call where it happens' 1)
status=0
(cd "$scratch" && exec sh -c "$checked_run" >/dev/null 2>"$scratch/stderr") || status=$?
[ $status -eq 134 ] && grep -q '^libqv: QV_drop(0x' "$scratch/stderr" ||
	fail "on the checked build the program ended with $status: $(cat "$scratch/stderr")"
echo "checked build: $(cat "$scratch/stderr")"
apt-get purge -y -qq libqv-checked libqv-dev libqv1 libqv1-dbgsym >/dev/null
nothing_installed

step "The static archive"
mkdir "$scratch/home"
(
	export HOME="$scratch/home"
	run_block '### The static archive' >/dev/null
	grep '^export ' "$scratch/user.sh" >"$scratch/env.sh"
	. "$scratch/env.sh"
	consumers static
	run_block '### The static archive' 2
	nothing_left "$HOME/.local"
)
rm -rf "${scratch:?}/home"
nothing_installed
echo "every install command of docs/INSTALL.md works as written"
