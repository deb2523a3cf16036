#!/bin/sh
# SPDX-License-Identifier: MIT
# Prints this machine's apt sources for one Debian suite in the deb822
# format, for the roots that .ci/fresh-root.sh and .ci/debian.sh make with
# mmdebstrap. Both formats are read; entries for other suites or other
# origins (which this machine may not be allowed to reach) are left out.
#   usage: apt-sources.sh SUITE
set -eu
suite=${1:?usage: apt-sources.sh SUITE}
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
	[ -f "$file" ] || continue
	awk -v suite="$suite" '
	$1 != "deb" { next }
	{
		options = ""; i = 2
		if ($2 ~ /^\[/) {
			while (i <= NF) { options = options " " $i; if ($i ~ /\]$/) break; i++ }
			i++
			gsub(/[][]/, "", options)
		}
		if ($(i + 1) != suite && index($(i + 1), suite "-") != 1) next
		printf "Types: deb\nURIs: %s\nSuites: %s\nComponents:", $i, $(i + 1)
		for (j = i + 2; j <= NF && $j !~ /^#/; j++) printf " %s", $j
		printf "\n"
		n = split(options, option, " ")
		for (j = 1; j <= n; j++) {
			split(option[j], kv, "=")
			if (kv[1] == "signed-by") printf "Signed-By: %s\n", kv[2]
			if (kv[1] == "arch") printf "Architectures: %s\n", kv[2]
		}
		printf "\n"
	}' "$file"
done
for file in /etc/apt/sources.list.d/*.sources; do
	[ -f "$file" ] || continue
	awk -v suite="$suite" '
	function flush(   s, n, w, kept, key) {
		if (has["types"] && value["types"] ~ /(^| )deb( |$)/ && tolower(value["enabled"]) != "no") {
			n = split(value["suites"], w, " ")
			kept = ""
			for (s = 1; s <= n; s++)
				if (w[s] == suite || index(w[s], suite "-") == 1) kept = kept " " w[s]
			if (kept != "") {
				printf "Types: deb\nSuites:%s\n", kept
				for (key in value)
					if (key != "types" && key != "suites" && key != "enabled")
						printf "%s:%s\n", name[key], value[key]
				printf "\n"
			}
		}
		split("", has); split("", value); split("", name); last = ""
	}
	/^#/ { next }
	/^[ \t]*$/ { flush(); next }
	/^[ \t]/ { if (last != "") value[last] = value[last] "\n" $0; next }
	{
		key = tolower(substr($0, 1, index($0, ":") - 1))
		name[key] = substr($0, 1, index($0, ":") - 1)
		value[key] = substr($0, index($0, ":") + 1)
		if (key == "types" || key == "suites") gsub(/^[ \t]+|[ \t]+$/, "", value[key])
		has[key] = 1; last = key
	}
	END { flush() }' "$file"
done
