#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs koffi, at the version that package-lock.json pins, into a scratch
# folder of the build tree, then runs koffi_exception_test.js with it. koffi
# is an extra, not a prerequisite: without node, npm or the npm registry the
# test reports a skip, and it installs koffi only when QV_TEST_FETCH_KOFFI=1.
#   usage: koffi_test.sh SCRATCH_DIR PROBE_LIBRARY
set -eu
scratch=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
case $probe in /*) ;; *) probe=$(pwd)/$probe ;; esac

. "$here/../support/skip.sh"
skip() { qv_skip "needs $1"; }
command -v node >/dev/null 2>&1 || skip "node (Debian: nodejs)"
command -v npm >/dev/null 2>&1 || skip "npm (Debian: npm)"

mkdir -p "$scratch"
cd "$scratch"
scratch=$(pwd)
# Installed once per build tree, again whenever the lockfile changes.
if ! cmp -s "$here/package-lock.json" package-lock.json ||
	[ ! -f node_modules/koffi/package.json ]; then
	# A test run reaches the network only when asked to.
	[ "${QV_TEST_FETCH_KOFFI:-}" = 1 ] ||
		skip "koffi (npm: koffi; QV_TEST_FETCH_KOFFI=1 lets this test install it)"
	rm -rf node_modules package-lock.json
	cp "$here/package.json" "$here/package-lock.json" .
	# The prebuilt binary for this machine is a locked optional package;
	# no install script needs to run.
	# When npm cannot fetch it, the skip names npm's own error (the
	# registry unreachable, a proxy, a missing build), its first line
	# last, where a reader of the test's output looks first.
	if ! npm ci --ignore-scripts --no-audit --no-fund --loglevel=error \
		>npm.log 2>&1; then
		sed 's/^/npm: /' npm.log | tail -n 20
		rm -f package-lock.json
		# The line that names the error ("FetchError: request to ...
		# failed, reason: ..."), or else npm's first.
		error=$({ grep -E '^npm (ERR!|error) [A-Za-z]*Error: ' npm.log; grep -E '^npm (ERR!|error) ' npm.log; } |
			head -n 1 | sed 's/^npm \(ERR!\|error\) *//') || true
		skip "koffi (npm: koffi), which npm ci could not install: ${error:-npm ci failed, with no error line}"
	fi
fi
status=0
NODE_PATH="$scratch/node_modules" node "$here/koffi_exception_test.js" "$probe" >node.out 2>&1 || status=$?
cat node.out
# koffi installed but not loadable: the reason the script gave.
[ $status -ne 77 ] || skip "$(sed -n 's/^SKIP: needs //p' node.out | tail -n 1)"
exit $status
