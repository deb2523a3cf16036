#!/bin/sh
# SPDX-License-Identifier: MIT
# A rejection test: SOURCE must compile cleanly as it is, and must fail with
# exactly one static assertion, whose message contains every MESSAGE (the
# rule broken, and what to write instead), once QV_BREAK_RULE is defined.
# The clean compile shows that the rule is the only reason for the failure.
# VARIANT, unless it is "-", is defined too, in both compiles: it picks
# which of the source's cases is built.
#   usage: reject.sh COMPILER STD INCLUDE_DIR SOURCE VARIANT MESSAGE...
set -u
compiler=$1 std=$2 include=$3 source=$4 variant=$5
shift 5
flags="-std=$std -fsyntax-only -Wall -Wextra -Wpedantic -Werror -I$include"
[ "$variant" = - ] || flags="$flags -DQV_REJECT_$variant"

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
if [ "$asserts" -ne 1 ]; then
	printf 'FAIL: expected one static assertion, got:\n%s\n' "$out"
	exit 1
fi
for message in "$@"; do
	if ! printf '%s\n' "$out" | grep -qF -- "$message"; then
		printf 'FAIL: the static assertion does not say "%s":\n%s\n' \
			"$message" "$out"
		exit 1
	fi
done
printf 'rejected as expected: %s\n' "$*"
