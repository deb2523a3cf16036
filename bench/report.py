#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The benchmarks' report. Labels, goals, titles and colours come from
bench/table.md, the figures from bench/results.json (the timed runs, one
or more builds) and bench/counts.json (the sorts' comparisons).

    report.py collect WORK     reads a run's files in WORK (bench/run.sh
                               writes them) into bench/results.json, then
                               renders as below
    report.py render           writes bench/results.md, bench/chart-*.svg
                               and the generated blocks of bench/README.md
                               and of the README's performance summary
    report.py check [README]   fails unless those files are what the data
                               renders to, every goal of table.md holds in
                               every run of every build, and no figure
                               stands in their prose outside a block
    report.py count BUILD      counts the sorts' comparisons with BUILD's
                               qv_sort_counts into bench/counts.json
    report.py recount BUILD    fails unless BUILD's qv_sort_counts counts at
                               a few lengths what bench/counts.json holds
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
RESULTS, COUNTS = os.path.join(HERE, "results.json"), os.path.join(HERE, "counts.json")
README = os.path.join(HERE, "..", "README.md")
BENCHES = {"qv": "the library and its peers", "sort": "the sorts", "checked": "the checked flavour"}


def read_table():
    """table.md's tables, by the heading above each: lists of dicts."""
    sections, heading, columns = defaultdict(list), None, None
    for line in open(os.environ.get("QV_BENCH_TABLE") or os.path.join(HERE, "table.md")):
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
    text = {"best": "the best peer", "log2_factorial": "log2(N!)"}.get(who) or WHO.get((op, who), {}).get("label", who)
    return text.replace("`", "") if plain else text


def n_list(sizes):
    sizes = sorted(sizes)
    return f"{sizes[0]:,} to {sizes[-1]:,}" if len(sizes) > 4 else ", ".join(f"{n:,}" for n in sizes)


def span(values):
    lo, hi = f"{min(values):.2f}", f"{max(values):.2f}"
    return lo if lo == hi else f"{lo}-{hi}"


# ---- collect: a run's files into results.json ----

def read_data(path):
    run = defaultdict(list)
    for line in open(path):
        if line.strip() and not line.startswith("#"):
            kind, *rest = line.rstrip("\n").split("\t")
            run[kind].append([int(x) if x.isdigit() else float(x) if re.fullmatch(r"[\d.]+", x) else x
                              for x in rest])
    return run


def collect(work):
    meta = dict(line.rstrip("\n").split("=", 1) for line in open(os.path.join(work, "meta")))
    results = {k: meta[k] for k in ("date", "machine", "pinned")}
    results["builds"] = [{"build": k[6:], "flags": v} for k, v in meta.items() if k.startswith("build.")]
    results["runs"] = defaultdict(list)  # every BENCH.BUILD.RUN.dat, whatever bench wrote it
    for bench, b, _, p in sorted((m[1], m[2], int(m[3]), m[0]) for m in
                                 (re.fullmatch(r"(\w+)\.(\w+)\.(\d+)\.dat", p) for p in os.listdir(work)) if m):
        results["runs"][bench].append(dict(read_data(os.path.join(work, p)), build=b))
    timings = os.path.join(work, "timings.json")
    results["timings"] = [r["name"].split("/")[:4] + [round(1e9 / r["items_per_second"], 3)]
                          for r in json.load(open(timings))["benchmarks"]] if os.path.exists(timings) else []
    results["instructions"] = open(os.path.join(work, "instructions.md")).read().strip()
    if os.path.exists(os.path.join(work, "counts.tsv")):
        write_counts(open(os.path.join(work, "counts.tsv")).read())
    open(RESULTS, "w").write(json.dumps(results).replace("], [", "],\n[") + "\n")  # a record a line


# ---- the sorts' comparison counts: exact, kept apart from the timed runs ----

def read_counts(text):
    """qv_sort_counts' lines, `count KEYS N CONTENDER COMPARISONS`."""
    return [[k, int(n), w, int(c)] for kind, k, n, w, c in (l.split("\t") for l in text.splitlines())
            if kind == "count"]


def write_counts(text):
    open(COUNTS, "w").write(json.dumps({"counts": read_counts(text)}).replace("], [", "],\n[") + "\n")


