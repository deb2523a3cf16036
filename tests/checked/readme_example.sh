#!/bin/sh
# SPDX-License-Identifier: MIT
# The README's example of the checked build, taken from the README itself:
# it must compile, end normally on the default library and abort on the
# checked one with the line the README shows, addresses aside.
#   usage: readme_example.sh README INCLUDE_DIR DEFAULT_DIR CHECKED_DIR WORK_DIR
set -eu
readme=$1
include=$2
default=$3
checked=$4
work=$5
rm -rf "$work"
mkdir -p "$work"

# The first C block, and the first plain block (the line shown), of the
# section on the checked build.
awk '/^## The checked build/ {in_section = 1; next}
	in_section && /^## / {exit}
	in_section && /^```c$/ && !done {code = 1; next}
	code && /^```$/ {code = 0; done = 1; next}
	code {print}' "$readme" >"$work/example.c"
shown=$(awk '/^## The checked build/ {in_section = 1; next}
	in_section && /^## / {exit}
	in_section && /^```/ {
		if (!block) { block = 1; lang = substr($0, 4); next }
		block = 0
		if (lang == "") exit
		next
	}
	block && lang == "" {print}' "$readme")
[ -s "$work/example.c" ] || { echo "FAIL: no C example in the README's checked section" >&2; exit 1; }

${CC:-cc} -std=c99 -Wall -Wextra -Werror -o "$work/example" "$work/example.c" \
	-I"$include" -L"$default" -lqv
LD_LIBRARY_PATH="$default" "$work/example" >/dev/null ||
	{ echo "FAIL: the example does not end normally on the default library" >&2; exit 1; }
status=0
(LD_LIBRARY_PATH="$checked" exec "$work/example" >/dev/null 2>"$work/stderr") || status=$?
[ $status -eq 134 ] || { echo "FAIL: on the checked library it ended with $status" >&2; exit 1; }
pattern=$(printf '%s\n' "$shown" | sed 's/[().]/\\&/g; s/0x[0-9a-f]*/0x[0-9a-f]+/g')
grep -qxE "$pattern" "$work/stderr" && [ "$(wc -l <"$work/stderr")" = 1 ] ||
	{ printf '%s\n' "FAIL: the checked library said:" "$(cat "$work/stderr")" "the README shows:" "$shown" >&2; exit 1; }
echo "README example: $(cat "$work/stderr")"
