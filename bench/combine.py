#!/usr/bin/env python3
"""Several benchmark results as one table: the median of each cell over the results given.

    bench/combine.py results1.md results2.md results3.md
    bench/combine.py --chart ratios.png results1.md results2.md results3.md

Each argument is a results.md that bench/run.sh wrote. Their main tables must have the same rows
and columns (the same scripts, programs and floor). Every numeric cell of the combined table is
the median of that cell over the inputs: for a figure, the median of the runs' medians; for a
ratio column, the median of the runs' ratios, so that each ratio still compares programs that ran
interleaved in the same run. Cells that are not numbers ("-", "5/5") must agree, or are listed
with " / " between them. With --chart, the combined table's per-key ratios are also drawn as a
chart (bench/chart.py) into the PNG file named.
"""

import statistics
import sys
import tempfile


def main_table(path):
    """The first Markdown table in the file, as (header lines, rows of cells)."""
    lines = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("|"):
                lines.append(line.rstrip("\n"))
            elif lines:
                break
    if len(lines) < 2:
        sys.exit(f"{path}: no table")
    rows = [[c.strip() for c in line.strip("|").split("|")] for line in lines[2:]]
    return lines[:2], rows


def number(cell):
    try:
        return float(cell)
    except ValueError:
        return None


def fmt(v):
    """As the harness prints figures: no decimals from 100 on, one from 10, two below."""
    a = abs(v)
    if a == 0 or a >= 100:
        return f"{v:.0f}"
    return f"{v:.1f}" if a >= 10 else f"{v:.2f}"


def combine(cells):
    values = [number(c) for c in cells]
    if all(v is not None for v in values):
        if len(cells) % 2:
            # The middle input as printed: "0.00" stays a small figure, not a zero.
            return sorted(zip(values, cells))[len(cells) // 2][1]
        return fmt(statistics.median(values))
    distinct = list(dict.fromkeys(cells))
    return distinct[0] if len(distinct) == 1 else " / ".join(cells)


def main(paths):
    chart = None
    if paths[:1] == ["--chart"]:
        if len(paths) < 2:
            sys.exit(__doc__)
        chart, paths = paths[1], paths[2:]
    if not paths:
        sys.exit(__doc__)
    tables = [main_table(p) for p in paths]
    header, first = tables[0]
    for path, (h, rows) in zip(paths, tables):
        if h != header or [r[:2] for r in rows] != [r[:2] for r in first]:
            sys.exit(f"{path}: not the same table as {paths[0]}")
    out = list(header)
    for i, row in enumerate(first):
        cells = row[:2] + [combine([t[1][i][c] for t in tables]) for c in range(2, len(row))]
        out.append("| " + " | ".join(cells) + " |")
    print("\n".join(out))
    if chart:
        import chart as chart_module  # bench/chart.py, beside this file

        with tempfile.NamedTemporaryFile("w", suffix=".md", encoding="utf-8") as f:
            f.write("\n".join(out) + "\n")
            f.flush()
            chart_module.main([f.name, chart])


if __name__ == "__main__":
    main(sys.argv[1:])
