#!/bin/sh
# SPDX-License-Identifier: MIT
# The ABI gate: builds the library with debug info, describes its ABI with
# abidw (abigail-tools) and compares it with the committed baseline
# abi/libqv.abi. Any change fails. When a change is intended, run
#   abi/check.sh --update
# and commit the new baseline with the change.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/abi"
baseline="$top/abi/libqv.abi"

# The prefix map keeps this machine's paths out of the debug info.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DCMAKE_CXX_FLAGS="-ffile-prefix-map=$top/=" \
	-DQV_BUILD_TESTS=OFF -DQV_BUILD_EXAMPLES=OFF -DQV_INSTALL=OFF >/dev/null
cmake --build "$build" >/dev/null

current="$build/libqv.abi"
# The file named with the full version, whichever it is.
library=$(find "$build" -maxdepth 1 -type f -name 'libqv.so.*.*.*')
abidw --no-corpus-path --no-comp-dir-path --no-show-locs \
	--headers-dir "$top/src/headers" --drop-private-types \
	--out-file "$current" "$library"

if [ "${1:-}" = "--update" ]; then
	cp "$current" "$baseline"
	echo "abi: baseline updated; commit abi/libqv.abi"
	exit 0
fi
# abidiff exits non-zero on any change: removed, added or changed symbols
# or types, a new SONAME or a new dependency.
if abidiff "$baseline" "$current" >"$build/abidiff.txt" 2>&1; then
	echo "abi: unchanged from abi/libqv.abi"
else
	cat "$build/abidiff.txt" >&2
	echo "FAIL: the ABI differs from abi/libqv.abi (see above); if intended, run abi/check.sh --update" >&2
	exit 1
fi
