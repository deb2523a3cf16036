#!/bin/sh
# SPDX-License-Identifier: MIT
# Stage fuzz: both libFuzzer targets, bounded, under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -eu
. "$(dirname "$0")/common.sh"
stage fuzz "libFuzzer, bounded"
check "cmake --workflow --preset fuzz" cmake --workflow --preset fuzz
