#!/bin/sh
# SPDX-License-Identifier: MIT
# A rejection test: SOURCE must compile cleanly as it is, and must fail with
# exactly one static assertion, whose message contains MESSAGE, once
# QV_BREAK_RULE is defined. The clean compile shows that the rule is the
# only reason for the failure.
#   usage: reject.sh COMPILER STD INCLUDE_DIR SOURCE MESSAGE
set -u
compiler=$1 std=$2 include=$3 source=$4 message=$5
flags="-std=$std -fsyntax-only -Wall -Wextra -Wpedantic -Werror -I$include"

# shellcheck disable=SC2086  # flags are words
if ! out=$("$compiler" $flags "$source" 2>&1); then
	printf 'FAIL: %s does not compile even with the rule kept:\n%s\n' "$source" "$out"
	exit 1
fi
# shellcheck disable=SC2086
if out=$("$compiler" $flags -DQV_BREAK_RULE "$source" 2>&1); then
	printf 'FAIL: %s compiles with the rule broken\n' "$source"
	exit 1
fi
asserts=$(printf '%s\n' "$out" | grep -c 'error: static')
if [ "$asserts" -ne 1 ] || ! printf '%s\n' "$out" | grep -qF -- "$message"; then
	printf 'FAIL: expected one static assertion saying "%s", got:\n%s\n' \
		"$message" "$out"
	exit 1
fi
printf 'rejected as expected: %s\n' "$message"
