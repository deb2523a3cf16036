#!/bin/sh
# SPDX-License-Identifier: MIT
# clang-tidy and cppcheck on the library, clang-format on all the code.
#   usage: static-analysis.sh BUILD_DIR   (a configured build, for its
#                                          compile_commands.json)
set -eu
build=$1
cd "$(dirname "$0")/.."

clang-tidy --quiet -p "$build" src/main/main.cpp src/main/check.cpp
echo "clang-tidy: clean"

cppcheck --quiet --enable=all --inconclusive --std=c++17 --error-exitcode=1 \
	--suppressions-list=.cppcheck-suppressions -I src/headers src/
echo "cppcheck: clean"

git ls-files '*.c' '*.h' '*.cpp' '*.hpp' | xargs clang-format --dry-run -Werror
echo "clang-format: clean"
