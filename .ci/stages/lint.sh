#!/bin/sh
# SPDX-License-Identifier: MIT
# Stage lint, first and in seconds: format, licence lines, the Debian
# source's agreement with the build, the presets' warning policy, static
# analysis, the shared object's boundary and the ABI baseline.
set -eu
. "$(dirname "$0")/common.sh"
stage lint "format, licence, presets, static analysis, exports and ABI"

check "clang-format" sh -c "git ls-files '*.c' '*.h' '*.cpp' '*.hpp' | xargs clang-format --dry-run -Werror"
check "every file names its licence" sh tests/licence/check_spdx.sh .
check "debian/ agrees with QV.h and the export list" sh tests/debian/check_source.sh . "$(qv_version)"

presets() {
	for preset in default debug asan tsan coverage fuzz bench; do
		strict=no
		cmake -N --preset "$preset" | grep -q 'CMAKE_COMPILE_WARNING_AS_ERROR="ON"' && strict=yes
		[ "$strict" = "$([ "$preset" = default ] && echo no || echo yes)" ] ||
			{ echo "FAIL: preset $preset: warnings as errors is $strict"; return 1; }
	done
	echo "default: warnings; debug asan tsan coverage fuzz bench: errors"
}
check "warnings are errors in the developers' presets, not in default" presets

# A configured tree for compile_commands.json, and the two libraries alone.
build=build/lint
check "configure and build the libraries" sh -c "cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release \
	-DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null && cmake --build $build --target qv qv_checked >/dev/null"
check "static analysis" sh .ci/static-analysis.sh "$build"
check "the shared object's exports and imports" \
	sh tests/abi/check_shared_object.sh "$build/libqv.so.$(qv_version)" libqv.so.1 cmake/exports.map
check "the ABI against abi/libqv.abi" sh abi/check.sh
