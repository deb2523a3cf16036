#!/bin/sh
# SPDX-License-Identifier: MIT
# Stage suite: the README's two commands as a newcomer runs them, the
# install tests from a build folder whose path has a space, and the plain
# build's test programs under valgrind's memcheck.
set -eu
. "$(dirname "$0")/common.sh"
stage suite "the README's commands, installs from a spaced path, memcheck"

check "cmake --workflow --preset example" cmake --workflow --preset example
check "cmake --workflow --preset default" cmake --workflow --preset default
grep -h 'exhaustive check:' build/default/Testing/Temporary/LastTest.log

spaced="build/path with space"
check "the install tests from a build folder whose path has a space" sh -c '
	cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null &&
	cmake --build "$1" >/dev/null &&
	ctest --test-dir "$1" -R "^install\\." -j4 --output-on-failure' sh "$spaced"
check "valgrind memcheck" sh .ci/memcheck.sh build/default
