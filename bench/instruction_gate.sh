#!/bin/sh
# SPDX-License-Identifier: MIT
# The instruction-count gate: runs qv_instruction_counts under callgrind
# (counts repeat exactly, however busy the machine) and fails when a figure
# passes its bound. Ratios compare the library with the same work inline;
# per-call figures subtract the same loop without the call. When the build
# has the checked flavour, the same program runs on it too, and each of its
# figures over the default's is held to the bound that docs/CHECKED.md
# states for it, so that the page says what CI measured.
#   usage: instruction_gate.sh BUILD_DIR
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# count LIBRARY_DIR NAME: the counts of one flavour, "name total" a line.
count() {
	LD_LIBRARY_PATH="$1:$build" valgrind --tool=callgrind \
		--callgrind-out-file="$work/$2.out" \
		"$build/bench/qv_instruction_counts" >"$work/stdout" 2>"$work/stderr" ||
		{ cat "$work/stderr" >&2; exit 1; }
	for dump in "$work/$2".out.*; do
		name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$dump")
		total=$(sed -n 's/^summary: //p; s/^totals: //p' "$dump" | head -n 1)
		echo "$name $total"
	done >"$work/$2"
}
count "$build" counts
calls=$(awk '$1 == "calls" {print $2}' "$work/stdout")
extra=$(awk '$1 == "extra_elements" {print $2}' "$work/stdout")
short_moves=$(awk '$1 == "short_moves" {print $2}' "$work/stdout")
long_moves=$(awk '$1 == "long_moves" {print $2}' "$work/stdout")

awk -v calls="$calls" -v extra="$extra" '
	{ ir[$1] = $2 }
	function ratio(what, a, b, bound) { row(what, ir[a] / ir[b], "x", bound) }
	function per_call(what, a, base, bound) { row(what, (ir[a] - ir[base]) / calls, "", bound) }
	function per_element(what, long, short) { return (ir[long] - ir[short]) / extra }
	function row(what, value, unit, bound) {
		ok = bound == "" || value <= bound + 1e-9
		printf "| %-46s | %8.3f%-1s | %-7s | %-4s |\n", what, value, unit,
			bound == "" ? "-" : sprintf("<= %.4g", bound), bound == "" ? "info" : ok ? "ok" : "FAIL"
		if (!ok) failed = 1
	}
	END {
		print "| figure (instructions, callgrind)               |    value  | bound   |      |"
		print "|------------------------------------------------|-----------|---------|------|"
		ratio("QV_get_last / inline loop", "walk_last.qv", "walk_last.inline", 1.02)
		ratio("QV_get_first / inline loop", "walk_first.qv", "walk_first.inline", 1.02)
		ratio("QV_iterate / inline loop, same fn pointer", "iterate.qv", "iterate.inline", 1.05)
		# The control is the obvious loop built plainly in its own object.
		control = per_element("", "iterate.control", "iterate.control_half")
		row("control loop, per element visited", control, "", "")
		row("QV_iterate, per element visited", per_element("", "iterate.qv", "iterate.qv_half"), "", control)
		per_call("QV_append through the tail, per call", "append_tail.qv", "append_tail.baseline", 17)
		per_call("inline link at the tail, per call", "append_tail.inline", "append_tail.baseline", "")
		per_call("QV_drop + QV_insert_right, per pair", "relink.qv", "relink.baseline", 33)
		per_call("inline unlink + relink, per pair", "relink.inline", "relink.baseline", "")
		per_call("QV_insert_right, per call", "insert_right.qv", "append_tail.baseline", "")
		per_call("QV_drop, per call", "drop.qv", "append_tail.baseline", "")
		ratio("QV_free / inline loop with free", "free.qv", "free.inline", 1.05)
		ratio("QV_append through the head / inline", "append_head.qv", "append_head.inline", 1.05)
		ratio("qv::for_each / QV_iterate with a C function", "for_each.view", "iterate.qv", 1.05)
		ratio("range-for over qv::elements / read-ahead loop", "range_for.view", "range_for.inline_read_ahead", 1.02)
		ratio("range-for over qv::elements / plain loop", "range_for.view", "range_for.inline", "")
		# The loop macros of QV_algorithms.h: per element, as the loop by hand.
		split("foreach safe reverse reverse_safe", loops, " ")
		split("QV_FOREACH QV_FOREACH_SAFE QV_FOREACH_REVERSE QV_FOREACH_REVERSE_SAFE", macros, " ")
		for (i = 1; i <= 4; i++) {
			hand = per_element("", "loops." loops[i] ".hand", "loops." loops[i] ".hand_half")
			macro = per_element("", "loops." loops[i] ".macro", "loops." loops[i] ".macro_half")
			row(sprintf("loop by hand (%s), per element", loops[i]), hand, "", "")
			row(sprintf("%s, per element", macros[i]), macro, "", hand)
		}
		exit failed
	}' "$work/counts"

