#!/bin/sh
# SPDX-License-Identifier: MIT
# Fails unless every goal of bench/table.md holds in the committed
# bench/results.json and bench/counts.json, the committed report, charts
# and the blocks of bench/README.md and of the README's performance summary
# are what they render to, and no figure stands outside those blocks.
#   usage: bench/readme_figures.sh [README]     (default: README.md)
set -eu
cd "$(dirname "$0")/.."
exec python3 bench/report.py check "${1:-README.md}"
