#!/bin/sh
# SPDX-License-Identifier: MIT
# Stage debian: the packages built the Debian way on a fresh root, lintian,
# installed, autopkgtest, and built again to the same bytes.
set -eu
. "$(dirname "$0")/common.sh"
stage debian "Debian packages on a fresh root: lintian, autopkgtest, reproducible"
check ".ci/debian.sh" sh .ci/debian.sh
