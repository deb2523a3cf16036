#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The one report script of the benchmarks. Labels, goals, titles and
colours come from bench/table.md, the figures from a run.

    report.py collect WORK     reads the run's files in WORK (bench/run.sh
                               writes them), writes bench/results.json, then
                               renders as below
    report.py render           renders bench/results.md, the charts
                               bench/chart-*.svg and the generated blocks of
                               bench/README.md from bench/results.json
    report.py check README.md  fails unless the rendered files are those of
                               bench/results.json and bench/counts.json and
                               every figure of the README's performance
                               summary holds in them
    report.py count BUILD      counts the sorts' comparisons with BUILD's
                               bench/qv_sort_counts into bench/counts.json,
                               then renders
    report.py recount BUILD    fails unless BUILD's bench/qv_sort_counts
                               counts at a few lengths what bench/counts.json
                               holds
"""
import html
import json
import math
import os
import re
import statistics
import subprocess
import sys
from collections import defaultdict

HERE = os.path.dirname(os.path.abspath(__file__))
RESULTS = os.path.join(HERE, "results.json")
COUNTS = os.path.join(HERE, "counts.json")
REPEATED_VALUES = 16  # sort_counts.cpp's repeated keys: each of 16 values N/16 times
BENCHES = {"qv": "the library and its peers", "sort": "the sorts", "checked": "the checked flavour"}


def read_table():
    """table.md's sections: heading -> list of dicts by column name."""
    sections, heading, columns = defaultdict(list), None, None
    for line in open(os.path.join(HERE, "table.md")):
        if line.startswith("## "):
            heading, columns = line[3:].strip(), None
        elif line.startswith("| ") and not line.startswith("|---"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if columns is None:
                columns = cells
            else:
                sections[heading].append(dict(zip(columns, cells)))
    return sections


T = read_table()
OPS = {r["operation"]: r for r in T["Operations"]}
WHO = {(r["operation"], r["contender"]): r for r in T["Contenders"]}


def label(op, who, plain=False):
    text = "best peer" if who == "best" else WHO.get((op, who), {}).get("label", who)
    return text.replace("`", "") if plain else text


def bound(goal, n):
    """The bound of a goal such as '16:1.03 *:1.01' at size n, or None."""
    for word in goal.split():
        at, _, value = word.rpartition(":")
        if at in ("", "*") or at == str(n):
            return float(value) if value != "-" else None
    return None


# ---- collect: the run's files into results.json ----

def read_data(path):
    run = {"ratio": [], "ns": [], "best": [], "count": []}
    for line in open(path):
        if line.startswith("#") or not line.strip():
            continue
        kind, *rest = line.rstrip("\n").split("\t")
        run[kind].append([int(x) if x.isdigit() else float(x) if re.fullmatch(r"[\d.]+", x) else x
                          for x in rest])
    return run


def collect(work):
    meta = dict(line.rstrip("\n").split("=", 1) for line in open(os.path.join(work, "meta")))
    results = {"date": meta["date"], "machine": meta["machine"], "pinned": meta["pinned"], "runs": {}}
    for bench in BENCHES:
        paths = sorted(p for p in os.listdir(work) if re.fullmatch(bench + r"\.\d+\.dat", p))
        results["runs"][bench] = [read_data(os.path.join(work, p)) for p in paths]
    timings = os.path.join(work, "timings.json")
    results["timings"] = [r["name"].split("/")[:4] + [round(1e9 / r["items_per_second"], 3)]
                          for r in json.load(open(timings))["benchmarks"]] if os.path.exists(timings) else []
    results["instructions"] = open(os.path.join(work, "instructions.md")).read().strip()
    counts = os.path.join(work, "counts.tsv")
    if os.path.exists(counts):
        write_counts(open(counts).read())
    # One record a line, for diffs.
    open(RESULTS, "w").write(json.dumps(results).replace("], [", "],\n[") + "\n")
    # The performance summary gives the date of the run it holds to.
    for path in (os.path.join(HERE, "..", "README.md"), os.path.join(HERE, "readme-summary.md")):
        if os.path.exists(path):
            text = open(path).read()
            m = re.search(r"<!-- performance summary begin -->.*?<!-- performance summary end -->", text, re.S)
            if m:
                section = re.sub(r"\d{4}-\d\d-\d\d|\bDATE\b", results["date"], m.group(0), count=1)
                open(path, "w").write(text[:m.start()] + section + text[m.end():])


# ---- the sorts' comparison counts: exact, kept apart from the timed runs ----

def read_counts(text):
    """qv_sort_counts' lines: [keys, n, contender, comparisons] each."""
    out = []
    for line in text.splitlines():
        kind, keys, n, who, count = line.split("\t")
        if kind == "count":
            out.append([keys, int(n), who, int(count)])
    return out


def write_counts(text):
    counts = {"counts": read_counts(text)}
    open(COUNTS, "w").write(json.dumps(counts).replace("], [", "],\n[") + "\n")


def sort_counts(build, lengths=None):
    program = os.path.join(build, "bench", "qv_sort_counts")
    args = [program] + ([f"--n={','.join(map(str, lengths))}"] if lengths else [])
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def least(n, keys):
    """log2 of the number of orders the keys can be in: the fewest
    comparisons that can tell them apart, on the average too."""
    ln = math.lgamma(n + 1)
    if keys == "repeated":
        ln -= sum(math.lgamma(n // REPEATED_VALUES + (j < n % REPEATED_VALUES) + 1)
                  for j in range(REPEATED_VALUES))
    return ln / math.log(2)


def recount(build):
    """Counts afresh at lengths where the merge trees change shape, up to
    65,537 (the whole count takes minutes), against the committed ones."""
    committed = {(k, n, w): c for k, n, w, c in json.load(open(COUNTS))["counts"]}
    lengths = [2, 3, 4, 5, 16, 17, 255, 256, 257, 1000, 1023, 1024, 1025, 65535, 65536, 65537]
    errors = []
    fresh = read_counts(sort_counts(build, lengths))
    for keys, n, who, count in fresh:
        if committed.get((keys, n, who)) != count:
            errors.append(f"{who}, {keys} keys, N = {n:,}: counts {count:,}, bench/counts.json holds "
                          f"{committed.get((keys, n, who))} (bench/report.py count {build})")
    if len(fresh) != len({(k, n) for k, n, _, _ in fresh}) * len({w for _, _, w, _ in fresh}) or not fresh:
        errors.append("qv_sort_counts counted too little")
    for e in errors:
        print(f"FAIL: {e}", file=sys.stderr)
    if not errors:
        print(f"bench/counts.json: {len(fresh)} counts at {len(lengths)} lengths recounted, all the same")
    return 1 if errors else 0


# ---- the figures, as read back from results.json ----

class Figures:
    def __init__(self, results):
        self.r = results
        # (op, a, b) -> (n, layout) -> [median of each run]
        self.ratio = defaultdict(lambda: defaultdict(list))
        self.best = defaultdict(list)  # (op, n, layout) -> [best peer of each run]
        self.configs = defaultdict(list)  # bench -> [(n, layout)] in run order
        for bench, runs in results["runs"].items():
            for run in runs:
                for op, n, layout, a, b, med, _, _ in run["ratio"]:
                    self.ratio[(op, a, b)][(n, layout)].append(med)
                    if (n, layout) not in self.configs[bench]:
                        self.configs[bench].append((n, layout))
                for op, n, layout, who in run["best"]:
                    self.best[(op, n, layout)].append(who)
        # The counts as ratios to log2(N!), by their keys in place of a layout.
        self.counts = results.get("counts", [])
        for keys, n, who, count in self.counts:
            self.ratio[("comparisons", who, "log2_factorial")][(n, keys)].append(
                count / least(n, "distinct"))
        for n in {n for keys, n, _, _ in self.counts if keys == "repeated"}:
            self.ratio[("comparisons", "least_repeated", "log2_factorial")][(n, "repeated")].append(
                least(n, "repeated") / least(n, "distinct"))
        ours = {(keys, n): count for keys, n, who, count in self.counts if who == "qv_cxx"}
        for keys, n, who, count in self.counts:
            if who == "qv_c" and (keys, n) in ours:
                self.ratio[("comparisons", "qv_c", "qv_cxx")][(n, keys)].append(count / ours[(keys, n)])

    def runs(self, bench):
        return self.r["runs"].get(bench, [])

    def sizes(self, bench):
        return sorted({n for n, _ in self.configs[bench]})

    def layouts(self, bench):
        return list(dict.fromkeys(layout for _, layout in self.configs[bench]))


def span(values, digits=2):
    if not values:
        return "-"
    lo, hi = f"{min(values):.{digits}f}", f"{max(values):.{digits}f}"
    return lo if lo == hi else f"{lo}-{hi}"


def n_words(n):
    return f"N = {n:,}"


def summary_table(f, bench):
    """The pairs marked for the summary: lowest-highest median of the runs."""
    sizes = f.sizes(bench)
    out = ["| time ratio (lowest-highest median of the runs) | layout | " +
           " | ".join(n_words(n) for n in sizes) + " |", "|---|---|" + "---|" * len(sizes)]
    for p in T["Pairs"]:
        op, a, b = p["operation"], p["contender"], p["reference"]
        if p["summary"] != "yes" or OPS[op]["bench"] != bench or (op, a, b) not in f.ratio:
            continue
        for layout in f.layouts(bench):
            cells = [span(f.ratio[(op, a, b)].get((n, layout), [])) for n in sizes]
            if any(c != "-" for c in cells):
                out.append(f"| {label(op, a)} / {label(op, b)} | {layout} | " + " | ".join(cells) + " |")
    return "\n".join(out)


def goals_table(f, bench):
    runs, layouts = len(f.runs(bench)), ", ".join(f.layouts(bench))
    out = ["| pair | N | bound | " + " | ".join(f"run {i + 1} ({layouts})" for i in range(runs)) +
           " | |", "|---|---|---|" + "---|" * runs + "---|"]
    noise = [{"operation": "visit", "contender": "qv_again", "reference": "qv", "goal": "-"}]
    for p in [p for p in T["Pairs"] if p["goal"] != "-"] + noise:
        op, a, b = p["operation"], p["contender"], p["reference"]
        if OPS[op]["bench"] != bench:
            continue
        for n in f.sizes(bench):
            limit = bound(p["goal"], n)
            cells, ok = [], True
            for i in range(runs):
                values = []
                for layout in f.layouts(bench):
                    v = f.ratio[(op, a, b)].get((n, layout), [])
                    values.append(f"{v[i]:.3f}" if i < len(v) else "-")
                    ok = ok and (limit is None or i >= len(v) or v[i] <= limit + 1e-9)
                cells.append(", ".join(values))
            verdict = "noise" if limit is None else "met" if ok else "MISSED"
            out.append(f"| {label(op, a)} / {label(op, b)} | {n:,} | " +
                       ("-" if limit is None else f"<= {limit:.2f}") + " | " + " | ".join(cells) +
                       f" | {verdict} |")
    return "\n".join(out)


def best_table(f, op):
    bench = OPS[op]["bench"]
    sizes = f.sizes(bench)
    out = [f"| {OPS[op]['title']}: time / best peer's | layout | " +
           " | ".join(n_words(n) for n in sizes) + " |", "|---|---|" + "---|" * len(sizes)]
    for (o, who), row in WHO.items():
        if o != op or row["role"] == "noise" or (op, who, "best") not in f.ratio:
            continue
        for layout in f.layouts(bench):
            cells = [span(f.ratio[(op, who, "best")].get((n, layout), [])) for n in sizes]
            out.append(f"| {label(op, who)} | {layout} | " + " | ".join(cells) + " |")
    for layout in f.layouts(bench):
        cells = [", ".join(sorted({label(op, w) for w in f.best.get((op, n, layout), [])})) or "-"
                 for n in sizes]
        out.append(f"| *the best peer* | {layout} | " + " | ".join(cells) + " |")
    return "\n".join(out)


def runs_table(f, bench):
    runs = f.runs(bench)
    out = ["| operation | N | layout | contender / reference | " +
           " | ".join(f"run {i + 1}" for i in range(len(runs))) + " |", "|---|---|---|---|" + "---|" * len(runs)]
    rows = {}
    for i, run in enumerate(runs):
        for op, n, layout, a, b, med, p25, p75 in run["ratio"]:
            if b != "best":
                rows.setdefault((op, n, layout, a, b), {})[i] = f"{med:.3f} ({p25:.2f}-{p75:.2f})"
    for (op, n, layout, a, b), cells in rows.items():
        out.append(f"| {op} | {n:,} | {layout} | {label(op, a)} / {label(op, b)} | " +
                   " | ".join(cells.get(i, "-") for i in range(len(runs))) + " |")
    return "\n".join(out)


def counts_table(f):
    out = ["| sort, N = 1,000,000 shuffled | comparisons | / log2(N!) |", "|---|---|---|"]
    least = None
    for runs in f.runs("sort")[:1]:
        for op, n, layout, who, count, least in runs["count"]:
            out.append(f"| {label(op, who)} | {count:,} | {count / least:.4f} |")
    if least is not None:
        out.append(f"| log2(N!) | {least:,.0f} | 1 |")
    return "\n".join(out)


COUNT_SIZES = [16, 17, 1000, 1024, 1025, 65536, 65537, 1000000]


def comparisons_table(f):
    """Comparisons per element at a few lengths, beside log2(N!)/N."""
    by = {(keys, n, who): count for keys, n, who, count in f.counts}
    who = [w for (op, w) in WHO if op == "comparisons" and any(k[2] == w for k in by)]
    out = ["| comparisons per element | keys | " + " | ".join(n_words(n) for n in COUNT_SIZES) + " |",
           "|---|---|" + "---|" * len(COUNT_SIZES)]
    for keys in dict.fromkeys(k for k, _, _, _ in f.counts):
        for w in who:
            cells = [f"{by[(keys, n, w)] / n:.3f}" if (keys, n, w) in by else "-" for n in COUNT_SIZES]
            out.append(f"| {label('comparisons', w)} | {keys} | " + " | ".join(cells) + " |")
        cells = [f"{least(n, 'distinct') / n:.3f}" for n in COUNT_SIZES]
        out.append(f"| *log2(N!) / N* | {keys} | " + " | ".join(cells) + " |")
        if keys == "repeated":
            cells = [f"{least(n, keys) / n:.3f}" for n in COUNT_SIZES]
            out.append(f"| *the least possible, {REPEATED_VALUES} values* | {keys} | " + " | ".join(cells) + " |")
    if not f.counts:
        return "No counts: `bench/report.py count BUILD` makes them."
    sizes = sorted({n for _, n, _, _ in f.counts})
    return "\n".join(out) + (f"\n\nCounted at {len(sizes)} lengths from {sizes[0]:,} to {sizes[-1]:,} "
                             f"(`bench/counts.json`).")


def timings_tables(f):
    by_op = defaultdict(lambda: defaultdict(dict))
    for op, who, n, layout, ns in f.r["timings"]:
        by_op[op][(int(n), layout)][who] = ns
    out = []
    for op, rows in by_op.items():
        contenders = list(dict.fromkeys(w for row in rows.values() for w in row))
        out += [f"### {OPS[op]['title']}", "",
                "| N | layout | " + " | ".join(label(op, w) for w in contenders) + " |",
                "|---|---|" + "---|" * len(contenders)]
        for (n, layout), row in rows.items():
            limit = row.get("limit")
            cells = ["-" if w not in row else f"{row[w]:.2f}" if not limit or w == "limit"
                     else f"{row[w]:.2f} ({row[w] / limit:.2f})" for w in contenders]
            out.append(f"| {n:,} | {layout} | " + " | ".join(cells) + " |")
        out.append("")
    return "\n".join(out)


def run_line(f):
    counts = ", ".join(f"{len(f.runs(b))} of {BENCHES[b]}" for b in BENCHES if f.runs(b))
    return (f"Run on {f.r['date']}, {f.r['machine']}; paired runs: {counts}; each pinned to the core "
            f"that was idlest when it started ({f.r['pinned']}).")


def blocks(f):
    """The generated blocks of bench/README.md, by name."""
    return {
        "run": run_line(f),
        "summary": summary_table(f, "qv"),
        "goals": goals_table(f, "qv"),
        "visit": best_table(f, "visit"),
        "relink": best_table(f, "relink"),
        "instructions": f.r["instructions"],
        "checked": summary_table(f, "checked"),
        "sort": "\n\n".join([summary_table(f, "sort"), goals_table(f, "sort"), best_table(f, "sort"),
                              counts_table(f)]),
        "comparisons": comparisons_table(f),
    }


def results_md(f):
    b = blocks(f)
    charts = "\n".join(f"![{c['title']}](chart-{c['chart']}.svg)" for c in T["Charts"])
    best = "\n\n".join(best_table(f, op) for op in OPS if OPS[op]["bench"] == "qv")
    return "\n".join([
        "<!-- SPDX-License-Identifier: MIT -->", "# libqv benchmark results", "",
        "Written by `bench/report.py` from `bench/results.json`; `bench/README.md` says how the "
        "figures are measured and what they show. Reproduce with `bench/run.sh`.", "",
        b["run"], "", "## Summary", "", b["summary"], "", "## Goals", "", b["goals"], "",
        "## Charts", "", charts, "",
        "## Each contender against the best peer", "", best, "",
        "## Instruction counts (callgrind)", "", b["instructions"], "",
        "## The checked flavour", "", b["checked"], "", "## Sorting", "", b["sort"], "",
        "## Comparisons of the sorts", "", b["comparisons"], "",
        "## Paired ratios of every run (median, p25-p75 of the per-round ratios)", "",
        runs_table(f, "qv"), "", runs_table(f, "checked"), "", runs_table(f, "sort"), "",
        "## Nanoseconds per element (Google Benchmark; ratio to the inline limit in brackets)", "",
        timings_tables(f)]).rstrip() + "\n"


# ---- charts, as SVG written directly ----

MARKERS = {
    "circle": lambda x, y: f'<circle cx="{x:.1f}" cy="{y:.1f}" r="4.5"/>',
    "ring": lambda x, y: f'<circle cx="{x:.1f}" cy="{y:.1f}" r="4.5" fill="#fff"/>',
    "square": lambda x, y: f'<rect x="{x - 4:.1f}" y="{y - 4:.1f}" width="8" height="8"/>',
    "triangle": lambda x, y: f'<path d="M{x:.1f},{y - 5.5:.1f} l5,9 h-10 z"/>',
    "diamond": lambda x, y: f'<path d="M{x:.1f},{y - 5.5:.1f} l5,5.5 l-5,5.5 l-5,-5.5 z"/>',
    "cross": lambda x, y: f'<path d="M{x - 4:.1f},{y - 4:.1f} l8,8 m0,-8 l-8,8" stroke-width="2.5"/>',
    "plus": lambda x, y: f'<path d="M{x - 5:.1f},{y:.1f} h10 m-5,-5 v10" stroke-width="2.5"/>',
    "star": lambda x, y: f'<path d="M{x:.1f},{y - 5.5:.1f} l1.6,3.6 l3.9,.4 l-2.9,2.6 l.9,3.9 '
                         f'l-3.5,-2 l-3.5,2 l.9,-3.9 l-2.9,-2.6 l3.9,-.4 z"/>',
}
DASHES = {"ours": "", "peer": "7 4", "other": "2 4"}


def ticks(lo, hi, log):
    if log:
        nice = [m * 10 ** e for e in range(-2, 3) for m in (1, 2, 5)] + [0.25, 0.75, 1.5, 3, 4]
        inside = sorted(t for t in nice if lo <= t <= hi)
        return [t for t in inside if len(inside) < 9 or t in (1, 2, 5) or math.log10(t) % 1 == 0 or
                t in (0.1, 0.2, 0.5, 10, 20, 50)]
    step = next(s for s in (0.02, 0.05, 0.1, 0.2, 0.25, 0.5, 1, 2, 5) if (hi - lo) / s <= 8)
    return [round(k * step, 4) for k in range(math.ceil(lo / step), math.floor(hi / step) + 1)]


def chart_svg(f, chart):
    ops = [op for op, r in OPS.items() if r["chart"] == chart["chart"]]
    bench = OPS[ops[0]]["bench"]
    series = [(op, who, row) for (op, who), row in WHO.items() if op in ops and row["marker"] != "-"]
    by_n = chart["x"] == "n"
    panels = f.layouts(bench) if by_n else f.sizes(bench)
    xs = f.sizes(bench) if by_n else f.layouts(bench)
    # Each point: the median of the runs' medians, with the lowest and highest.
    points = {}
    for op, who, _ in series:
        for p in panels:
            for x in xs:
                values = f.ratio[(op, who, "best")].get((x, p) if by_n else (p, x), [])
                if values:
                    points[(op, who, p, x)] = (statistics.median(values), min(values), max(values))
    values = [v for pt in points.values() for v in pt[1:]] + [1.0]
    lo, hi = min(values), max(values)
    log = hi / lo > 2.5
    if log:
        lo, hi = lo / 1.15, hi * 1.15
    else:
        pad = max(0.02, (hi - lo) * 0.08)
        lo, hi = lo - pad, hi + pad
    width, left, right, top, plot_h = 800, 62, 14, 76, 250
    gap = 18
    panel_w = (width - left - right - gap * (len(panels) - 1)) / len(panels)
    columns = 1 if max(len(label(op, who, True)) for op, who, _ in series) > 40 else 2
    legend_rows = (len(series) + columns - 1) // columns
    height = top + plot_h + 48 + 22 * legend_rows + 8

    def y_of(v):
        t = (math.log(v) - math.log(lo)) / (math.log(hi) - math.log(lo)) if log else (v - lo) / (hi - lo)
        return top + plot_h * (1 - t)

    out = ["<!-- SPDX-License-Identifier: MIT -->",
           f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}" font-family="DejaVu Sans, Arial, sans-serif" font-size="13">',
           f'<rect width="{width}" height="{height}" fill="#fff"/>',
           f'<text x="{left}" y="22" font-size="16" font-weight="bold">{html.escape(chart["title"])}</text>',
           f'<text x="{left}" y="44" fill="#444">{html.escape(chart["y"])}: 1 is a tie, below 1 is '
           f'faster{"; log scale" if log else ""}. Bars: lowest to highest of the runs.</text>']
    for k, panel in enumerate(panels):
        x0 = left + k * (panel_w + gap)
        name = {"ordered": "linked in address order", "shuffled": "linked in a shuffled order"}.get(
            panel, panel) if by_n else n_words(panel)
        out.append(f'<rect x="{x0:.1f}" y="{top}" width="{panel_w:.1f}" height="{plot_h}" fill="#fafafa" '
                   f'stroke="#bbb"/>')
        out.append(f'<text x="{x0 + panel_w / 2:.1f}" y="{top - 8}" text-anchor="middle" '
                   f'font-weight="bold">{html.escape(str(name))}</text>')
        for t in ticks(lo, hi, log):
            y = y_of(t)
            out.append(f'<line x1="{x0:.1f}" x2="{x0 + panel_w:.1f}" y1="{y:.1f}" y2="{y:.1f}" '
                       f'stroke="{"#333" if t == 1 else "#ddd"}" stroke-width="{1.5 if t == 1 else 1}"/>')
            if k == 0:
                out.append(f'<text x="{left - 6}" y="{y + 4:.1f}" text-anchor="end">{t:g}</text>')
        step = panel_w / len(xs)
        for i, x in enumerate(xs):
            cx = x0 + step * (i + 0.5)
            text = f"{x:,}" if by_n else x
            out.append(f'<text x="{cx:.1f}" y="{top + plot_h + 18}" text-anchor="middle">{text}</text>')
        for s, (op, who, row) in enumerate(series):
            dx = (s - (len(series) - 1) / 2) * min(6, step / (len(series) + 2))
            pts = [(x0 + step * (i + 0.5) + dx, points[(op, who, panel, x)])
                   for i, x in enumerate(xs) if (op, who, panel, x) in points]
            colour, dash = row["colour"], DASHES[row["role"]]
            if len(pts) > 1:
                path = " ".join(f"{px:.1f},{y_of(v[0]):.1f}" for px, v in pts)
                out.append(f'<polyline points="{path}" fill="none" stroke="{colour}" stroke-width='
                           f'"{2.5 if row["role"] == "ours" else 1.6}" stroke-dasharray="{dash}"/>')
            for px, (mid, a, b) in pts:
                out.append(f'<line x1="{px:.1f}" x2="{px:.1f}" y1="{y_of(a):.1f}" y2="{y_of(b):.1f}" '
                           f'stroke="{colour}" stroke-width="1.2"/>')
                out.append(f'<g fill="{colour}" stroke="{colour}">{MARKERS[row["marker"]](px, y_of(mid))}</g>')
    axis = "N, the number of elements" if by_n else "the list's layout and keys"
    out.append(f'<text x="{left + (width - left - right) / 2:.1f}" y="{top + plot_h + 36}" '
               f'text-anchor="middle" fill="#444">{axis}</text>')
    for s, (op, who, row) in enumerate(series):
        lx = left + (s % columns) * (width - left) / 2
        ly = top + plot_h + 60 + 22 * (s // columns)
        out.append(f'<line x1="{lx:.1f}" x2="{lx + 34:.1f}" y1="{ly - 4}" y2="{ly - 4}" stroke="{row["colour"]}" '
                   f'stroke-width="{2.5 if row["role"] == "ours" else 1.6}" stroke-dasharray="{DASHES[row["role"]]}"/>')
        out.append(f'<g fill="{row["colour"]}" stroke="{row["colour"]}">{MARKERS[row["marker"]](lx + 17, ly - 4)}</g>')
        out.append(f'<text x="{lx + 42:.1f}" y="{ly}">{html.escape(label(op, who, plain=True))}</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def counts_svg(f, chart):
    """Comparisons per element against N on a log axis, a panel for each
    kind of keys; below, the same as a ratio to log2(N!), where the sorts'
    differences show."""
    series = [(w, row) for (op, w), row in WHO.items() if op == "comparisons" and row["marker"] != "-"]
    by = defaultdict(dict)  # (keys, who) -> n -> count
    for keys, n, who, count in f.counts:
        by[(keys, who)][n] = count
    panels = list(dict.fromkeys(k for k, _, _, _ in f.counts)) or ["distinct"]
    series = [(w, row) for w, row in series if any((k, w) in by for k in panels)]
    sizes = sorted({n for _, n, _, _ in f.counts}) or [2, 1000000]
    width, left, right, top, gap = 800, 62, 14, 76, 18
    plot_h, row_gap = 200, 52
    panel_w = (width - left - right - gap * (len(panels) - 1)) / len(panels)
    legend_rows = (len(series) + 2 + 1) // 2
    height = top + 2 * plot_h + row_gap + 48 + 22 * legend_rows + 8
    lx_lo, lx_hi = math.log(sizes[0]), math.log(sizes[-1])

    def x_of(k, n):
        return left + k * (panel_w + gap) + panel_w * (math.log(n) - lx_lo) / (lx_hi - lx_lo)

    per = [c / n for d in by.values() for n, c in d.items()] + [least(n, "distinct") / n for n in sizes]
    rel = [c / least(n, "distinct") for d in by.values() for n, c in d.items()]
    rows = [("comparisons per element", 0, max(per) * 1.05, lambda keys, n, c: c / n),
            ("comparisons / log2(N!)", min(rel + [1]) - 0.03, max(rel + [1]) + 0.03,
             lambda keys, n, c: c / least(n, "distinct"))]
    out = ["<!-- SPDX-License-Identifier: MIT -->",
           f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}" font-family="DejaVu Sans, Arial, sans-serif" font-size="13">',
           f'<rect width="{width}" height="{height}" fill="#fff"/>',
           f'<text x="{left}" y="22" font-size="16" font-weight="bold">{html.escape(chart["title"])}</text>',
           f'<text x="{left}" y="44" fill="#444">Counted, so exact; every N to 300, then {len([n for n in sizes if n > 300])} '
           f'lengths to {sizes[-1]:,}; log scale of N. Black: log2(N!) / N.</text>']
    names = {"distinct": "distinct keys", "repeated": f"{REPEATED_VALUES} values, repeated"}
    for r, (title, lo, hi, value) in enumerate(rows):
        y0 = top + r * (plot_h + row_gap)

        def y_of(v):
            return y0 + plot_h * (1 - (v - lo) / (hi - lo))

        for k, keys in enumerate(panels):
            x0 = left + k * (panel_w + gap)
            out.append(f'<rect x="{x0:.1f}" y="{y0}" width="{panel_w:.1f}" height="{plot_h}" fill="#fafafa" '
                       f'stroke="#bbb"/>')
            out.append(f'<text x="{x0 + panel_w / 2:.1f}" y="{y0 - 8}" text-anchor="middle" font-weight="bold">'
                       f'{html.escape(names.get(keys, keys))}: {html.escape(title)}</text>')
            for t in ticks(lo, hi, False):
                y = y_of(t)
                strong = r == 1 and t == 1
                out.append(f'<line x1="{x0:.1f}" x2="{x0 + panel_w:.1f}" y1="{y:.1f}" y2="{y:.1f}" '
                           f'stroke="{"#333" if strong else "#ddd"}" stroke-width="{1.5 if strong else 1}"/>')
                if k == 0:
                    out.append(f'<text x="{left - 6}" y="{y + 4:.1f}" text-anchor="end">{t:g}</text>')
            for n, text in [(2, "2"), (10, "10"), (100, "100"), (1000, "1k"), (10000, "10k"),
                            (100000, "100k"), (1000000, "1M")]:
                if sizes[0] <= n <= sizes[-1]:
                    x = x_of(k, n)
                    out.append(f'<line x1="{x:.1f}" x2="{x:.1f}" y1="{y0}" y2="{y0 + plot_h}" stroke="#eee"/>')
                    out.append(f'<text x="{x:.1f}" y="{y0 + plot_h + 16}" text-anchor="middle">{text}</text>')
            # The bounds: log2(N!), and with repeated keys the fewer orders they allow.
            bounds = [("#000", "", lambda n: least(n, "distinct"))]
            if keys != "distinct" and r == 0:
                bounds.append(("#000", "2 3", lambda n, keys=keys: least(n, keys)))
            for colour, dash, fn in bounds:
                path = " ".join(f"{x_of(k, n):.1f},{y_of(value(keys, n, fn(n))):.1f}" for n in sizes)
                out.append(f'<polyline points="{path}" fill="none" stroke="{colour}" stroke-width="1.3" '
                           f'stroke-dasharray="{dash}"/>')
            for w, row in series:
                d = by.get((keys, w), {})
                path = " ".join(f"{x_of(k, n):.1f},{y_of(value(keys, n, c)):.1f}" for n, c in sorted(d.items()))
                out.append(f'<polyline points="{path}" fill="none" stroke="{row["colour"]}" stroke-width='
                           f'"{2.2 if row["role"] == "ours" else 1.4}" stroke-dasharray="{DASHES[row["role"]]}"/>')
                for n in (10, 100, 1000, 10000, 100000, 1000000):
                    if n in d:
                        out.append(f'<g fill="{row["colour"]}" stroke="{row["colour"]}">'
                                   f'{MARKERS[row["marker"]](x_of(k, n), y_of(value(keys, n, d[n])))}</g>')
    base = top + 2 * plot_h + row_gap
    out.append(f'<text x="{left + (width - left - right) / 2:.1f}" y="{base + 34}" text-anchor="middle" '
               f'fill="#444">N, the number of elements</text>')
    legend = [(label("comparisons", w, plain=True) + (", and QV_sort, which counts the same" if w == "qv_cxx" else ""),
               row["colour"], row["role"], row["marker"]) for w, row in series]
    legend += [("log2(N!) / N, the fewest for distinct keys", "#000", "bound", None),
               (f"the fewest for {REPEATED_VALUES} values, per element", "#000", "bound2", None)]
    for s, (text, colour, role, marker) in enumerate(legend):
        lx = left + (s % 2) * (width - left) / 2
        ly = base + 56 + 22 * (s // 2)
        dash = {"bound": "", "bound2": "2 3"}.get(role, DASHES.get(role, ""))
        out.append(f'<line x1="{lx:.1f}" x2="{lx + 34:.1f}" y1="{ly - 4}" y2="{ly - 4}" stroke="{colour}" '
                   f'stroke-width="{2.2 if role == "ours" else 1.4}" stroke-dasharray="{dash}"/>')
        if marker:
            out.append(f'<g fill="{colour}" stroke="{colour}">{MARKERS[marker](lx + 17, ly - 4)}</g>')
        out.append(f'<text x="{lx + 42:.1f}" y="{ly}">{html.escape(text)}</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


# ---- render and check ----

BEGIN, END = "<!-- report.py: {} begin -->", "<!-- report.py: {} end -->"


def with_blocks(text, generated):
    for name, body in generated.items():
        b, e = BEGIN.format(name), END.format(name)
        if b in text:
            text = text[:text.index(b) + len(b)] + "\n" + body + "\n" + text[text.index(e):]
    return text


def rendered():
    """Every file the results render to: path -> text."""
    results = json.load(open(RESULTS))
    if os.path.exists(COUNTS):
        results["counts"] = json.load(open(COUNTS))["counts"]
    f = Figures(results)
    files = {os.path.join(HERE, "results.md"): results_md(f)}
    for chart in T["Charts"]:
        draw = counts_svg if chart["chart"] == "counts" else chart_svg
        files[os.path.join(HERE, f"chart-{chart['chart']}.svg")] = draw(f, chart)
    readme = os.path.join(HERE, "README.md")
    files[readme] = with_blocks(open(readme).read(), blocks(f))
    return f, files


def within(n, sizes):
    """Whether n is one of sizes, a list such as '16,1000' or a range
    such as '1000..1000000'; None is every n."""
    if sizes is None:
        return True
    for word in sizes.split(","):
        lo, dots, hi = word.partition("..")
        if (int(lo) <= n <= int(hi)) if dots else n == int(word):
            return True
    return False


def check_claims(f, part_text, where):
    """Every claim `<!-- holds: OP A/B in LO..HI [n=..] [layout=..] -->`
    holds in every run, and every decimal figure of the text is the bound
    of a claim in the same paragraph or list item."""
    errors = []
    for part in re.split(r"\n\s*\n|\n(?=- )", part_text):
        bounds = set()
        for claim in re.findall(r"<!-- holds: (.*?) -->", part):
            m = re.fullmatch(r"(\w+) (\w+)/(\w+) in ([\d.]+)\.\.([\d.]+)((?: \w+=[\w,.]+)*)", claim.strip())
            if not m:
                errors.append(f"{where}: cannot read the claim '{claim}'")
                continue
            op, a, b, lo, hi, filters = m.groups()
            bounds |= {float(lo), float(hi)}
            want = dict(w.split("=") for w in filters.split())
            # The comparison counts' kinds of keys stand where a layout does.
            layouts = want.get("layout", want.get("keys"))
            seen = [(n, layout, v) for (n, layout), vs in f.ratio.get((op, a, b), {}).items() for v in vs
                    if within(n, want.get("n")) and (layouts is None or layout in layouts.split(","))]
            if not seen:
                errors.append(f"{where}: '{claim}': no such figure in the results")
            for n, layout, v in seen:
                if not float(lo) <= v <= float(hi):
                    errors.append(f"{where}: '{claim}' fails: {v:.3f} at N = {n:,}, {layout}")
        visible = re.sub(r"<!--.*?-->|\(.*?\.svg\)|\d{4}-\d\d-\d\d", "", part, flags=re.S)
        for figure in re.findall(r"(?<![\w.,])\d+\.\d+", visible):
            if float(figure) not in bounds:
                errors.append(f"{where}: the figure {figure} is no bound of a claim beside it: "
                              f"{part.strip()[:70]}...")
    return errors


def check_documents(f, readme):
    """The README's performance summary (its date must be the run's) and
    bench/README.md outside its generated blocks."""
    text = open(readme).read()
    begin, end = "<!-- performance summary begin -->", "<!-- performance summary end -->"
    if begin not in text or end not in text:
        return [f"{readme}: no performance summary between {begin} and {end}"]
    section = text[text.index(begin) + len(begin):text.index(end)]
    errors = [] if f.r["date"] in section else [f"{readme}: the summary does not give the run's date, {f.r['date']}"]
    errors += check_claims(f, section, readme)
    ours = open(os.path.join(HERE, "README.md")).read()
    ours = re.sub(r"<!-- report.py: (\w+) begin -->.*?<!-- report.py: \1 end -->", "", ours, flags=re.S)
    return errors + check_claims(f, ours, "bench/README.md")


def main():
    what = sys.argv[1] if len(sys.argv) > 1 else ""
    if what == "collect":
        collect(sys.argv[2])
    if what in ("collect", "render"):
        for path, text in rendered()[1].items():
            open(path, "w").write(text)
            print(f"wrote {os.path.relpath(path)}")
        return 0
    if what == "count":
        write_counts(sort_counts(sys.argv[2]))
        for path, text in rendered()[1].items():
            open(path, "w").write(text)
        print(f"wrote {os.path.relpath(COUNTS)} and what it renders to")
        return 0
    if what == "recount":
        return recount(sys.argv[2])
    if what == "check":
        f, files = rendered()
        errors = [f"{os.path.relpath(p)} is not what bench/results.json renders to (bench/report.py render)"
                  for p, text in files.items() if not os.path.exists(p) or open(p).read() != text]
        errors += check_documents(f, sys.argv[2])
        for e in errors:
            print(f"FAIL: {e}", file=sys.stderr)
        if not errors:
            print("performance summary and bench/ results: all backed by bench/results.json and bench/counts.json")
        return 1 if errors else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
