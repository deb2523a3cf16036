#!/bin/sh
# SPDX-License-Identifier: MIT
# The Debian packages, built as a packager builds them: on a fresh minimal
# bookworm root that holds nothing but what debian/control's build
# dependencies bring (apt-get build-dep), the committed tree is built by an
# unprivileged user with dpkg-buildpackage -us -uc, source and binaries,
# the test suite included. Then:
#   - lintian --pedantic on the .changes: no error, no warning, and every
#     info or pedantic tag one that docs/INSTALL.md explains;
#   - a second build of the same tree in another folder, with another umask
#     and time zone and without the test suite, gives byte-identical .deb
#     files (diffoscope shows what differs when they do not);
#   - the packages installed with apt in that root, ldconfig -p lists
#     libqv.so.1, and autopkgtest runs debian/tests on them.
#
#   usage: debian.sh [--keep] [--scratch DIR]
#
# Needs root (mmdebstrap --mode=root), mmdebstrap, lintian, and network to
# the Debian mirrors this machine's apt sources name; diffoscope when two
# builds differ. The packages and logs stay in the scratch folder
# (build/debian-root by default); the root itself is removed.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
suite=bookworm

keep=no
scratch="$top/build/debian-root"
while [ $# -gt 0 ]; do
	case $1 in
	--keep) keep=yes ;;
	--scratch) scratch=${2:?--scratch needs a folder}; shift ;;
	*) echo "usage: $0 [--keep] [--scratch DIR]" >&2; exit 2 ;;
	esac
	shift
done
case $scratch in /*) ;; *) scratch="$top/$scratch" ;; esac
root="$scratch/root"

. .ci/roots.sh
started=$(now)
require_root_tools built mmdebstrap lintian

remove_root || die "cannot clear $root"
rm -rf "$scratch/inside" "$scratch/first" "$scratch/second" "$scratch/logs"
mkdir -p "$scratch/inside" "$scratch/first" "$scratch/second" "$scratch/logs"
sh .ci/apt-sources.sh "$suite" >"$scratch/inside/debian.sources"
grep -q '^Types: deb' "$scratch/inside/debian.sources" || die "this machine's apt sources name no $suite entry"
git archive --format=tar --prefix=qv/ HEAD >"$scratch/inside/qv.tar"
version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)

# ---- Inside the root: what a packager does, step by step ----
# Run by mmdebstrap's customize hook with the root's path; each step's
# output goes to a log of its own, and the first failing step ends the run.
cat >"$scratch/inside/steps.sh" <<'STEPS'
set -eu
root=$1
scratch=$QV_DEBIAN_SCRATCH
as_builder() {
	chroot --userspec=1000:1000 "$root" env -i HOME=/home/builder USER=builder LOGNAME=builder \
		PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}
as_root() { chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
	DEBIAN_FRONTEND=noninteractive "$@"; }
step() {
	name=$1
	shift
	t=$(date +%s)
	printf -- '-- %s\n' "$name"
	if ! "$@" >"$scratch/logs/$name.log" 2>&1; then
		echo "FAIL: $name; the end of its log ($scratch/logs/$name.log):"
		tail -n 60 "$scratch/logs/$name.log" | sed 's/^/  | /'
		exit 1
	fi
	printf '%s\t%s\n' "$(( $(date +%s) - t ))" "$name" >>"$scratch/times"
}

echo "builder:x:1000:1000::/home/builder:/bin/sh" >>"$root/etc/passwd"
echo "builder:x:1000:" >>"$root/etc/group"
mkdir -p "$root/home/builder/first" "$root/home/builder/second/elsewhere"
cp "$scratch/inside/qv.tar" "$root/tmp/qv.tar"
chmod a+r "$root/tmp/qv.tar"
chown -R 1000:1000 "$root/home/builder"

as_builder tar -xf /tmp/qv.tar -C /home/builder/first
step build-dependencies as_root sh -c 'cd /home/builder/first/qv && apt-get build-dep -y -q ./'
step first-build as_builder sh -c 'cd /home/builder/first/qv &&
	DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc'
# The second build differs in folder, umask, time zone and test suite:
# none of them may change a byte of a binary package. (Its folder has no
# space: dpkg-buildflags leaves its path mapping out of the flags when the
# path would need quoting.)
step second-build as_builder sh -c 'umask 0002 && export TZ=Pacific/Kiritimati &&
	cd /home/builder/second/elsewhere && tar -xf /tmp/qv.tar &&
	mv qv qv-1.0 && cd qv-1.0 &&
	DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc -b -Pnocheck'
cp "$root"/home/builder/first/*.deb "$root"/home/builder/first/*.changes \
	"$root"/home/builder/first/*.dsc "$root"/home/builder/first/*.tar.* \
	"$root"/home/builder/first/*.buildinfo "$scratch/first/"
cp "$root"/home/builder/second/elsewhere/*.deb "$scratch/second/"

cp "$scratch"/first/*.deb "$root/tmp/"
step install as_root sh -c 'apt-get install -y -q /tmp/libqv1_*.deb /tmp/libqv-dev_*.deb \
	/tmp/libqv-checked_*.deb /tmp/libqv1-dbgsym_*.deb /tmp/libqv-checked-dbgsym_*.deb'
as_root ldconfig -p >"$scratch/logs/ldconfig.log"
step autopkgtest as_root sh -c 'apt-get install -y -q autopkgtest >/dev/null &&
	autopkgtest --no-built-binaries /home/builder/first/qv -- null'
STEPS

echo "making the $suite root in ${root#"$top/"} and building there ..."
export QV_DEBIAN_SCRATCH="$scratch"
: >"$scratch/times"
t=$(now)
# shellcheck disable=SC2016 # the hook expands $1 itself
mmdebstrap --variant=minbase --mode=root --format=directory --quiet \
	--customize-hook='sh "$QV_DEBIAN_SCRATCH/inside/steps.sh" "$1"' \
	"$suite" "$root" "$scratch/inside/debian.sources" ||
	die "mmdebstrap failed (above): the root was not made, or a step inside it failed"
printf '%s\t%s\n' "$(( $(now) - t ))" "root, builds, install and autopkgtest" >>"$scratch/times"

status=0
# ---- Installed: the loader finds the library ----
grep -Eq '^[[:space:]]*libqv\.so\.1 .*=> (/usr)?/lib/' "$scratch/logs/ldconfig.log" ||
	{ echo "FAIL: ldconfig -p lists no libqv.so.1 after the install"; status=1; }
echo "ldconfig -p: $(grep 'libqv\.so\.1 ' "$scratch/logs/ldconfig.log" | sed 's/^[[:space:]]*//')"
sed -n '/@@@@ summary$/,$p' "$scratch/logs/autopkgtest.log" | sed '1d; s/^/autopkgtest: /'

