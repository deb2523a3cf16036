#!/bin/sh
# SPDX-License-Identifier: MIT
# Stage sanitizers: the whole suite under AddressSanitizer with
# UndefinedBehaviorSanitizer, then under ThreadSanitizer.
set -eu
. "$(dirname "$0")/common.sh"
stage sanitizers "AddressSanitizer, UndefinedBehaviorSanitizer, ThreadSanitizer"
check "asan" cmake --workflow --preset asan
check "tsan" cmake --workflow --preset tsan
