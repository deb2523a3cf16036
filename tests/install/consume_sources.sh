#!/bin/sh
# Builds the consumer with libqv's sources taken in through FetchContent
# (add_subdirectory underneath): the same qv::qv target, no install.
#   usage: consume_sources.sh SOURCE_DIR WORK_DIR
set -eu
source=$1
work=$2
rm -rf "$work"
cmake -S "$source/tests/install/consumer" -B "$work" -G Ninja \
	-DQV_SOURCE_DIR="$source" >/dev/null
cmake --build "$work" >/dev/null
"$work/consumer"
