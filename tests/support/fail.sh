# SPDX-License-Identifier: MIT
# Sourced by the shell checks: fail MESSAGE [DETAIL...] says what is wrong
# on standard error and marks the run failed, but lets the check go on so
# that one run names every broken promise. The check exits with $status.
status=0
fail() {
	printf 'FAIL: %s\n' "$1" >&2
	shift
	[ $# -eq 0 ] || printf '%s\n' "$@" >&2
	status=1
}
