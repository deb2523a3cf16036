#!/bin/sh
# SPDX-License-Identifier: MIT
# Stage bench: the release build of the benchmarks, the instruction counts
# against their bounds (callgrind: exact, whatever the machine's load), and
# the README's performance summary against the committed results.
set -eu
. "$(dirname "$0")/common.sh"
stage bench "instruction counts against their bounds, the README's figures"
check "cmake --workflow --preset bench" cmake --workflow --preset bench
check "instruction counts (callgrind)" sh bench/instruction_gate.sh build/bench
check "the README's performance figures" sh bench/readme_figures.sh
