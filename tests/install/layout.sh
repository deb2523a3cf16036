# SPDX-License-Identifier: MIT
# shellcheck shell=sh disable=SC2034
# Sourced by the install tests. A test that installs libqv somewhere
# records where under WORK/layout (one value a file, so that any path
# works); the checks that build against it read it back.
#   record_layout WORK ROOT LIBDIR KIND EXAMPLES
#                      -- KIND: shared or static; EXAMPLES: the folder of
#                         the installed examples, under ROOT
#   read_layout WORK                     -- sets root, libdir, kind, examples
#   skip_unless TOOL PACKAGE [WORK]      -- exits 77 when TOOL is missing
#   guide_block FILE HEADING [N [LANG]]  -- prints the Nth LANG (sh) block
#                                           under HEADING of a document

# qv_skip, for skip_unless and read_layout; the sourcing script has set
# $source, the top of the source tree.
. "$source/tests/support/skip.sh"

record_layout() {
	mkdir -p "$1/layout"
	printf '%s\n' "$2" >"$1/layout/root"
	printf '%s\n' "$3" >"$1/layout/libdir"
	printf '%s\n' "$4" >"$1/layout/kind"
	printf '%s\n' "$5" >"$1/layout/examples"
}

read_layout() {
	if [ -f "$1/layout/skipped" ]; then
		qv_skip "$(sed 's/^SKIP: //' "$1/layout/skipped")"
	fi
	[ -f "$1/layout/kind" ] ||
		{ echo "FAIL: nothing was installed under $1 (its install test failed)" >&2; exit 1; }
	root=$(cat "$1/layout/root")
	libdir=$(cat "$1/layout/libdir")
	kind=$(cat "$1/layout/kind")
	examples=$(cat "$1/layout/examples")
}

# A check that needs a tool a fresh machine may lack says so and is
# counted as skipped; with WORK, the checks of that install skip too.
skip_unless() {
	command -v "$1" >/dev/null 2>&1 && return 0
	message="needs $1 (Debian: $2)"
	if [ $# -ge 3 ]; then
		mkdir -p "$3/layout"
		printf 'SKIP: %s\n' "$message" >"$3/layout/skipped"
	fi
	qv_skip "$message"
}

# The commands and code that the install guide shows are what the tests
# run, taken from the guide as .ci/readme-install.sh takes them: a heading
# reaches to the next one.
guide_block() {
	awk -v heading="$2" -v wanted="${3:-1}" -v language="${4:-sh}" '
		$0 == heading { under = 1; n = 0; next }
		under && /^#/ { under = 0 }
		under && $0 == "```" language { n++; inside = (n == wanted); next }
		inside && /^```$/ { exit }
		inside { print }
	' "$1"
}
