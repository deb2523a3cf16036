#!/bin/sh
# SPDX-License-Identifier: MIT
# The instruction-count gate: runs qv_instruction_counts under callgrind
# (counts repeat exactly, however busy the machine) and fails when a figure
# passes its bound. Ratios compare the library with the same work inline;
# per-call figures subtract the same loop without the call.
#   usage: instruction_gate.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

LD_LIBRARY_PATH="$build" valgrind --tool=callgrind --callgrind-out-file="$work/out" \
	"$build/bench/qv_instruction_counts" >"$work/stdout" 2>"$work/stderr" ||
	{ cat "$work/stderr" >&2; exit 1; }
calls=$(awk '$1 == "calls" {print $2}' "$work/stdout")
extra=$(awk '$1 == "extra_elements" {print $2}' "$work/stdout")

for dump in "$work"/out.*; do
	name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$dump")
	total=$(sed -n 's/^summary: //p; s/^totals: //p' "$dump" | head -n 1)
	echo "$name $total"
done >"$work/counts"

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
