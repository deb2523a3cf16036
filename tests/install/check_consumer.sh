#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds and runs a consumer against a libqv that an install test put under
# WORK, in one of the ways a user takes it, with nothing from the libqv
# build tree:
#   find_package  the CMake package (find_package(qv 1 CONFIG REQUIRED))
#   pkg-config    qv.pc, compiling the consumer by hand
#   man           a page for every exported name, and each renders
#   python        the ctypes example, loading libqv.so.1 by its SONAME
#   usage: check_consumer.sh WAY WORK SOURCE_DIR VERSION
set -eu
way=$1
work=$2
source=$3
version=$4
. "$source/tests/install/layout.sh"
read_layout "$work"
consumer="$source/tests/install/consumer"
out="$work/$way"
rm -rf "$out"
mkdir -p "$out"
export LD_LIBRARY_PATH="$root/$libdir"

# A program linked to the shared object needs it at run time; one linked to
# the archive carries the operations itself.
check_linkage() {
	if readelf -dW "$1" | grep -q '(NEEDED).*\[libqv\.so\.'; then
		linked=shared
	else
		linked=static
	fi
	[ "$linked" = "$kind" ] ||
		{ echo "FAIL: $1 is linked to the $linked library, not the $kind one" >&2; exit 1; }
}

# Builds the consumer and the installed C and C++ examples of the libqv
# under ROOT against the flags that pkg-config gives (ARGS first), and
# runs them. The flags come back shell-quoted (a space in a path is
# escaped), so the shell splits them, not a bare unquoted expansion.
#   pkg_config_build DIR ROOT [ARGS...]
pkg_config_build() {
	dir=$1
	from=$2
	shift 2
	flags=$(pkg-config "$@" --cflags --libs qv)
	eval "set -- $flags"
	cc -std=c99 -Wall -Wextra -Werror -o "$dir/consumer" "$consumer/main.c" "$@"
	cc -std=c99 -Wall -Wextra -Werror -o "$dir/typical_use" "$from/$examples/typical_use.c" "$@"
	${CXX:-c++} -std=c++17 -Wall -Wextra -Werror -o "$dir/typical_use_cxx" \
		"$from/$examples/typical_use.cpp" "$@"
	check_linkage "$dir/consumer"
	"$dir/consumer"
	"$dir/typical_use" >/dev/null
	"$dir/typical_use_cxx" >/dev/null
}

# A qv.pc under /usr (in PKGCONFIG_DIR) gives -lqv alone: pkgconf leaves
# out -I/usr/include and -L of the system's library folders, as it does on
# a system where the packages are installed.
expect_system_flags() {
	flags=$(PKG_CONFIG_PATH="$1" PKG_CONFIG_LIBDIR="$1" pkg-config --cflags --libs qv)
	flags=$(printf '%s' "$flags" | sed 's/^ *//; s/ *$//')
	[ "$flags" = -lqv ] ||
		{ echo "FAIL: pkg-config --cflags --libs qv under /usr says '$flags', not -lqv" >&2; exit 1; }
	echo "under /usr, pkg-config --cflags --libs qv says $flags"
}

# The names that need a page: the overview, every exported operation, and
# every other name the sources give a page (the record, the callback types,
# the algorithms, the C++ view), each only once.
page_names() {
	{
		echo QV
		sed -n 's/^[[:space:]]*\(QV_[A-Za-z0-9_]*\);.*/\1/p' "$source/cmake/exports.map"
		for page in "$source"/man/*.3; do
			page=${page##*/}
			echo "${page%.3}"
		done
	} | sort -u
}

case $way in
find_package)
	cmake -S "$consumer" -B "$out/build" -G Ninja \
		-DCMAKE_PREFIX_PATH="$root" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
		-DQV_EXPECTED_VERSION="$version" >/dev/null
	cmake --build "$out/build" >/dev/null
	check_linkage "$out/build/consumer"
	"$out/build/consumer"
	;;
