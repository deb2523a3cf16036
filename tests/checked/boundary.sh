#!/bin/sh
# SPDX-License-Identifier: MIT
# The checked build's boundary: the same ten undecorated exports and SONAME
# as the default build (checked by the default build's own script), libc
# alone needed, and nothing imported but free() and what a report needs.
#   usage: boundary.sh CHECKED_LIBRARY SONAME ABI_SCRIPT EXPORTS_MAP [--instrumented]
set -eu
lib=$1
soname=$2
script=$3
map=$4
mode=${5:-}
sh "$script" "$lib" "$soname" "$map" --instrumented
[ "$mode" = --instrumented ] && exit 0

needed=$(readelf -dW "$lib" | awk '/\(NEEDED\)/ {print $NF}')
[ "$needed" = "[libc.so.6]" ] || { echo "FAIL: NEEDED must be libc.so.6 alone: $needed" >&2; exit 1; }
# A report asks the kernel for the words the straight path did not read
# (process_vm_readv), which may lie in memory no longer mapped, and tells
# from errno (__errno_location) memory it cannot read from a kernel that
# refuses the call. A hardened build (Debian's: _FORTIFY_SOURCE, -fstack-protector-strong)
# calls the checking forms of the formatting functions instead, and guards
# the report's buffers.
allowed='abort fflush fprintf free getpid process_vm_readv snprintf stderr strcmp vsnprintf'
allowed="$allowed __errno_location"
allowed="$allowed __fprintf_chk __snprintf_chk __vsnprintf_chk __stack_chk_fail"
for symbol in $(nm -D --undefined-only "$lib" | awk '$1 == "U" {sub(/@.*/, "", $2); print $2}'); do
	case " $allowed " in
	*" $symbol "*) ;;
	*) echo "FAIL: the checked build imports $symbol" >&2; exit 1 ;;
	esac
done
echo "the checked build exports the ten operations and imports only from libc:" $allowed
