#!/bin/sh
# SPDX-License-Identifier: MIT
# Stage bench: the release build of the benchmarks, the instruction counts
# against their bounds (callgrind: exact, whatever the machine's load), the
# sorts' comparisons counted afresh at a few lengths against the committed
# counts, and the goals of bench/table.md against the committed results,
# which the charts, tables and the README's performance summary render.
set -eu
. "$(dirname "$0")/common.sh"
stage bench "instruction counts against their bounds, comparison counts, the goals and the README's figures"
check "cmake --workflow --preset bench" cmake --workflow --preset bench
check "instruction counts (callgrind)" sh bench/instruction_gate.sh build/bench
check "the committed comparison counts" python3 bench/report.py recount build/bench
check "the goals and the README's performance figures" sh bench/readme_figures.sh