def sort_counts(build, lengths=None):
    args = [os.path.join(build, "bench", "qv_sort_counts")] + ([f"--n={','.join(map(str, lengths))}"]
                                                              if lengths else [])
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def recount(build):
    """Counts afresh where merge trees change shape, up to 65,537 (the
    whole count takes minutes), against the committed counts."""
    committed = {(k, n, w): c for k, n, w, c in json.load(open(COUNTS))["counts"]}
    lengths = [2, 3, 4, 5, 16, 17, 255, 256, 257, 1000, 1023, 1024, 1025, 65535, 65536, 65537]
    fresh = read_counts(sort_counts(build, lengths))
    errors = [f"{w}, {k} keys, N = {n:,}: counts {c:,}, bench/counts.json holds {committed.get((k, n, w))} "
              f"(bench/report.py count {build})" for k, n, w, c in fresh if committed.get((k, n, w)) != c]
    if not fresh or len(fresh) != len({(k, n) for k, n, _, _ in fresh}) * len({w for *_, w, _ in fresh}):
        errors.append("qv_sort_counts counted too little")
    for e in errors:
        print(f"FAIL: {e}", file=sys.stderr)
    if not errors:
        print(f"bench/counts.json: {len(fresh)} counts at {len(lengths)} lengths recounted, all the same")
    return 1 if errors else 0


# ---- the figures: every ratio of every run of every build ----

class Figures:
    def __init__(self, results, counts):
        self.r = results
        self.builds = [b["build"] for b in results.get("builds", [])] or ["default"]
        self.cells = defaultdict(list)  # (op, a, b) -> [(n, layout, value, run)]
        self.best = defaultdict(set)  # (op, n, layout) -> {best peer of a run}
        self.configs = defaultdict(dict)  # bench -> {(n, layout)} in run order
        for bench, runs in results["runs"].items():
            for i, run in enumerate(runs):
                name = f"{run.get('build', self.builds[0])} {i + 1}"
                for op, n, layout, a, b, med, *_ in run["ratio"]:
                    self.cells[(op, a, b)].append((n, layout, med, name))
                    self.configs[bench][(n, layout)] = True
                for op, n, layout, who in run["best"]:
                    self.best[(op, n, layout)].add(who)
        # Comparisons stand where times do: their kinds of keys as layouts,
        # log2(N!), the fewest a sort of distinct keys can make, as a contender.
        self.counts = counts
        by = {(k, n, w): c for k, n, w, c in counts}
        for k, n in {(k, n) for k, n, _, _ in counts}:
            by[(k, n, "log2_factorial")] = math.lgamma(n + 1) / math.log(2)
        wanted = {(p["contender"], p["reference"]) for p in T["Pairs"] if p["operation"] == "comparisons"}
        wanted |= {(w, "log2_factorial") for _, _, w, _ in counts}
        for (k, n, a), c in by.items():
            for b in [b for x, b in wanted if x == a and (k, n, b) in by]:
                self.cells[("comparisons", a, b)].append((n, k, c / by[(k, n, b)], "counted"))
        self.configs["counts"] = {(n, k): True for k, n, _, _ in counts}

    def runs(self, bench):
        return self.r["runs"].get(bench, [])

    def sizes(self, bench):
        return sorted({n for n, _ in self.configs[bench]})

    def layouts(self, bench):
        return list(dict.fromkeys(layout for _, layout in self.configs[bench]))

    def values(self, op, a, b, n, layout):
        return [v for m, lay, v, _ in self.cells.get((op, a, b), []) if m == n and lay == layout]


# ---- goals: `16,1000:0.80..1.20 1000000@shuffled:1.30 *:1.10`, the first word that fits ----

def goal_words(goal):
    for word in goal.split() if goal != "-" else []:
        where, _, bound = word.rpartition(":")
        sizes, _, layouts = (where or "*").partition("@")
        lo, _, hi = bound.rpartition("..")
        yield sizes, layouts, float(lo) if lo else None, float(hi)


def fits(sizes, layouts, n, layout):
    if layouts and layout not in layouts.split(","):
        return False
    return sizes == "*" or any(int(w.partition("..")[0]) <= n <= int(w.partition("..")[2]) if ".." in w
                               else n == int(w) for w in sizes.split(","))


