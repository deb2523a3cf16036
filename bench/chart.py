#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the paired run's nanoseconds per element as an SVG chart with
gnuplot: one panel per operation, N across (log scale), one line per
contender, solid in address order and dashed in a shuffled order.
    usage: chart.py OUT.svg DATA...
Each DATA is what one `qv_bench --paired --chart=DATA` run writes; the
chart shows the median over the runs."""
import statistics
import subprocess
import sys
from collections import defaultdict

TITLES = {
    "walk_tail": "walk to the tail",
    "walk_head": "walk to the head",
    "visit": "visit with a callback",
    "sum_loop": "C++ loop, no call",
    "append_tail": "append through the tail",
    "append_head": "append through the head",
    "relink": "drop + insert beside",
    "erase": "erase (malloc included)",
    "free": "free a whole list",
}
# One colour per contender in every panel.
COLOURS = {
    "qv": "#d62728", "qv_range_for": "#d62728", "qv_for_each": "#ff9896",
    "control": "#1f77b4", "control_scalar": "#aec7e8", "limit": "#7f7f7f", "limit_read_ahead": "#c7c7c7",
    "glist": "#2ca02c", "glist_data": "#98df8a", "insque": "#9467bd",
    "std_list": "#8c564b", "boost_intrusive": "#e377c2", "tailq": "#bcbd22",
    "qv_callee_in_library": "#ff7f0e", "limit_callee_in_library": "#17becf",
}

# The library against itself on a second list: it would lie on its line.
NOT_DRAWN = {"qv_again"}


def main():
    out, runs = sys.argv[1], sys.argv[2:]
    seen = defaultdict(lambda: defaultdict(list))
    for data in runs:
        for line in open(data):
            if line.startswith("#") or not line.strip():
                continue
            group, contender, n, layout, value = line.split()
            if contender in NOT_DRAWN:
                continue
            seen[(group, contender, layout)][int(n)].append(float(value))
    # (group, contender, layout) -> n -> ns per element
    ns = {key: {n: statistics.median(v) for n, v in points.items()}
          for key, points in seen.items()}
    groups = [g for g in TITLES if any(k[0] == g for k in ns)]
    cols = 3
    rows = (len(groups) + cols - 1) // cols
    script = [
        f"set terminal svg size {cols * 420},{rows * 330} dynamic "
        "font 'sans,10' background '#ffffff' noenhanced",
        f"set output '{out}'",
        f"set multiplot layout {rows},{cols} title "
        f"'libqv: ns per element against N, median of {len(runs)} paired "
        "runs (solid: address order, dashed: shuffled)'",
        "set logscale xy", "set xrange [10:1.6e6]", "set xtics ('16' 16, '1,000' 1000, '1,000,000' 1e6)",
        "set grid", "set key top left font ',8' samplen 2 spacing 0.9",
        "set ylabel 'ns per element'", "set format y '%g'",
    ]
    blocks = []
    for group in groups:
        curves = []
        for (g, contender, layout), points in sorted(ns.items()):
            if g != group:
                continue
            dash = 1 if layout == "ordered" else 2
            title = contender if layout == "ordered" else ""
            colour = COLOURS.get(contender, "#000000")
            curves.append(f"'-' using 1:2 with linespoints dt {dash} pt 7 ps 0.4 "
                          f"lw 1.5 lc rgb '{colour}' title '{title}'")
            blocks.append("\n".join(f"{n} {v}" for n, v in sorted(points.items())) + "\ne")
        script.append(f"set title '{TITLES[group]}'")
        script.append("plot " + ", \\\n  ".join(curves))
        script.extend(blocks)
        blocks = []
    script.append("unset multiplot")
    subprocess.run(["gnuplot"], input="\n".join(script) + "\n", text=True, check=True)


if __name__ == "__main__":
    main()
