#!/bin/sh
# SPDX-License-Identifier: MIT
# Stage install: the README's install commands as written, on this machine
# as root; it installs into the system and removes everything again, so it
# runs alone.
set -eu
. "$(dirname "$0")/common.sh"
stage install "the install guide's commands, on this machine"
check ".ci/readme-install.sh" sh .ci/readme-install.sh