def goals(f, readme_only=False):
    """One row for each word of each goal: the cells it holds, and whether they all hold."""
    rows = []
    for p in T["Pairs"]:
        op, a, b = p["operation"], p["contender"], p["reference"]
        if readme_only and p.get("readme") != "yes":
            continue
        words = list(goal_words(p["goal"]))
        held = defaultdict(list)
        for cell in f.cells.get((op, a, b), []):
            k = next((k for k, (s, lay, _, _) in enumerate(words) if fits(s, lay, cell[0], cell[1])), None)
            if k is not None:
                held[k].append(cell)
        for k, (sizes, layouts, lo, hi) in enumerate(words):
            rows.append((op, a, b, lo, hi, held[k]))
    return rows


def missed(rows):
    return [(op, a, b, lo, hi, c) for op, a, b, lo, hi, cells in rows for c in cells
            if c[2] > hi + 1e-9 or (lo is not None and c[2] < lo - 1e-9)] + \
        [(op, a, b, lo, hi, None) for op, a, b, lo, hi, cells in rows if not cells]


def goals_table(f, readme_only=False):
    out = ["| ratio | N | layout | measured | highest at | goal |" + ("" if readme_only else " highest by build | |"),
           "|---|---|---|---|---|---|" + ("" if readme_only else "---|---|")]
    for op, a, b, lo, hi, cells in goals(f, readme_only):
        if not cells:
            out.append(f"| {label(op, a)} / {label(op, b)} | - | - | no figure | - | - |" +
                       ("" if readme_only else " - | MISSED |"))
            continue
        values = [v for _, _, v, _ in cells]
        n, layout, worst, run = max(cells, key=lambda c: c[2])
        row = (f"| {label(op, a)} / {label(op, b)} | {n_list({c[0] for c in cells})} | "
               f"{', '.join(dict.fromkeys(c[1] for c in cells))} | {span(values)} | "
               f"{n:,}, {layout} | {'' if lo is None else f'{lo:.2f} to '}{hi:.2f} |")
        if not readme_only:
            by = {b_: max(v for *_, v, r in cells if r.split()[0] == b_) for b_ in f.builds
                  if any(r.split()[0] == b_ for *_, r in cells)}
            verdict = "MISSED" if missed([(op, a, b, lo, hi, cells)]) else "met"
            row += f" {', '.join(f'{v:.2f}' for v in by.values()) or '-'} | {verdict} |"
        out.append(row)
    return "\n".join(out)


# ---- tables ----

def grid(f, bench, title, rows):
    """A table of spans by size: rows of (name, op, a, b), one a layout each."""
    sizes = f.sizes(bench)
    out = [f"| {title} | layout | " + " | ".join(f"N = {n:,}" for n in sizes) + " |", "|---|---|" + "---|" * len(sizes)]
    for name, op, a, b in rows:
        for layout in f.layouts(bench):
            cells = [f.values(op, a, b, n, layout) for n in sizes]
            if any(cells):
                out.append(f"| {name} | {layout} | " + " | ".join(span(c) if c else "-" for c in cells) + " |")
    return out


def pairs_table(f, bench):
    return "\n".join(grid(f, bench, "ratio (lowest-highest median of the runs)", [
        (f"{label(p['operation'], p['contender'])} / {label(p['operation'], p['reference'])}", p["operation"],
         p["contender"], p["reference"]) for p in T["Pairs"] if OPS[p["operation"]]["bench"] == bench]))


def best_table(f, op):
    bench = OPS[op]["bench"]
    out = grid(f, bench, f"{OPS[op]['title']}: time / the best peer's",
               [(label(op, w), op, w, "best") for (o, w) in WHO if o == op])
    return "\n".join(out + [f"| *the best peer* | {layout} | " + " | ".join(
        ", ".join(sorted(label(op, w) for w in f.best.get((op, n, layout), []))) or "-" for n in f.sizes(bench)) +
        " |" for layout in f.layouts(bench)])


def runs_table(f, bench):
    runs = f.runs(bench)
    names = [f"{r.get('build', f.builds[0])} {i + 1}" for i, r in enumerate(runs)]
    out = ["| operation | N | layout | contender / reference | " + " | ".join(names) + " |",
           "|---|---|---|---|" + "---|" * len(runs)]
    rows = defaultdict(dict)
    for i, run in enumerate(runs):
        for op, n, layout, a, b, med, p25, p75 in run["ratio"]:
            if b != "best":  # those are in the tables against the best peer
                rows[(op, n, layout, a, b)][i] = f"{med:.3f} ({p25:.2f}-{p75:.2f})"
    for (op, n, layout, a, b), cells in rows.items():
        out.append(f"| {op} | {n:,} | {layout} | {label(op, a)} / {label(op, b)} | " +
                   " | ".join(cells.get(i, "-") for i in range(len(runs))) + " |")
    counted = [c for run in runs for c in run.get("count", [])]
    if counted:
        out += ["", "| comparisons in the timed run | N | keys | count | / log2(N!) |", "|---|---|---|---|---|"]
        out += [f"| {label(op, who)} | {n:,} | {keys} | {c:,} | {c / least:.4f} |"
                for op, n, keys, who, c, least in counted]
    return "\n".join(out)


