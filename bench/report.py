#!/usr/bin/env python3
"""Turns a benchmark run into bench/results.md: nanoseconds per element for
every contender side by side, with the ratio to the limit, then the paired
ratios and the instruction counts."""
import argparse
import datetime
import json
from collections import defaultdict

ORDER = ["limit", "limit_read_ahead", "qv", "qv_left", "qv_for_each", "qv_range_for",
         "glist", "tailq", "insque", "boost_intrusive", "std_list"]
TITLES = {
    "walk_tail": "Walk from the head to the tail (each walk starts from the last one's result)",
    "walk_head": "Walk from the tail to the head (each walk starts from the last one's result)",
    "visit": "Visit every element with a non-inlined callback",
    "sum_loop": "C++ loop summing a field (no call)",
    "append_tail": "Build a list of N, appending through the tail",
    "append_head": "Build a list of N, appending through the head (quadratic)",
    "relink": "Take an interior element out and link it back (per element)",
    "erase": "Erase a malloc'ed interior element (per element, malloc included)",
    "free": "Release a whole list of malloc'ed elements",
}


def main():
    args = argparse.ArgumentParser()
    args.add_argument("--timings", required=True)
    args.add_argument("--paired", required=True)
    args.add_argument("--instructions", required=True)
    args.add_argument("--compiler", required=True)
    args.add_argument("--cores", required=True)
    a = args.parse_args()

    runs = json.load(open(a.timings))["benchmarks"]
    ns = defaultdict(dict)  # (group, n, layout) -> contender -> ns/element
    for run in runs:
        group, contender, n, layout = run["name"].split("/")[:4]
        ns[(group, int(n), layout)][contender] = 1e9 / run["items_per_second"]

    out = []
    out.append("# libqv performance report\n")
    out.append(f"Run on {datetime.date.today().isoformat()}, {a.compiler}, "
               f"{a.cores} cores. Reproduce with `bench/run.sh`.\n")
    out.append("## Instruction counts (callgrind, exact)\n")
    out.append(open(a.instructions).read().strip() + "\n")
    out.append("## Paired ratios (median of rotating ~1 ms bursts)\n")
    out.append(open(a.paired).read().strip() + "\n")
    out.append("## Nanoseconds per element (ratio to the limit in brackets)\n")
    for group, title in TITLES.items():
        keys = sorted(k for k in ns if k[0] == group)
        if not keys:
            continue
        contenders = [c for c in ORDER if any(c in ns[k] for k in keys)]
        out.append(f"### {title}\n")
        out.append("| N | layout | " + " | ".join(contenders) + " |")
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
