#!/bin/sh
# SPDX-License-Identifier: MIT
# Fails unless every figure of the README's performance summary, and of
# bench/README.md, is backed by the committed bench/results.json, and the
# committed report, charts and tables are what it renders to.
#   usage: bench/readme_figures.sh [README]     (default: README.md)
set -eu
cd "$(dirname "$0")/.."
exec python3 bench/report.py check "${1:-README.md}"