COUNT_SIZES = [16, 17, 1000, 1024, 1025, 65536, 65537, 1000000]


def comparisons_table(f):
    if not f.counts:
        return "No counts: `bench/report.py count BUILD` makes them."
    by = {(k, n, w): c for k, n, w, c in f.counts}
    who = [w for (op, w) in WHO if op == "comparisons" and any(x[2] == w for x in by)]
    sizes = [n for n in COUNT_SIZES if any(x[1] == n for x in by)]
    out = ["| comparisons per element | keys | " + " | ".join(f"N = {n:,}" for n in sizes) + " |",
           "|---|---|" + "---|" * len(sizes)]
    for keys in f.layouts("counts"):
        for w in who:
            out.append(f"| {label('comparisons', w)} | {keys} | " + " | ".join(
                f"{by[(keys, n, w)] / n:.3f}" if (keys, n, w) in by else "-" for n in sizes) + " |")
    out.append("| *log2(N!) / N* | all | " + " | ".join(
        f"{math.lgamma(n + 1) / math.log(2) / n:.3f}" for n in sizes) + " |")
    all_sizes = f.sizes("counts")
    return "\n".join(out) + f"\n\nCounted at {len(all_sizes)} lengths from {all_sizes[0]:,} to " \
                            f"{all_sizes[-1]:,} (`bench/counts.json`)."


def timings_tables(f):
    by_op = defaultdict(lambda: defaultdict(dict))
    for op, who, n, layout, ns in f.r["timings"]:
        by_op[op][(int(n), layout)][who] = ns
    out = []
    for op, rows in by_op.items():
        who = list(dict.fromkeys(w for row in rows.values() for w in row))
        out += [f"### {OPS[op]['title']}", "", "| N | layout | " + " | ".join(label(op, w) for w in who) + " |",
                "|---|---|" + "---|" * len(who)]
        for (n, layout), row in rows.items():
            limit = row.get("limit")
            out.append(f"| {n:,} | {layout} | " + " | ".join(
                "-" if w not in row else f"{row[w]:.2f}" if not limit or w == "limit"
                else f"{row[w]:.2f} ({row[w] / limit:.2f})" for w in who) + " |")
        out.append("")
    return "\n".join(out)


def run_words(f):
    builds = "; ".join(f"{b['build']} ({b['flags'] or 'the preset flags'})" for b in f.r.get("builds", []))
    runs = ", ".join(f"{len(v)} of {BENCHES.get(b, b)}" for b, v in f.r["runs"].items() if v)
    return f"builds: {builds or 'one, the `bench` preset'}; paired runs: {runs}"


def run_line(f):
    return (f"Run on {f.r['date']}, {f.r['machine']}; {run_words(f)}; each pinned to the core that was idlest "
            f"when it started ({f.r['pinned']}).")


def blocks(f):
    """The generated blocks of bench/README.md and of the README, by name."""
    return {"run": run_line(f), "goals": goals_table(f),
            "visit": best_table(f, "visit"), "relink": best_table(f, "relink"),
            "instructions": f.r["instructions"], "checked": pairs_table(f, "checked"),
            "sort": pairs_table(f, "sort") + "\n\n" + best_table(f, "sort"), "comparisons": comparisons_table(f),
            "pairs": pairs_table(f, "qv"), "readme": readme_block(f)}


def readme_block(f):
    return (f"From `bench/run.sh` on {f.r['date']}; {run_words(f)}. A ratio below 1 is faster (or fewer "
            "comparisons); *measured* is the lowest to the highest median of every run of every build, and CI "
            "fails when one leaves its goal.\n\n" + goals_table(f, True))


