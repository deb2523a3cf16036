#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a test program on the checked flavour, as a user would: the checked
# folder on LD_LIBRARY_PATH, the program unchanged. Fails unless the loader
# really picks libqv.so.1 from that folder. A program that loads the
# library with dlopen by its SONAME is named with --by-name.
#   usage: run_checked.sh CHECKED_DIR [--by-name] PROGRAM [ARGUMENT...]
set -eu
dir=$(cd "$1" && pwd)
shift
LD_LIBRARY_PATH="$dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export LD_LIBRARY_PATH
if [ "$1" = --by-name ]; then
	shift
	exec "$@"
fi
loaded=$(LD_TRACE_LOADED_OBJECTS=1 "$1" | awk '$1 == "libqv.so.1" {print $3}')
[ "$loaded" = "$dir/libqv.so.1" ] ||
	{ echo "FAIL: $1 loads libqv.so.1 from '$loaded', not $dir" >&2; exit 1; }
exec "$@"
