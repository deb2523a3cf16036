#!/bin/sh
# SPDX-License-Identifier: MIT
# The README's first steps, tried as a newcomer tries them: a minimal Debian
# bookworm root holding only the packages that the README's prerequisite
# line names (plus git, to clone), the committed tree cloned into it, and the
# README's first commands run there by an unprivileged user. Fails when a
# command fails, or when CTest skips or does not run a test that the README
# does not name. The root is made from this machine's own apt sources.
#
#   usage: fresh-root.sh [--keep] [--without PACKAGE]... [--scratch DIR]
#     --keep             leave the root in place for debugging
#     --without PACKAGE  leave a named package out, to see what then breaks
#     --scratch DIR      work there instead of build/fresh-root
#
# Needs root (the root is made with mmdebstrap --mode=root), mmdebstrap, and
# network to the Debian mirrors that this machine's apt sources name. The
# logs of the run stay in the scratch folder; the root itself is removed.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
suite=bookworm
user=newcomer

keep=no
without=""
scratch="$top/build/fresh-root"
while [ $# -gt 0 ]; do
	case $1 in
	--keep) keep=yes ;;
	--without) without="$without ${2:?--without needs a package}"; shift ;;
	--scratch) scratch=${2:?--scratch needs a folder}; shift ;;
	*) echo "usage: $0 [--keep] [--without PACKAGE]... [--scratch DIR]" >&2; exit 2 ;;
	esac
	shift
done
case $scratch in /*) ;; *) scratch="$top/$scratch" ;; esac
root="$scratch/root"

. .ci/roots.sh
times_file="$scratch/times"
# Records how long a stage took, for the table printed at the end.
took() { printf '%s\t%s\n' "$(( $(now) - $2 ))" "$1" >>"$times_file"; }

require_root_tools tried mmdebstrap

started=$(now)
t=$(now)
remove_root || die "cannot clear $root"
rm -rf "$scratch/inside" "$scratch/logs" "$times_file"
mkdir -p "$scratch/inside" "$scratch/logs"

# ---- What the README promises, from the committed tree ----
readme=$(git show HEAD:README.md) || die "no README.md in HEAD"
# The first fenced block holds the commands, one a line.
printf '%s\n' "$readme" | awk '/^```/ { if (inside) exit; inside = 1; next }
	inside && NF && $1 !~ /^#/' >"$scratch/inside/commands"
[ -s "$scratch/inside/commands" ] || die "the README's first code block holds no command"
# The first "Debian: `...`" after that block names the packages, on one line.
line=$(printf '%s\n' "$readme" | awk '/^```/ { fences++; next }
	fences >= 2 && index($0, "Debian: `") { print; exit }')
[ -n "$line" ] || die "no prerequisite line (Debian: \`package ...\`) after the README's first block"
named=$(printf '%s\n' "$line" | sed 's/.*Debian: //; s/).*//')
case $named in
*\`*\`*) ;;
*) die "cannot read the package names on the README's line: $line" ;;
esac
packages=""
for name in $(printf '%s\n' "$named" | tr '`,' '  '); do
	printf '%s\n' "$name" | grep -Eqx '[a-z0-9][a-z0-9+.-]+' ||
		die "\"$name\" on the README's line is not a Debian package name: $line"
	case " $without " in
	*" $name "*) echo "note: leaving out $name, which the README names" ;;
	*) packages="$packages $name" ;;
	esac
done
for name in $without; do
	printf '%s\n' "$named" | tr '`,' '  ' | tr ' ' '\n' | grep -qx "$name" ||
		echo "note: --without $name: the README does not name it"
done
echo "README names:$packages (installed with git)"
echo "README commands:"
sed 's/^/  /' "$scratch/inside/commands"

# ---- This machine's apt sources, for the suite ----
sources="$scratch/inside/debian.sources"
sh .ci/apt-sources.sh "$suite" >"$sources"
grep -q '^Types: deb' "$sources" ||
	die "this machine's apt sources name no $suite entry (read /etc/apt/sources.list and sources.list.d)"
echo "apt sources for the root:"
grep -E '^(URIs|Suites):' "$sources" | paste - - | sed 's/^/  /'