def results_md(f):
    b = blocks(f)
    return "\n".join([
        "<!-- SPDX-License-Identifier: MIT -->", "# libqv benchmark results", "",
        "Written by `bench/report.py` from `bench/results.json` and `bench/counts.json`; `bench/README.md` "
        "says how the figures are measured. Reproduce with `bench/run.sh`.", "", b["run"], "",
        "## Goals", "", b["goals"], "", "## Every pair", "", b["pairs"], "", "## Charts", "",
        "\n".join(f"![{c['title']}](chart-{c['chart']}.svg)" for c in T["Charts"]), "",
        "## Each contender against the best peer", "",
        "\n\n".join(best_table(f, op) for op in OPS if OPS[op]["bench"] in ("qv", "sort")), "",
        "## Instruction counts (callgrind)", "", b["instructions"], "", "## Comparisons of the sorts", "",
        b["comparisons"], "", "## Paired ratios of every run (median, p25-p75 of the per-round ratios)", "",
        "\n\n".join(runs_table(f, bench) for bench in f.r["runs"]), "",
        "## Nanoseconds per element (Google Benchmark; ratio to the inline limit in brackets)", "",
        timings_tables(f)]).rstrip() + "\n"


# ---- charts, as SVG written directly ----

MARKERS = {
    "circle": '<circle cx="{x:.1f}" cy="{y:.1f}" r="4.5"/>',
    "ring": '<circle cx="{x:.1f}" cy="{y:.1f}" r="4.5" fill="#fff"/>',
    "square": '<rect x="{x:.1f}" y="{y:.1f}" width="8" height="8" transform="translate(-4,-4)"/>',
    "triangle": '<path d="M{x:.1f},{y:.1f} m0,-5.5 l5,9 h-10 z"/>',
    "diamond": '<path d="M{x:.1f},{y:.1f} m0,-5.5 l5,5.5 l-5,5.5 l-5,-5.5 z"/>',
    "cross": '<path d="M{x:.1f},{y:.1f} m-4,-4 l8,8 m0,-8 l-8,8" stroke-width="2.5"/>',
    "plus": '<path d="M{x:.1f},{y:.1f} m-5,0 h10 m-5,-5 v10" stroke-width="2.5"/>',
    "star": '<path d="M{x:.1f},{y:.1f} m0,-5.5 l1.6,3.6 l3.9,.4 l-2.9,2.6 l.9,3.9 l-3.5,-2 l-3.5,2 l.9,-3.9 '
            'l-2.9,-2.6 l3.9,-.4 z"/>',
}
DASHES = {"ours": "", "peer": "7 4"}


def ticks(lo, hi, log):
    if log:
        return [t for t in (0.02, 0.05, 0.1, 0.2, 0.5, 0.75, 1, 1.5, 2, 3, 5, 10, 20, 50) if lo <= t <= hi]
    step = next(s for s in (0.02, 0.05, 0.1, 0.2, 0.25, 0.5, 1, 2, 5) if (hi - lo) / s <= 8)
    return [round(k * step, 4) for k in range(math.ceil(lo / step), math.floor(hi / step) + 1)]


