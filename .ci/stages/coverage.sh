#!/bin/sh
# SPDX-License-Identifier: MIT
# Stage coverage: the suite in the coverage build takes every branch of the
# library both ways.
set -eu
. "$(dirname "$0")/common.sh"
stage coverage "branch coverage of the library"
check "cmake --workflow --preset coverage" cmake --workflow --preset coverage
check "every branch both ways" sh .ci/coverage.sh build/coverage