pkg-config)
	skip_unless pkg-config pkgconf
	pkgconfig="$root/$libdir/pkgconfig"
	export PKG_CONFIG_PATH="$pkgconfig"
	export PKG_CONFIG_LIBDIR="$pkgconfig"
	pkg-config --validate qv
	[ "$(pkg-config --modversion qv)" = "$version" ] ||
		{ echo "FAIL: qv.pc says version $(pkg-config --modversion qv), not $version" >&2; exit 1; }
	prefix=$(sed -n 's/^prefix=//p' "$pkgconfig/qv.pc")
	case $prefix in
	'${pcfiledir}'/*)
		# Relocatable: it builds where it is, and from a copy anywhere else.
		pkg_config_build "$out" "$root"
		cp -a "$root" "$out/moved tree"
		moved="$out/moved tree"
		# (shell-quoted too)
		eval "set -- $(PKG_CONFIG_LIBDIR="$moved/$libdir/pkgconfig" PKG_CONFIG_PATH="" \
			pkg-config --variable=includedir qv)"
		[ "$1" -ef "$moved/include" ] ||
			{ echo "FAIL: a moved qv.pc names $1, not the moved headers" >&2; exit 1; }
		(
			export PKG_CONFIG_PATH="$moved/$libdir/pkgconfig"
			export PKG_CONFIG_LIBDIR="$moved/$libdir/pkgconfig"
			export LD_LIBRARY_PATH="$moved/$libdir"
			pkg_config_build "$moved" "$moved"
		)
		echo "qv.pc builds in place and moved"
		;;
	/usr | /usr/local)
		# A system prefix, written out; built here with the prefix this
		# unpacked tree stands in for.
		[ "$prefix" != /usr ] || expect_system_flags "$pkgconfig"
		# pkgconf prints a defined value as it is given: its spaces
		# escaped, as in a .pc file, keep the flags whole.
		pkg_config_build "$out" "$root" \
			"--define-variable=prefix=$(printf '%s' "$root" | sed 's/ /\\ /g')"
		;;
	*)
		echo "FAIL: qv.pc's prefix is neither found from its place nor a system one: $prefix" >&2
		exit 1
		;;
	esac
	# The same build installed under /usr, when the install test made one.
	if [ -f "$work/layout/system_pkgconfig" ]; then
		expect_system_flags "$(cat "$work/layout/system_pkgconfig")"
	fi
	;;
man)
	skip_unless man man-db
	for name in $(page_names); do
		page=$(man -M "$root/share/man" -w 3 "$name" 2>/dev/null) && [ -n "$page" ] ||
			{ echo "FAIL: man $name finds no page" >&2; exit 1; }
		MANWIDTH=80 man -M "$root/share/man" 3 "$name" 2>/dev/null >"$out/$name.txt" || true
		grep -q "$name" "$out/$name.txt" ||
			{ echo "FAIL: man $name does not render a page that names it" >&2; exit 1; }
		grep -q "libqv $version" "$out/$name.txt" ||
			{ echo "FAIL: man $name does not show libqv $version" >&2; exit 1; }
	done
	echo "man finds and renders a page for every name"
	;;
python)
	skip_unless python3 python3
	# The guide's declarations, then what it says of them: a pointer comes
	# back whole through them, and cut to 32 bits through ctypes' default.
	{
		guide_block "$source/docs/INSTALL.md" '### Other languages' 1 python
		cat <<-'EOF'
		libc = ctypes.CDLL(None)
		libc.calloc.restype = ctypes.c_void_p
		libc.calloc.argtypes = [ctypes.c_size_t, ctypes.c_size_t]
		a, b = libc.calloc(1, 16), libc.calloc(1, 16)
		qv.QV_append(a, b)
		assert qv.QV_get_first(b) == a and qv.QV_get_last(a) == b
		plain = ctypes.CDLL("libqv.so.1")
		plain.QV_get_first.argtypes = [ctypes.c_void_p]
		cut = plain.QV_get_first(b)
		assert a < 2**31 or cut != a, "a default int result kept a whole pointer"
		assert cut == ctypes.c_int(a & 0xFFFFFFFF).value
		qv.QV_free(b)
		print("the guide's ctypes declarations keep pointers whole")
		EOF
	} >"$out/declarations.py"
	[ "$(head -c 1 "$out/declarations.py")" = i ] ||
		{ echo "FAIL: docs/INSTALL.md shows no python block under Other languages" >&2; exit 1; }
	python3 "$out/declarations.py"
	python3 "$root/$examples/qv_ctypes.py" >/dev/null
	echo "the installed ctypes example runs against $root"
	;;
*)
	echo "usage: check_consumer.sh find_package|pkg-config|man|python WORK SOURCE_DIR VERSION" >&2
	exit 2
	;;
esac
