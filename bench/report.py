#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turns a benchmark run into bench/results.md: the summary that the
README shows, the targets the library is held to, the chart, the
instruction counts, the paired ratios of every run side by side, and
nanoseconds per element for every contender.

    report.py --timings T.json --paired P1.md [P2.md ...] ...
    report.py --summary-of results.md    prints the summary block only

The README's performance table is the summary block of results.md, copied
by bench/run.sh; bench/readme_figures.sh fails when the two differ."""
import argparse
import datetime
import json
import re
from collections import defaultdict

ORDER = ["limit", "limit_read_ahead", "limit_callee_in_library", "control", "control_scalar", "qv",
         "qv_again", "qv_callee_in_library", "qv_left", "qv_for_each",
         "qv_range_for", "glist", "glist_data", "tailq", "insque", "boost_intrusive",
         "std_list"]
# Contender labels in the tables of nanoseconds.
LABELS = {"std_list": "std_list (allocates)"}
TITLES = {
    "walk_tail": "Walk from the head to the tail (each walk starts from the last one's result)",
    "walk_head": "Walk from the tail to the head (each walk starts from the last one's result)",
    "visit": "Visit every element with a non-inlined callback (each visit starts from the last one's sum)",
    "sum_loop": "C++ loop summing a field (no call)",
    "append_tail": "Build a list of N, appending through the tail (std_list: push_back, which allocates)",
    "append_head": "Build a list of N, appending through the head (quadratic)",
    "relink": "Take an interior element out and link it back (per element)",
    "erase": "Erase a malloc'ed interior element (per element, malloc included)",
    "free": "Release a whole list of malloc'ed elements",
}
SIZES = [16, 1000, 1000000]
LAYOUTS = ["ordered", "shuffled"]

# The README's table: (row label, operation, contender, reference).
SUMMARY = [
    ("`QV_get_last` / inline loop", "walk_tail", "qv", "limit"),
    ("`QV_get_first` / inline loop", "walk_head", "qv", "limit"),
    ("`QV_iterate` / `g_list_foreach`, payload in `data`", "visit", "qv", "glist_data"),
    ("`QV_iterate` / `g_list_foreach`, payload through `data`", "visit", "qv", "glist"),
    ("`QV_iterate` / control loop", "visit", "qv", "control"),
    ("`QV_iterate` / `QV_iterate` on a second list (the harness's noise)", "visit", "qv_again", "qv"),
    ("`QV_iterate` / inline loop, same callback", "visit", "qv", "limit"),
    ("`g_list_foreach` / inline loop, payload in `data`", "visit", "glist_data", "limit"),
    ("`qv::for_each` / `QV_iterate` with a C function", "visit", "qv_for_each", "qv"),
    ("`QV_iterate`, callback in a shared object / inline loop, callback in the program", "visit", "qv_callee_in_library", "limit"),
    ("inline loop, callback in a shared object / inline loop, callback in the program", "visit", "limit_callee_in_library", "limit"),
    ("`QV_append` through the tail / inline link", "append_tail", "qv", "limit"),
    ("`QV_append` through the tail / `insque`", "append_tail", "qv", "insque"),
    ("`QV_append` through the tail / `std::list::push_back` (times its allocation)",
     "append_tail", "qv", "std_list"),
    ("`QV_drop` + `QV_insert_right` / inline unlink + link", "relink", "qv", "limit"),
    ("`QV_drop` + `QV_insert_right` / `remque` + `insque`", "relink", "qv", "insque"),
    ("`QV_drop` + `QV_insert_right` / control", "relink", "qv", "control"),
    ("`QV_drop` + `QV_insert_right` / control with its link stores kept apart",
     "relink", "qv", "control_scalar"),
    ("`QV_free` / inline loop with `free`", "free", "qv", "limit"),
    ("append N through the head / inline", "append_head", "qv", "limit"),
    ("range-for over `qv::elements` / hand-written loop reading the successor first",
     "sum_loop", "qv_range_for", "limit_read_ahead"),
    ("range-for over `qv::elements` / `std::list` loop", "sum_loop", "qv_range_for", "std_list"),
    ("range-for over `qv::elements` / `boost::intrusive::list` loop", "sum_loop",
     "qv_range_for", "boost_intrusive"),
]

# What the library is held to: (operation, contender, reference, N, bound).
# A bound of None marks the harness's noise, shown beside them: the same
# contender against itself on a second list.
TARGETS = [("visit", "qv", ref, n, 1.03 if n == 16 else 1.01)
           for ref in ("glist_data", "glist", "control") for n in SIZES] + \
          [("visit", "qv_again", "qv", n, None) for n in SIZES] + \
          [("relink", "qv", "insque", n, 1.03) for n in SIZES]

BEGIN = "<!-- bench/run.sh: summary begin -->"
END = "<!-- bench/run.sh: summary end -->"


def read_paired(path):
    """(operation, N, layout, contender, reference) -> (median, p25, p75)."""
    rows = {}
    for line in open(path):
        m = re.match(r"\| (\w+) \| (\d+) \| (\w+) \| (\w+) / (\w+) \| ([\d.]+) \| ([\d.]+)-([\d.]+) \|",
                     line)
        if m:
            op, n, layout, a, b = m.group(1), int(m.group(2)), m.group(3), m.group(4), m.group(5)
            rows[(op, n, layout, a, b)] = tuple(float(m.group(i)) for i in (6, 7, 8))
    return rows


def cell(runs, key):
    values = [r[key][0] for r in runs if key in r]
    if not values:
        return "-"
    lo, hi = min(values), max(values)
    return f"{lo:.2f}" if f"{lo:.2f}" == f"{hi:.2f}" else f"{lo:.2f}-{hi:.2f}"


def summary(runs, instructions):
    out = [BEGIN,
           "| operation (time ratio, lowest-highest median of the runs) | layout | "
           "N = 16 | N = 1,000 | N = 1,000,000 |",
           "|---|---|---|---|---|"]
    for label, op, a, b in SUMMARY:
        for layout in LAYOUTS:
            cells = [cell(runs, (op, n, layout, a, b)) for n in SIZES]
            if all(c == "-" for c in cells):
                continue
            out.append(f"| {label} | {layout} | " + " | ".join(cells) + " |")
    out.append("")
    out.append("Instruction counts of the same run (callgrind, exact; `.ci/run` checks the bounds "
               "on every change with `bench/instruction_gate.sh`):")
    out.append("")
    out.append(instructions)
    out.append(END)
    return "\n".join(out)


def main():
    args = argparse.ArgumentParser()
    args.add_argument("--summary-of")
    args.add_argument("--timings")
    args.add_argument("--paired", nargs="+")
    args.add_argument("--instructions")
    args.add_argument("--chart")
    args.add_argument("--compiler")
    args.add_argument("--cores")
    args.add_argument("--pinned", help="the core each paired run was pinned to")
    a = args.parse_args()

    if a.summary_of:
        text = open(a.summary_of).read()
        print(text[text.index(BEGIN):text.index(END) + len(END)])
        return

    runs = [read_paired(p) for p in a.paired]
    ns = defaultdict(dict)  # (group, n, layout) -> contender -> ns/element
    for run in json.load(open(a.timings))["benchmarks"]:
        group, contender, n, layout = run["name"].split("/")[:4]
        ns[(group, int(n), layout)][contender] = 1e9 / run["items_per_second"]

    out = ["<!-- SPDX-License-Identifier: MIT -->", "# libqv performance report\n"]
    out.append(f"Run on {datetime.date.today().isoformat()}, {a.compiler}, {a.cores} cores; "
               f"{len(runs)} paired runs, pinned to cores {a.pinned}. "
               "Reproduce with `bench/run.sh`.\n")
    out.append("## Summary\n")
    out.append("Median ratios of paired ~1 ms bursts; each cell gives the lowest and the "
               "highest median over the runs. \"control\" is the obvious C code built at "
               "plain -O2 into a shared object of its own (`bench/control.c`), where the "
               "compiler packs the insertee's two links into one 16-byte store; "
               "\"control_scalar\" is the same code built with the stores kept apart, as "
               "the library's are (`bench/control_scalar.c`); \"inline\" "
               "is the same work written in the caller.\n")
    instructions = open(a.instructions).read().strip()
    out.append(summary(runs, instructions) + "\n")
    out.append("## Targets\n")
    out.append("Each paired run's median ratio, in both layouts, against its bound. The rows "
               "marked noise hold the library against itself on a second list: how far a "
               "median moves when nothing differs.\n")
    out.append("| contender / reference | N | bound | " +
               " | ".join(f"run {i + 1} (ordered, shuffled)" for i in range(len(runs))) +
               " | |")
    out.append("|---|---|---|" + "---|" * len(runs) + "---|")
    for op, x, ref, n, bound in TARGETS:
        cells, ok = [], True
        for r in runs:
            pair = []
            for layout in LAYOUTS:
                key = (op, n, layout, x, ref)
                if key in r:
                    pair.append(f"{r[key][0]:.3f}")
                    ok = ok and (bound is None or r[key][0] <= bound)
                else:
                    pair.append("-")
            cells.append(", ".join(pair))
        verdict = "noise" if bound is None else "met" if ok else "MISSED"
        limit = "-" if bound is None else f"<= {bound}"
        out.append(f"| {op}: {x} / {ref} | {n:,} | {limit} | " + " | ".join(cells) +
                   f" | {verdict} |")
    out.append("")
    if a.chart:
        out.append("## Chart\n")
        out.append(f"![ns per element against N, one panel per operation]({a.chart})\n")
    out.append("## Paired ratios of every run (median, p25-p75 of the per-round ratios)\n")
    keys = []
    for r in runs:
        keys.extend(k for k in r if k not in keys)
    out.append("| operation | N | layout | contender / reference | " +
               " | ".join(f"run {i + 1}" for i in range(len(runs))) + " |")
    out.append("|---|---|---|---|" + "---|" * len(runs))
    for key in keys:
        op, n, layout, x, ref = key
        cells = [f"{r[key][0]:.3f} ({r[key][1]:.2f}-{r[key][2]:.2f})" if key in r else "-"
                 for r in runs]
        out.append(f"| {op} | {n:,} | {layout} | {x} / {ref} | " + " | ".join(cells) + " |")
    out.append("")
    out.append("## Nanoseconds per element (Google Benchmark; ratio to the limit in brackets)\n")
    for group, title in TITLES.items():
        keys = sorted(k for k in ns if k[0] == group)
        if not keys:
            continue
        contenders = [c for c in ORDER if any(c in ns[k] for k in keys)]
        out.append(f"### {title}\n")
        out.append("| N | layout | " + " | ".join(LABELS.get(c, c) for c in contenders) + " |")
        out.append("|---|---|" + "---|" * len(contenders))
        for key in keys:
            row = ns[key]
            limit = row.get("limit")
            cells = []
            for c in contenders:
                if c not in row:
                    cells.append("-")
                elif limit and c != "limit":
                    cells.append(f"{row[c]:.2f} ({row[c] / limit:.2f})")
                else:
                    cells.append(f"{row[c]:.2f}")
            out.append(f"| {key[1]:,} | {key[2]} | " + " | ".join(cells) + " |")
        out.append("")
    print("\n".join(out))


if __name__ == "__main__":
    main()