# ---- The committed tree, and the steps run inside ----
git bundle create "$scratch/inside/libqv.bundle" HEAD 2>/dev/null || die "git bundle of HEAD"
cat >"$scratch/inside/run.sh" <<'INSIDE'
# Runs as the unprivileged user inside the root: clone, then each command.
set -u
out=$HOME/fresh
mkdir -p "$out"
t=$(date +%s)
git clone -q -c advice.detachedHead=false /tmp/qv-fresh/libqv.bundle "$HOME/libqv" \
	>"$out/clone.log" 2>&1 || { cat "$out/clone.log"; exit 1; }
printf '%s\tgit clone\n' "$(( $(date +%s) - t ))" >>"$out/times"
cd "$HOME/libqv" || exit 1
i=0
while IFS= read -r command; do
	i=$((i + 1))
	printf -- '-- %s\n' "$command"
	t=$(date +%s)
	sh -c "$command" </dev/null >"$out/command.$i.log" 2>&1 && rc=0 || rc=$?
	echo "$rc" >"$out/command.$i.rc"
	printf '%s\t%s\n' "$(( $(date +%s) - t ))" "$command" >>"$out/times"
	printf '   exit status %s, %s s\n' "$rc" "$(( $(date +%s) - t ))"
done </tmp/qv-fresh/commands
# Each test's whole output, skipped ones included.
[ -d build ] && find build -path '*/Testing/Temporary/LastTest.log' | while IFS= read -r log; do
	cat "$log"
done >"$out/tests.log"
INSIDE
took "read the README, bundle HEAD" "$t"

# ---- The root, with only the README's packages, and the run inside it ----
echo "making the $suite root in ${root#"$top/"} ..."
t=$(now)
export QV_FRESH_SCRATCH="$scratch" QV_FRESH_USER="$user"
# shellcheck disable=SC2016 # the hooks expand $1 and the exports themselves
mmdebstrap --variant=minbase --mode=root --format=directory --quiet \
	--include="$(echo "$packages git" | sed 's/^ *//; s/ \{1,\}/,/g')" \
	--customize-hook='date +%s >"$QV_FRESH_SCRATCH/root-made"' \
	--customize-hook='cp -R "$QV_FRESH_SCRATCH/inside" "$1/tmp/qv-fresh" && chmod -R a+rX "$1/tmp/qv-fresh"' \
	--customize-hook='echo "$QV_FRESH_USER:x:1000:1000::/home/$QV_FRESH_USER:/bin/sh" >>"$1/etc/passwd" &&
		echo "$QV_FRESH_USER:x:1000:" >>"$1/etc/group" &&
		mkdir -p "$1/home/$QV_FRESH_USER" && chown 1000:1000 "$1/home/$QV_FRESH_USER"' \
	--customize-hook='chroot --userspec=1000:1000 "$1" env -i HOME="/home/$QV_FRESH_USER" \
		USER="$QV_FRESH_USER" LOGNAME="$QV_FRESH_USER" PATH=/usr/local/bin:/usr/bin:/bin \
		LANG=C.UTF-8 TERM=dumb sh /tmp/qv-fresh/run.sh' \
	"$suite" "$root" "$sources" ||
	die "mmdebstrap failed (above): the root was not made, or the run inside it broke off"
made=$(cat "$scratch/root-made")
printf '%s\tmake the root: minbase,%s and git\n' "$(( made - t ))" "$packages" >>"$times_file"
cat "$root/home/$user/fresh/times" >>"$times_file"
cp "$root/home/$user/fresh/"*.log "$root/home/$user/fresh/"*.rc "$scratch/logs/" 2>/dev/null || true

