#!/usr/bin/env python3
"""The standing at a glance: the ratios of the benchmark's main table as a bar chart (gnuplot).

    bench/chart.py RESULTS.md CHART.png

RESULTS.md is a table that bench/run.sh or bench/combine.py wrote. For each script that types keys
(typing, overtype, paste, paste2x) the chart shows vellumix's CPU per key and bytes per key as a
ratio to the peer's and to the floor's, on a log scale around 1: a bar below the line at 1 is a
cost below the other program's. Each bar is labelled with its ratio as the table gives it, or
computed from the table's figures where the table has no ratio column for it (bytes per key
against the floor); a ratio that cannot be computed (the floor wrote no byte) has no bar. A ratio
too small for the scale is drawn at its bottom, labelled with its value.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from combine import main_table  # noqa: E402  (bench/combine.py, beside this file)

SCRIPTS = ("typing", "overtype", "paste", "paste2x")
# The bars of each script: (label, figure row, column of the ratio or None to compute it).
BARS = (
    ("CPU per key / peer", "CPU per key, us", "vellumix / peer"),
    ("CPU per key / floor", "CPU per key, us", "vellumix / floor"),
    ("bytes per key / peer", "bytes per key", "vellumix / peer"),
    ("bytes per key / floor", "bytes per key", None),
)
BOTTOM, TOP = 0.005, 50.0  # the scale's ends


def read_table(path):
    """The main table: {(script, figure): {column: cell}}."""
    header, rows = main_table(path)
    columns = [c.strip() for c in header[0].strip("|").split("|")]
    return {(cells[0], cells[1]): dict(zip(columns, cells)) for cells in rows}


def number(cell):
    try:
        return float(cell)
    except (TypeError, ValueError):
        return None


def fmt(v):
    return f"{v:.0f}" if v >= 100 else f"{v:.1f}" if v >= 10 else f"{v:.2f}"


def ratios(table):
    """For each script present, the bars' (value, label) pairs; value None where there is no bar."""
    rows = []
    for script in SCRIPTS:
        bars = []
        for _, figure, column in BARS:
            row = table.get((script, figure))
            if row is None:
                bars.append((None, ""))
                continue
            if column is not None:
                cell = row.get(column)
                value = number(cell)
                bars.append((value, cell if value is not None else ""))
                continue
            ours, floor = number(row.get("vellumix")), number(row.get("floor"))
            if ours is None or not floor:
                bars.append((None, ""))
            else:
                bars.append((ours / floor, fmt(ours / floor)))
        if any(v is not None for v, _ in bars):
            rows.append((script, bars))
    return rows


def draw(rows, png):
    n = len(BARS)
    with tempfile.TemporaryDirectory() as work:
        data = os.path.join(work, "ratios.dat")
        with open(data, "w", encoding="utf-8") as f:
            for i, (script, bars) in enumerate(rows):
                cells = [script]
                for value, label in bars:
                    shown = "NaN" if value is None else repr(max(value, BOTTOM))
                    cells += [shown, '"' + label + '"']
                f.write(" ".join(cells) + "\n")
        plots = []
        for j, (title, _, _) in enumerate(BARS):
            plots.append(f"'{data}' using {2 + 2 * j}:xtic(1) title '{title}'")
        # Each label above its bar: cluster i's bar j stands at i + (j - (n - 1) / 2) / (n + 1).
        for j in range(n):
            x = f"($0 + ({j} - {(n - 1) / 2}) / {n + 1})"
            plots.append(f"'{data}' using {x}:(${2 + 2 * j} * 1.15):{3 + 2 * j} "
                         "with labels font ',9' notitle")
        script = "\n".join([
            "set terminal pngcairo size 960,520 font 'sans,11'",
            f"set output '{png}'",
            "set title \"vellumix's cost per typed key, as a ratio to the peer's and the floor's"
            " (below 1: vellumix costs less)\"",
            "set datafile missing 'NaN'",
            "set style data histograms",
            "set style histogram clustered gap 1",
            "set style fill solid 0.85 border -1",
            "set boxwidth 0.9",
            "set logscale y",
            f"set yrange [{BOTTOM}:{TOP}]",
            "set ytics ('0.01' 0.01, '0.1' 0.1, '0.5' 0.5, '1' 1, '2' 2, '10' 10)",
            "set grid ytics",
            "set key top left",
            "set xtics nomirror",
            "set arrow from graph 0, first 1 to graph 1, first 1 nohead lw 2 dt 2 lc rgb '#444444'",
            "plot " + ", \\\n     ".join(plots),
        ])
        subprocess.run(["gnuplot"], input=script, text=True, check=True)


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    rows = ratios(read_table(argv[0]))
    if not rows:
        sys.exit(f"{argv[0]}: no per-key figures to chart")
    draw(rows, argv[1])
    print(f"Chart written to {argv[1]}", file=sys.stderr)


if __name__ == "__main__":
    main(sys.argv[1:])
