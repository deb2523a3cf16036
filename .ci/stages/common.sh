# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced by every stage: stage NAME "WHAT" names the stage at its start,
# and at its end says it passed or, on any failure, that it failed, so that
# a stage run alone or among others names itself in its last line.
# check "WHAT" COMMAND... runs one check of the stage and names it.
cd "$(dirname "$0")/../.."
stage() {
	QV_STAGE=$1
	printf '==== stage %s: %s ====\n' "$1" "$2"
	QV_STAGE_STARTED=$(date +%s)
	trap 'status=$?; if [ $status -eq 0 ]; then
		printf "==== stage %s passed in %s s ====\n" "$QV_STAGE" "$(( $(date +%s) - QV_STAGE_STARTED ))"
	else
		printf "==== FAIL: stage %s (at: %s) ====\n" "$QV_STAGE" "${QV_CHECK:-its start}"
	fi; exit $status' EXIT
}
check() {
	QV_CHECK=$1
	shift
	printf -- '-- %s\n' "$QV_CHECK"
	"$@"
}
# The version the build reads from QV.h.
qv_version() {
	awk '/^#define QV_VERSION_(MAJOR|MINOR|PATCH) [0-9]+$/ { printf "%s%s", dot, $3; dot = "." }' src/headers/QV.h
}