# ---- What went wrong, said plainly ----
# The Debian package that holds a file, as this machine's dpkg knows it.
owner() {
	dpkg -S "$1" 2>/dev/null | awk -F': ' -v want="$2" -v dir="${3:-}" '
		{ n = split($2, part, "/"); if (part[n] == want && $2 ~ dir) print $1 }' |
		sed 's/:[a-z0-9]*$//' | sort -u | paste -sd' '
}
# Says which package holds what is missing, or that none here does.
held_by() {
	if [ -n "$2" ]; then echo "  missing $1: Debian package $2"
	else echo "  missing $1: no package on this machine holds it"; fi
}
hints() {
	cat "$@" 2>/dev/null | awk '
		match($0, /[A-Za-z0-9_.+-]+: (not found|command not found)$/) {
			tool = substr($0, RSTART, RLENGTH); sub(/:.*/, "", tool); print "tool " tool }
		match($0, /fatal error: [^:]+: No such file or directory/) {
			file = substr($0, RSTART + 13, RLENGTH - 13); sub(/:.*/, "", file); print "file " file }
		/unable to find a build program corresponding to "Ninja"/ { print "tool ninja" }
		/No CMAKE_C_COMPILER could be found/ { print "tool gcc" }
		/No CMAKE_CXX_COMPILER could be found/ { print "tool g++" }
		/Could NOT find / { print "cmake " $0 }
		/CPack(Deb)?:? .*not (found|available)/ { print "cmake " $0 }
		left > 0 { said = said " " $0; if (--left == 0) print "cmake " said }
		/(CMake|CPack) Error/ { said = $0; left = 2 }
		/^SKIP: needs / { print "skip " $0 }' | sort -u |
	while read -r kind what; do
		case $kind in
		tool) held_by "command \`$what\`" "$(owner "bin/$what" "$what" '/s?bin/')" ;;
		file) held_by "file \`$what\`" "$(owner "/$what" "${what##*/}")" ;;
		cmake) echo "  CMake: $what" ;;
		skip) echo "  a test says: $what" ;;
		esac
	done
}

status=0
i=0
while IFS= read -r command; do
	i=$((i + 1))
	log="$scratch/logs/command.$i.log"
	rc=$(cat "$scratch/logs/command.$i.rc" 2>/dev/null || echo "not run")
	[ "$rc" = 0 ] && continue
	status=1
	echo
	echo "FAIL: \`$command\` in the fresh root: exit status $rc; the end of its output:"
	tail -n 40 "$log" 2>/dev/null | sed 's/^/  | /'
	failed=$(awk '/The following tests FAILED:/ { on = 1; next } on && !/^[ \t]*[0-9]+ - / { exit }
		on { sub(/^[ \t]*[0-9]+ - /, ""); sub(/ \(.*/, ""); print }' "$log" | paste -sd' ')
	[ -z "$failed" ] || echo "  failed tests: $failed"
	echo "  what seems missing:"
	hints "$log" "$scratch/logs/tests.log" | grep . || echo "  (nothing recognised; the whole log is ${log#"$top/"})"
done <"$scratch/inside/commands"

# A test that CTest did not run is a skip only if the README says so.
not_run=$(cat "$scratch/logs"/command.*.log 2>/dev/null | awk '
	/The following tests did not run:/ { on = 1; next } on && !/^[ \t]*[0-9]+ - / { on = 0 }
	on { sub(/^[ \t]*[0-9]+ - /, ""); print }' | sort -u)
if [ -n "$not_run" ]; then
	printf '%s\n' "$not_run" | while IFS= read -r entry; do
		test=${entry%% (*}
		if printf '%s\n' "$readme" | grep -qF "\`$test\`"; then
			echo "note: $entry did not run; the README says why"
		else
			echo "FAIL: $entry did not run, and the README does not name \`$test\`"
			awk -v t="$test" 'index($0, " Test: ") && substr($0, index($0, " Test: ") + 7) == t { on = 1 }
				on && /^SKIP:/ { print "  " $0 }
				on && /<end of output>/ { on = 0 }' "$scratch/logs/tests.log"
		fi
	done | tee "$scratch/not-run"
	grep -q '^FAIL' "$scratch/not-run" && status=1
fi
grep -h -E '^[0-9]+% tests passed' "$scratch/logs"/command.*.log 2>/dev/null | sed 's/^/CTest: /' || true

t=$(now)
if [ "$keep" = yes ]; then
	echo "kept the root: ${root#"$top/"} (chroot into it; remove it with rm -rf --one-file-system)"
else
	remove_root || status=1
	took "remove the root" "$t"
fi
took "all" "$started"
echo
echo "stage times (seconds):"
awk -F'\t' '{ printf "  %6d  %s\n", $1, $2 }' "$times_file"
echo "logs: ${scratch#"$top/"}/logs"
[ $status -eq 0 ] && echo "the README's commands pass on a fresh $suite root"
exit $status