def chart_svg(f, chart):
    """Each series a contender's ratio to its reference (the best peer;
    log2(N!) for the comparisons), a panel per layout (or per size), the
    median of the runs marked and their lowest to highest drawn as a bar."""
    ops = [op for op, r in OPS.items() if r["chart"] == chart["chart"]]
    bench = OPS[ops[0]]["bench"]
    ref = "log2_factorial" if bench == "counts" else "best"
    series = [(op, w, row) for (op, w), row in WHO.items() if op in ops and row["marker"] != "-"
              and (op, w, ref) in f.cells]
    by_n = chart["x"] == "n"
    panels, xs = (f.layouts(bench), f.sizes(bench)) if by_n else (f.sizes(bench), f.layouts(bench))
    points = {}
    for op, w, _ in series:
        for p in panels:
            for x in xs:
                v = f.values(op, w, ref, *((x, p) if by_n else (p, x)))
                if v:
                    points[(op, w, p, x)] = (statistics.median(v), min(v), max(v))
    values = [v for pt in points.values() for v in pt] + [1.0]
    lo, hi = min(values), max(values)
    log = hi / lo > 2.5
    lo, hi = (lo / 1.15, hi * 1.15) if log else (lo - max(0.02, (hi - lo) * 0.08), hi + max(0.02, (hi - lo) * 0.08))
    dense = len(xs) > 8  # the counts: N on a log scale, lines without markers
    width, left, top, plot_h, gap, cols = 800, 62, 76, 250, 18, min(3, len(panels))
    turn = not by_n and len(xs) > 4  # many layouts: their names slanted, with room below
    row_h = plot_h + (98 if turn else 48)
    panel_w = (width - left - 14 - gap * (cols - 1)) / cols
    bottom = top + (len(panels) - 1) // cols * row_h + row_h - plot_h - 48  # below the last row of panels
    columns = 1 if max([len(label(op, w, True)) for op, w, _ in series], default=0) > 40 else 2
    height = bottom + plot_h + 56 + 22 * ((len(series) + columns - 1) // columns)

    def at(k):  # a panel's top left corner
        return left + k % cols * (panel_w + gap), top + k // cols * row_h

    def y_of(k, v):
        t = math.log(v / lo) / math.log(hi / lo) if log else (v - lo) / (hi - lo)
        return at(k)[1] + plot_h * (1 - t)

    def x_of(k, i):
        if dense:
            return at(k)[0] + panel_w * math.log(xs[i] / xs[0]) / math.log(xs[-1] / xs[0])
        return at(k)[0] + panel_w / len(xs) * (i + 0.5)

    def mark(row, x, y):
        return f'<g fill="{row["colour"]}" stroke="{row["colour"]}">{MARKERS[row["marker"]].format(x=x, y=y)}</g>'

    def dash(row):
        return f'stroke-dasharray="{DASHES.get(row["role"], "2 4")}"'

    out = ["<!-- SPDX-License-Identifier: MIT -->",
           f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" viewBox="0 0 {width} '
           f'{height}" font-family="DejaVu Sans, Arial, sans-serif" font-size="13">',
           f'<rect width="{width}" height="{height}" fill="#fff"/>',
           f'<text x="{left}" y="22" font-size="16" font-weight="bold">{html.escape(chart["title"])}</text>',
           f'<text x="{left}" y="44" fill="#444">{html.escape(chart["y"])}: 1 is a tie, below 1 is '
           f'{"fewer" if dense else "faster"}{"; log scale" if log else ""}'
           f'{"" if dense else ". Bars: lowest to highest of the runs"}.</text>']
    for k, panel in enumerate(panels):
        x0, y0 = at(k)
        out += [f'<rect x="{x0:.1f}" y="{y0}" width="{panel_w:.1f}" height="{plot_h}" fill="#fafafa" stroke="#bbb"/>',
                f'<text x="{x0 + panel_w / 2:.1f}" y="{y0 - 8}" text-anchor="middle" font-weight="bold">'
                f'{html.escape(panel if by_n else f"N = {panel:,}")}</text>']
        for t in ticks(lo, hi, log):
            out.append(f'<line x1="{x0:.1f}" x2="{x0 + panel_w:.1f}" y1="{y_of(k, t):.1f}" y2="{y_of(k, t):.1f}" '
                       f'stroke="{"#333" if t == 1 else "#ddd"}"/>')
            if k % cols == 0:
                out.append(f'<text x="{left - 6}" y="{y_of(k, t) + 4:.1f}" text-anchor="end">{t:g}</text>')
        for i, x in enumerate(xs):
            if not dense or re.fullmatch(r"10+", str(x)):
                px, py = x_of(k, i), y0 + plot_h + 18
                out.append(f'<text x="{px:.1f}" y="{py}" ' + (f'text-anchor="end" transform="rotate(-35 {px:.1f} {py})">'
                           if turn else 'text-anchor="middle">') + f'{f"{x:,}" if by_n else x}</text>')
        for s, (op, w, row) in enumerate(series):
            dx = 0 if dense else (s - (len(series) - 1) / 2) * min(6, panel_w / len(xs) / (len(series) + 2))
            pts = [(x_of(k, i) + dx, points[(op, w, panel, x)]) for i, x in enumerate(xs) if (op, w, panel, x) in points]
            path = " ".join(f"{px:.1f},{y_of(k, v[0]):.1f}" for px, v in pts)
            out.append(f'<polyline points="{path}" fill="none" stroke="{row["colour"]}" stroke-width="'
                       f'{2.5 if row["role"] == "ours" else 1.6}" {dash(row)}/>')
            for px, (mid, a, b) in ([] if dense else pts):
                out += [f'<line x1="{px:.1f}" x2="{px:.1f}" y1="{y_of(k, a):.1f}" y2="{y_of(k, b):.1f}" '
                        f'stroke="{row["colour"]}" stroke-width="1.2"/>', mark(row, px, y_of(k, mid))]
    out.append(f'<text x="{left + (width - left) / 2:.1f}" y="{bottom + plot_h + 36}" text-anchor="middle" '
               f'fill="#444">{"N, the number of elements" if by_n else "the layout and the keys"}</text>')
    for s, (op, w, row) in enumerate(series):
        lx, ly = left + (s % columns) * (width - left) / 2, bottom + plot_h + 60 + 22 * (s // columns)
        out += [f'<line x1="{lx:.1f}" x2="{lx + 34:.1f}" y1="{ly - 4}" y2="{ly - 4}" stroke="{row["colour"]}" '
                f'stroke-width="2" {dash(row)}/>', mark(row, lx + 17, ly - 4),
                f'<text x="{lx + 42:.1f}" y="{ly}">{html.escape(label(op, w, plain=True))}</text>']
    return "\n".join(out + ["</svg>"]) + "\n"


# ---- render and check ----

BLOCK = re.compile(r"(<!-- report.py: (\w+) begin -->).*?(<!-- report.py: \2 end -->)", re.S)
SUMMARY = re.compile(r"<!-- performance summary begin -->.*?<!-- performance summary end -->", re.S)


def rendered(readme):
    """Every file the data renders to: path -> text."""
    counts = json.load(open(COUNTS))["counts"] if os.path.exists(COUNTS) else []
    f = Figures(json.load(open(RESULTS)), counts)
    b = blocks(f)
    files = {os.path.join(HERE, "results.md"): results_md(f)}
    for chart in T["Charts"]:
        files[os.path.join(HERE, f"chart-{chart['chart']}.svg")] = chart_svg(f, chart)
    for path in (os.path.join(HERE, "README.md"), readme):
        files[path] = BLOCK.sub(lambda m: f"{m.group(1)}\n{b[m.group(2)]}\n{m.group(3)}", open(path).read())
    return f, files


def prose_figures(path, text):
    """A figure in prose escapes the check: measured figures stand only in
    the generated blocks."""
    prose = re.sub(r"<!--.*?-->|\(\S*\.svg\)|```.*?```|`[^`]*`", "", BLOCK.sub("", text), flags=re.S)
    return [f"{os.path.relpath(path)}: '{m.group(0)}' stands outside a generated block"
            for m in re.finditer(r"(?<![\w.,])\d+\.\d+|\d+(\.\d+)? ?(times|percent|%)", prose)]


def check(readme):
    f, files = rendered(readme)
    errors = [f"{os.path.relpath(p)} is not what the data renders to (bench/report.py render)"
              for p, text in files.items() if not os.path.exists(p) or open(p).read() != text]
    summary = SUMMARY.search(open(readme).read())
    if not summary or "<!-- report.py: readme begin -->" not in summary.group(0):
        errors.append(f"{readme}: no generated block in the performance summary")
    errors += prose_figures(readme, summary.group(0) if summary else "")
    errors += prose_figures("bench/README.md", open(os.path.join(HERE, "README.md")).read())
    for op, a, b, lo, hi, cell in missed(goals(f)):
        goal = f"{'' if lo is None else f'{lo:.2f}..'}{hi:.2f}"
        errors.append(f"goal {op} {a}/{b} {goal}: " + (
            "no figure" if cell is None else f"{cell[2]:.3f} at N = {cell[0]:,}, {cell[1]}, run {cell[3]}"))
    for e in errors:
        print(f"FAIL: {e}", file=sys.stderr)
    if not errors:
        print(f"bench/: every goal of table.md holds in every run of {len(f.builds)} build(s); "
              "the report, charts and blocks are what the data renders to")
    return 1 if errors else 0


def main():
    what = sys.argv[1] if len(sys.argv) > 1 else ""
    if what == "collect":
        collect(sys.argv[2])
    if what == "count":
        write_counts(sort_counts(sys.argv[2]))
    if what in ("collect", "render", "count"):
        for path, text in rendered(README)[1].items():
            open(path, "w").write(text)
            print(f"wrote {os.path.relpath(path)}")
        return 0
    if what == "recount":
        return recount(sys.argv[2])
    if what == "check":
        return check(sys.argv[2] if len(sys.argv) > 2 else README)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