[ -e "$build/checked/libqv.so.1" ] || exit 0
count "$build/checked" checked
echo
awk -v calls="$calls" -v extra="$extra" -v short="$short_moves" -v long="$long_moves" '
	FILENAME ~ /CHECKED.md$/ {
		if (/<!-- checked instructions begin -->/) inside = 1
		else if (/<!-- checked instructions end -->/) inside = 0
		else if (inside && /^\| / && !/^\|---/ && !/\| bound \|$/) {
			split($0, cell, "|")
			what = cell[2]; gsub(/^ +| +$/, "", what)
			bound_text = cell[3]; gsub(/[^0-9.]/, "", bound_text)
			bound[what] = bound_text + 0
			order[++rows] = what
		}
		next
	}
	FILENAME ~ /checked$/ { c[$1] = $2; next }
	{ d[$1] = $2 }
	function per_call(ir, a, base) { return (ir[a] - ir[base]) / calls }
	function per_element(ir, long_run, short_run) { return (ir[long_run] - ir[short_run]) / extra }
	function max(a, b) { return a > b ? a : b }
	END {
		value["a walk to an end, per element"] = \
			max(c["walk_last.qv"] / d["walk_last.qv"], c["walk_first.qv"] / d["walk_first.qv"])
		value["QV_iterate, per element visited"] = \
			per_element(c, "iterate.qv", "iterate.qv_half") / per_element(d, "iterate.qv", "iterate.qv_half")
		value["QV_iterate moving each element three ahead, per element"] = \
			c["move_ahead.long"] / d["move_ahead.long"]
		value["the same, per element, at 10,000 elements over 1,000"] = \
			(c["move_ahead.long"] / long) / (c["move_ahead.short"] / short)
		value["QV_free, per element released, free() included"] = c["free.qv"] / d["free.qv"]
		value["QV_append through the tail, per call"] = \
			per_call(c, "append_tail.qv", "append_tail.baseline") / per_call(d, "append_tail.qv", "append_tail.baseline")
		value["QV_drop + QV_insert_right, per pair"] = \
			per_call(c, "relink.qv", "relink.baseline") / per_call(d, "relink.qv", "relink.baseline")
		value["QV_insert_right, per call"] = \
			per_call(c, "insert_right.qv", "append_tail.baseline") / per_call(d, "insert_right.qv", "append_tail.baseline")
		value["QV_drop, per call"] = \
			per_call(c, "drop.qv", "append_tail.baseline") / per_call(d, "drop.qv", "append_tail.baseline")
		print "| checked over default (instructions, callgrind)             |   value | bound   |      |"
		print "|------------------------------------------------------------|---------|---------|------|"
		for (i = 1; i <= rows; i++) {
			what = order[i]
			if (!(what in value)) {
				printf "docs/CHECKED.md bounds \"%s\", which the gate does not measure\n", what
				failed = 1
				continue
			}
			ok = value[what] <= bound[what] + 1e-9
			printf "| %-58s | %6.3fx | <= %-4.2f | %-4s |\n", what, value[what], bound[what], ok ? "ok" : "FAIL"
			if (!ok) failed = 1
			held[what] = 1
		}
		for (what in value) if (!(what in held) && !(what in bound)) {
			printf "the gate measures \"%s\", which docs/CHECKED.md gives no bound\n", what
			failed = 1
		}
		exit failed
	}' "$top/docs/CHECKED.md" "$work/counts" "$work/checked"
