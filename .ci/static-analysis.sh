#!/bin/sh
# SPDX-License-Identifier: MIT
# clang-tidy and cppcheck on the library, clang-format on all the code.
#   usage: static-analysis.sh BUILD_DIR   (a configured build, for its
#                                          compile_commands.json)
set -eu
build=$1
cd "$(dirname "$0")/.."

clang-tidy --quiet -p "$build" src/main/main.cpp src/main/check.cpp
# The public headers, through translation units that use every function and
# template in them: QV_algorithms.h as C, the language it is written in, and
# QV.hpp as C++17 and C++20 (its ranges and concepts), reporting on QV.hpp
# alone, since the C header is read as C above.
headers="-Isrc/headers -Wall -Wextra -Wpedantic"
# shellcheck disable=SC2086 # $headers is a list of flags
clang-tidy --quiet tests/tidy/algorithms.c -- -std=c99 $headers
# And with the checks that QV_CHECKED reads in from QV_checked.h.
# shellcheck disable=SC2086
clang-tidy --quiet tests/tidy/algorithms.c -- -std=c99 -DQV_CHECKED $headers
for std in 17 20; do
	# shellcheck disable=SC2086
	clang-tidy --quiet --header-filter='src/headers/QV\.hpp' \
		tests/tidy/headers.cpp -- -std=c++$std $headers
done
echo "clang-tidy: clean"

cppcheck --quiet --enable=all --inconclusive --std=c++17 --error-exitcode=1 \
	--suppressions-list=.cppcheck-suppressions -I src/headers src/
echo "cppcheck: clean"

git ls-files '*.c' '*.h' '*.cpp' '*.hpp' | xargs clang-format --dry-run -Werror
echo "clang-format: clean"