# ---- lintian, pedantic, on the source and every binary package ----
changes="$scratch/first/qv_${version}_$arch.changes"
[ -f "$changes" ] || die "no $changes"
root_note='running with root privileges is not recommended!'
tags=$(lintian --pedantic --display-info "$changes" 2>&1 | grep -vxF "$root_note" |
	grep -E '^[EWIPX]: ' || true)
if printf '%s\n' "$tags" | grep -qE '^[EW]: '; then
	echo "FAIL: lintian --pedantic:"
	printf '%s\n' "$tags" | grep -E '^[EW]: '
	status=1
fi
# Every tag left is one the install guide names and explains.
printf '%s\n' "$tags" | grep -E '^[IPX]: ' | while IFS= read -r line; do
	tag=$(printf '%s\n' "$line" | sed 's/^[A-Z]: [^:]*: \([^ ]*\).*/\1/')
	if grep -qF "\`$tag\`" docs/INSTALL.md 2>/dev/null || grep -qF "\`$tag\`" README.md; then
		echo "lintian: $line (explained)"
	else
		echo "FAIL: lintian: $line: not explained in docs/INSTALL.md"
		echo unexplained >>"$scratch/unexplained"
	fi
done
[ ! -f "$scratch/unexplained" ] || { status=1; rm -f "$scratch/unexplained"; }
[ -n "$tags" ] || echo "lintian --pedantic: nothing to say"

# ---- Reproducible: the two builds' binary packages, byte for byte ----
for deb in "$scratch"/first/*.deb; do
	name=${deb##*/}
	other="$scratch/second/$name"
	if [ ! -f "$other" ]; then
		echo "FAIL: the second build made no $name"
		status=1
	elif ! cmp -s "$deb" "$other"; then
		echo "FAIL: $name differs between the two builds:"
		if command -v diffoscope >/dev/null 2>&1; then
			diffoscope --text - "$deb" "$other" 2>&1 | head -n 80 | sed 's/^/  | /' || true
		fi
		status=1
	fi
done
[ $status -ne 0 ] || echo "reproducible: the two builds' $(ls "$scratch"/first/*.deb | wc -l) .deb files are byte-identical"

t=$(now)
if [ "$keep" = yes ]; then
	echo "kept the root: ${root#"$top/"}"
else
	remove_root || status=1
fi
printf '%s\t%s\n' "$(( $(now) - started ))" "all" >>"$scratch/times"
echo "stage times (seconds):"
awk -F'\t' '{ printf "  %6d  %s\n", $1, $2 }' "$scratch/times"
[ $status -eq 0 ] && echo "the Debian packages build, install, test and reproduce on a fresh $suite root"
exit $status
