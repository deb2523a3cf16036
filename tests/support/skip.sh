# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# A test that needs what the machine lacks is skipped (exit 77), and says
# why twice: on its own output, and in the list that CTest prints at the end
# of the run (QV_SKIP_LOG, which cmake/testing.cmake gives every test, with
# its name in QV_TEST_NAME). Sourced: qv_skip "needs TOOL (Debian: PACKAGE)".
# Run: sh skip.sh "needs ...", for a test with nothing to run.
qv_skip() {
	echo "SKIP: $1"
	[ -z "${QV_SKIP_LOG:-}" ] || printf '%s: %s\n' "${QV_TEST_NAME:-a test}" "$1" >>"$QV_SKIP_LOG"
	exit 77
}
case ${0##*/} in skip.sh) qv_skip "$1" ;; esac
