#!/bin/sh
# SPDX-License-Identifier: MIT
# Every file of the source tree names its licence on an SPDX line near its
# top, so that licensecheck finds MIT on each. Data that cannot hold a
# comment (JSON, the fuzz corpora, the ABI dump, generated charts) and LICENSE
# itself are left out.
#   usage: check_spdx.sh SOURCE_DIR
set -eu
cd "$1"
. tests/support/fail.sh
if git rev-parse --show-toplevel >/dev/null 2>&1 && [ "$(git rev-parse --show-toplevel)" = "$(pwd -P)" ]; then
	files=$(git ls-files)
else
	files=$(find . -path ./build -prune -o -path ./.git -prune -o -path './obj-*' -prune \
		-o -path ./debian/.debhelper -prune -o -type f -print | sed 's|^\./||')
fi
missing=$(printf '%s\n' "$files" | grep -vE '(^|/)LICENSE$|\.(json|svg|abi)$|(^|/)[a-z_]*corpus/|^debian/(source/format|libqv1\.symbols|[a-z0-9-]+\.(install|links|manpages|docs|examples|lintian-overrides))$|^debian/(files|[a-z0-9-]+\.substvars|debhelper-build-stamp)$|^debian/(tmp|libqv[a-z0-9-]*)/' |
	while IFS= read -r file; do
		[ -f "$file" ] || continue
		head -n 8 "$file" | grep -q 'SPDX-License-Identifier: MIT' || echo "$file"
	done)
[ -z "$missing" ] || fail "files without an SPDX-License-Identifier: MIT line in their first 8 lines:" "$missing"
[ $status -ne 0 ] || echo "every file names its licence: MIT"
exit $status
