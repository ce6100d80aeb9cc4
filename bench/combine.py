#!/usr/bin/env python3
"""Several benchmark results as one table: the median of each cell over the results given.

    bench/combine.py results1.md results2.md results3.md
    bench/combine.py --chart ratios.png results1.md results2.md results3.md
    bench/combine.py --record bench.json results1.md results2.md results3.md

Each argument is a results.md that bench/run.sh wrote. Their main tables must have the same rows
and columns (the same scripts, programs and floor). Every numeric cell of the combined table is
the median of that cell over the inputs: for a figure, the median of the runs' medians; for a
ratio column, the median of the runs' ratios, so that each ratio still compares programs that ran
interleaved in the same run. Cells that are not numbers ("-", "5/5") must agree, or are listed
with " / " between them. With --chart, the combined table's per-key ratios are also drawn as a
chart (bench/chart.py) into the PNG file named. With --record, the combined table goes to the JSON
file named too, with when and where the inputs were measured and the median of each
micro-benchmark: the record the documentation's figures are written from (docs/site/regions.py),
which ./dev.sh bench keeps in docs/measured/bench.json.
"""

import json
import re
import statistics
import sys
import tempfile

# The first line of a results.md, as bench/run.sh writes it.
MEASURED = re.compile(r"^Measured (?P<date>\S+) (?P<start>\d\d:\d\d) to (?P<end>\d\d:\d\d) UTC "
                      r"on (?P<machine>[^;]+); (?P<runs>\d+) runs of each script.*one-minute "
                      r"load average (?P<low>\d+(?:\.\d+)?) to (?P<high>\d+(?:\.\d+)?)")
# A micro-benchmark's line: its name, time and counters (Google Benchmark's console format).
MICRO = re.compile(r"^(?P<name>\S.*?)_median\s+(?P<time>[\d.]+) (?P<unit>ns|us|ms)\s+[\d.]+ \w+"
                   r"\s+\d+(?P<counters>.*)$")
PER = re.compile(r"per (key|byte)=([\d.]+)(ns|us)")
BYTES = re.compile(r"bytes=([\d.]+)(k?)")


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


def micro(path):
    """The micro-benchmarks of a results file: name to (nanoseconds, what they are per)."""
    found = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = MICRO.match(line.rstrip("\n"))
            if not m:
                continue
            name, counters = m.group("name"), m.group("counters")
            per = PER.search(counters)
            if per:
                ns = float(per.group(2)) * (1000 if per.group(3) == "us" else 1)
                found[name] = (ns, "per " + per.group(1))
            else:
                scale = {"ns": 1, "us": 1000, "ms": 1000000}[m.group("unit")]
                size = BYTES.search(counters)
                if size:
                    n = round(float(size.group(1)) * (1000 if size.group(2) else 1))
                    name += f" ({n:,} byte{'s' if n != 1 else ''} out)"
                found[name] = (float(m.group("time")) * scale, "per update")
    return found


def measured(path):
    with open(path, encoding="utf-8") as f:
        m = MEASURED.match(f.readline())
    if not m:
        sys.exit(f"{path}: its first line does not say when and where it was measured")
    return m


def record(paths, header, rows):
    """The combined results as the documentation's record."""
    meta = [measured(p) for p in paths]
    dates = sorted(m.group("date") for m in meta)
    columns = [c.strip() for c in header[0].strip("|").split("|")]
    micros = [micro(p) for p in paths]
    names = [n for n in micros[0] if all(n in m for m in micros)]
    out = []
    for name in names:
        ns = statistics.median(m[name][0] for m in micros)
        value, unit = (round(ns / 1000, 1), "us") if ns >= 1000 else (round(ns), "ns")
        out.append({"name": name, "value": value, "unit": f"{unit} {micros[0][name][1]}"})
    return {
        "command": "./dev.sh bench",
        "date": dates[0] if dates[0] == dates[-1] else f"{dates[0]} to {dates[-1]}",
        "from": f"{meta[0].group('date')} {meta[0].group('start')}",
        "to": f"{meta[-1].group('date')} {meta[-1].group('end')}",
        "machine": meta[0].group("machine"),
        "rounds": len(paths),
        "runs": int(meta[0].group("runs")),
        "load": {"min": min(float(m.group("low")) for m in meta),
                 "max": max(float(m.group("high")) for m in meta)},
        "table": {"columns": columns, "rows": rows},
        "micro": out,
    }


def main(paths):
    chart = record_file = None
    while paths[:1] in (["--chart"], ["--record"]):
        if len(paths) < 2:
            sys.exit(__doc__)
        if paths[0] == "--chart":
            chart = paths[1]
        else:
            record_file = paths[1]
        paths = paths[2:]
    if not paths:
        sys.exit(__doc__)
    tables = [main_table(p) for p in paths]
    header, first = tables[0]
    for path, (h, rows) in zip(paths, tables):
        if h != header or [r[:2] for r in rows] != [r[:2] for r in first]:
            sys.exit(f"{path}: not the same table as {paths[0]}")
    out = list(header)
    combined = []
    for i, row in enumerate(first):
        cells = row[:2] + [combine([t[1][i][c] for t in tables]) for c in range(2, len(row))]
        combined.append(cells)
        out.append("| " + " | ".join(cells) + " |")
    print("\n".join(out))
    if record_file:
        with open(record_file, "w", encoding="utf-8") as f:
            json.dump(record(paths, header, combined), f, indent=2, ensure_ascii=False)
            f.write("\n")
    if chart:
        import chart as chart_module  # bench/chart.py, beside this file

        with tempfile.NamedTemporaryFile("w", suffix=".md", encoding="utf-8") as f:
            f.write("\n".join(out) + "\n")
            f.flush()
            chart_module.main([f.name, chart])


if __name__ == "__main__":
    main(sys.argv[1:])
