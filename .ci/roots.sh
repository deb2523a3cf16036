# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced by the scripts that make a fresh Debian root with mmdebstrap
# (.ci/fresh-root.sh, .ci/debian.sh), which set $root and $keep first:
#   die MESSAGE               says what is wrong and fails
#   now                       seconds since the epoch
#   require_root_tools VERB TOOL...
#                             fails unless run as root, with each TOOL, in
#                             a git checkout; notes that uncommitted changes
#                             are not VERB (the root gets the committed HEAD)
#   remove_root               removes $root, never crossing into anything
#                             still mounted inside it
# and removes the root on exit unless $keep is yes.
die() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
now() { date +%s; }

require_root_tools() {
	verb=$1
	shift
	[ "$(id -u)" -eq 0 ] || die "run as root: the root is made with mmdebstrap --mode=root"
	for tool in "$@"; do
		command -v "$tool" >/dev/null 2>&1 || die "needs $tool (Debian: $tool)"
	done
	git rev-parse --verify -q HEAD >/dev/null || die "not a git checkout with a commit"
	[ -z "$(git status --porcelain --untracked-files=no)" ] ||
		echo "note: uncommitted changes are not $verb: the root gets the committed HEAD"
}

remove_root() {
	[ -e "$root" ] || return 0
	if awk -v r="$root/" 'index($2 "/", r) == 1 { found = 1 } END { exit !found }' /proc/mounts; then
		echo "WARNING: something is still mounted under $root; not removing it" >&2
		return 1
	fi
	rm -rf --one-file-system "$root"
}
trap 'status=$?; [ "$keep" = yes ] || remove_root || true; exit $status' EXIT
trap 'exit 130' INT TERM
