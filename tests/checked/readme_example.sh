#!/bin/sh
# SPDX-License-Identifier: MIT
# The checked build's example, taken from its manual (docs/CHECKED.md):
# it must compile, end normally on the default library and abort on the
# checked one with the line the manual shows, addresses aside.
#   usage: readme_example.sh DOCUMENT INCLUDE_DIR DEFAULT_DIR CHECKED_DIR WORK_DIR
set -eu
document=$1
include=$2
default=$3
checked=$4
work=$5
rm -rf "$work"
mkdir -p "$work"

# The first C block, and the first plain block (the line shown), under the
# document's title, before its first section.
awk '/^# The checked build/ {in_section = 1; next}
	in_section && /^##* / && !code {exit}
	in_section && /^```c$/ && !done {code = 1; next}
	code && /^```$/ {code = 0; done = 1; next}
	code {print}' "$document" >"$work/example.c"
shown=$(awk '/^# The checked build/ {in_section = 1; next}
	in_section && /^##* / && !block {exit}
	in_section && /^```/ {
		if (!block) { block = 1; lang = substr($0, 4); next }
		block = 0
		if (lang == "") exit
		next
	}
	block && lang == "" {print}' "$document")
[ -s "$work/example.c" ] || { echo "FAIL: no C example under the title of $document" >&2; exit 1; }

${CC:-cc} -std=c99 -Wall -Wextra -Werror -o "$work/example" "$work/example.c" \
	-I"$include" -L"$default" -lqv
LD_LIBRARY_PATH="$default" "$work/example" >/dev/null ||
	{ echo "FAIL: the example does not end normally on the default library" >&2; exit 1; }
status=0
(LD_LIBRARY_PATH="$checked" exec "$work/example" >/dev/null 2>"$work/stderr") || status=$?
[ $status -eq 134 ] || { echo "FAIL: on the checked library it ended with $status" >&2; exit 1; }
pattern=$(printf '%s\n' "$shown" | sed 's/[().]/\\&/g; s/0x[0-9a-f]*/0x[0-9a-f]+/g')
grep -qxE "$pattern" "$work/stderr" && [ "$(wc -l <"$work/stderr")" = 1 ] ||
	{ printf '%s\n' "FAIL: the checked library said:" "$(cat "$work/stderr")" "$document shows:" "$shown" >&2; exit 1; }
echo "the checked build's example: $(cat "$work/stderr")"
