#!/bin/sh
# SPDX-License-Identifier: MIT
# Stage fresh-root: the README's two commands on a minimal bookworm root
# that has only the packages the README names.
set -eu
. "$(dirname "$0")/common.sh"
stage fresh-root "the README's commands on a fresh bookworm root"
check ".ci/fresh-root.sh" sh .ci/fresh-root.sh
