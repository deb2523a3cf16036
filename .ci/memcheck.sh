#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the test programs of a plain build under valgrind's memcheck: any
# error, and any leak, fails. The exhaustive check runs with five elements
# here (all of its cases with six take minutes under valgrind), and the
# view's exhaustive check not at all (the sanitizer builds run it).
#   usage: memcheck.sh BUILD_DIR
set -eu
build=$1
# The test programs supply their own free() to record releases; memcheck
# must leave it in place and watch the allocator beneath it.
memcheck() {
	valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
		--errors-for-leak-kinds=all --soname-synonyms=somalloc=nouserintercepts "$@"
}
export LD_LIBRARY_PATH="$build"
memcheck "$build/tests/qv_tests" --gtest_brief=1
QV_EXHAUSTIVE_ELEMENTS=5 memcheck "$build/tests/qv_exhaustive_test" --gtest_brief=1
for std in 17 20; do
	memcheck "$build/tests/qv_view_test_cxx$std" --gtest_brief=1
done
# The sorts of long lists and of a million keys take minutes under valgrind;
# every other algorithm test runs.
memcheck "$build/tests/qv_algorithms_test" --gtest_brief=1 \
	--gtest_filter='-*SortOfLongLists*:*SortComparesNear*'
memcheck "$build/tests/qv_typical_use_test"
memcheck "$build/tests/qv_dlopen_test" libqv.so.1
memcheck "$build/examples/qv_typical_use" >/dev/null
echo "memcheck: no errors, no leaks"
