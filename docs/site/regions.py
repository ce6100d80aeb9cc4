#!/usr/bin/env python3
"""The generated parts of the Markdown pages: each guide's table of contents, and every measured
figure, so that neither can go stale unseen.

A page marks them as regions, which read as nothing on a forge and in the site:

    <!-- contents -->               a page's table of contents: a list of links to its headings
    ...                             of levels 2 and 3, written from the headings themselves
    <!-- /contents -->

    <!-- measured web table -->     a block written from a measuring command's latest output
    ...
    <!-- /measured -->

    ... <!-- figure web chromium/first_load/median -->55,443<!-- /figure --> bytes ...

A figure names its record and a key in it. The records are the measuring commands' latest
outputs, committed in docs/measured/ and written by the commands themselves:

    web.json           ./dev.sh web measure       (web/measure.js)
    bench.json         ./dev.sh bench             (bench/run.sh, through bench/combine.py)
    form_startup.json  ./dev.sh bench             (bench/form_startup.py)

A key is a path into the record's JSON ("chromium/first_load/median"); in bench.json, a cell of
the main table is named "script | figure | column". A command that writes a record then runs
`regions.py write`, so the pages follow it; `regions.py check`, which ctest runs, fails when a
page says what its record does not (a figure edited by hand, a record committed without its
pages) or when a table of contents is not its page's.

    regions.py check [--only contents|figures] [FILE...]   (default: every page, pages.py)
    regions.py write [--only contents|figures] [FILE...]
"""
import difflib
import json
import os
import re
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import markdown  # noqa: E402  (beside this file)
import pages  # noqa: E402

ROOT = pages.ROOT
RECORDS = os.path.join(ROOT, "docs", "measured")
BLOCK_START = re.compile(r"^<!-- (contents|measured) ?(.*?) -->$")
BLOCK_END = re.compile(r"^<!-- /(contents|measured) -->$")
FIGURE = re.compile(r"<!-- figure (\w+) (.+?) -->(.*?)<!-- /figure -->")


class Missing(Exception):
    pass


# --- Records and how their values are written ---

def load_records():
    records = {}
    if os.path.isdir(RECORDS):
        for name in sorted(os.listdir(RECORDS)):
            if name.endswith(".json"):
                with open(os.path.join(RECORDS, name), encoding="utf-8") as f:
                    records[name[:-5]] = json.load(f)
    return records


def number(v):
    """A figure as the pages write it: whole numbers with thousands separators; others with two
    decimals below 10, one below 100, none from 100 on."""
    if isinstance(v, bool):
        return "yes" if v else "no"
    if isinstance(v, int):
        return f"{v:,}"
    if isinstance(v, float):
        a = abs(v)
        return f"{v:,.0f}" if a >= 100 else f"{v:.1f}" if a >= 10 else f"{v:.2f}"
    return str(v)


def lookup(records, source, key):
    if source not in records:
        raise Missing(f"no record docs/measured/{source}.json")
    record = records[source]
    if " | " in key:  # a cell of a table: "row | figure | column"
        row_name, figure, column = (k.strip() for k in key.split(" | "))
        table = record.get("table")
        if not table:
            raise Missing(f"{source}: no table")
        if column not in table["columns"]:
            raise Missing(f"{source}: no column {column!r}")
        for row in table["rows"]:
            if row[0] == row_name and row[1] == figure:
                return row[table["columns"].index(column)]
        raise Missing(f"{source}: no row {row_name!r} | {figure!r}")
    value = record
    for part in key.split("/"):
        if isinstance(value, dict) and part in value:
            value = value[part]
        elif isinstance(value, list) and part.isdigit() and int(part) < len(value):
            value = value[int(part)]
        else:
            raise Missing(f"{source}: no {key!r}")
    return value


def figure(records, source, key):
    return number(lookup(records, source, key))


# --- The blocks ---

def web_table(records):
    web = records.get("web")
    if not web:
        raise Missing("no record docs/measured/web.json")
    engines = [e for e in ("chromium", "firefox") if e in web["engines"]]
    names = {"chromium": "Chromium", "firefox": "Firefox"}

    def ms(v):  # a time, whole or not in the record, written as a time
        return number(float(v))

    def span(m):
        return f"median {ms(m['median'])} ms ({ms(m['min'])} to {ms(m['max'])})"

    def cells(f):
        return " | ".join(f(web["engines"][e]) for e in engines)

    rows = [
        "| | " + " | ".join(names[e] for e in engines) + " |",
        "|---|" + "---|" * len(engines),
        "| the demo page's first load on the wire (headers included, brotli): HTML, `page.js`, "
        "`glyphs.bin`, the program's `.js` and `.wasm` | "
        + cells(lambda e: f"{number(e['first_load']['median'])} bytes") + " |",
        f"| keydown to the cells drawn, {web['keys']} keys (letters, cursor moves, Backspace) | "
        + cells(lambda e: span(e["drawn"]) + f", max {ms(e['drawn']['worst'])} ms") + " |",
        "| keydown to the next animation frame, the one that shows them | "
        + cells(lambda e: span(e["frame"]) + f", max {ms(e['frame']['worst'])} ms") + " |",
        f"| input event to the cells drawn, {web['inserted']} characters sent as input events "
        "alone (Chromium: `Input.insertText`; Firefox: the `insertText` command) | "
        + cells(lambda e: span(e["inserted"]) + f", max {ms(e['inserted']['worst'])} ms") + " |",
        f"| the main thread's busy time while the program waits for a key, cursor blinking, the "
        f"focus in the field, over {web['idle_s']} s | "
        + cells(lambda e: span(e["busy"]) if "busy" in e else "not measured") + " |",
        "| response headers | " + cells(
            lambda e: ", ".join(f"`{h}`" for h in e["headers"])
            + f"; `crossOriginIsolated` is {str(e['isolated']).lower()}") + " |",
        "| requests to another origin | "
        + cells(lambda e: ", ".join(e["foreign"]) or "none") + " |",
    ]
    return rows


def bench_table(records):
    table = bench(records)["table"]
    return markdown_table(table["columns"], table["rows"], numeric_from=2)


def markdown_table(columns, rows, numeric_from):
    out = ["| " + " | ".join(columns) + " |",
           "|" + "".join("---|" if i < numeric_from else "---:|" for i in range(len(columns)))]
    out += ["| " + " | ".join(str(c) for c in row) + " |" for row in rows]
    return out


def bench(records):
    record = records.get("bench")
    if not record:
        raise Missing("no record docs/measured/bench.json")
    return record


def bench_glance(records):
    """The per-key ratios the chart draws: CPU and bytes per key against the peer and the floor
    (bytes against the floor computed, the floor writing one byte per typed key)."""
    rows = []
    for script in ("typing", "overtype", "paste", "paste2x"):
        cpu_peer = lookup(records, "bench", f"{script} | CPU per key, us | vellumix / peer")
        cpu_floor = lookup(records, "bench", f"{script} | CPU per key, us | vellumix / floor")
        bytes_peer = lookup(records, "bench", f"{script} | bytes per key | vellumix / peer")
        floor_bytes = float(lookup(records, "bench", f"{script} | bytes per key | floor"))
        mine = float(lookup(records, "bench", f"{script} | bytes per key | vellumix"))
        bytes_floor = number(mine / floor_bytes) if floor_bytes else "-"
        rows.append([script, cpu_peer, cpu_floor, bytes_peer, bytes_floor])
    return markdown_table(["script", "CPU per key / peer", "CPU per key / floor",
                           "bytes per key / peer", "bytes per key / floor"], rows, numeric_from=1)


def bench_micro(records):
    rows = [[m["name"], f"{number(m['value'])} {m['unit']}"] for m in bench(records)["micro"]]
    return markdown_table(["benchmark", "time"], rows, numeric_from=1)


# The benchmark's goals: what each figure should be, as the benchmark set them. A goal is met
# when every figure it names is within its bound.
GOALS = [
    ("idle: zero clock ticks over 5 s", [("startup | idle 5 s, clock ticks | vellumix", 0)]),
    ("Esc to exit within 30 ms, where the terminal does not speak the keyboard protocol",
     [(f"{s} | Esc to exit, ms | vellumix", 30) for s in ("startup", "typing", "overtype")]),
    ("CPU per typed key within 1.5 times the floor's",
     [(f"{s} | CPU per key, us | vellumix / floor", 1.5) for s in ("typing", "overtype")]),
    ("CPU per typed key at most 0.55 of the peer's when typing, 0.64 when overtyping",
     [("typing | CPU per key, us | vellumix / peer", 0.55),
      ("overtype | CPU per key, us | vellumix / peer", 0.64)]),
    ("bytes per key at most the peer's, aiming at half",
     [(f"{s} | bytes per key | vellumix / peer", 1.0) for s in ("typing", "overtype", "paste",
                                                                "paste2x")]),
    ("one typed character about one byte: at most 1.25 bytes per key overtyping",
     [("overtype | bytes per key | vellumix", 1.25)]),
    ("a paste linear: twice the paste at most 2.2 times as long",
     [("paste2x vs paste | first key to last update, ms, ratio | vellumix", 2.2)]),
]


def bench_goals(records):
    rows = []
    for goal, bounds in GOALS:
        got = []
        met = True
        for key, bound in bounds:
            value = lookup(records, "bench", key)
            script = key.split(" | ")[0]
            got.append(f"{value} ({script})" if len(bounds) > 1 else str(value))
            met = met and float(value) <= bound
        rows.append([goal, ("met: " if met else "**not met**: ") + ", ".join(got)])
    correct = [r for r in bench(records)["table"]["rows"] if r[1].startswith("screen correct")]
    all_correct = all(r[2] == r[3] and r[2].split("/")[0] == r[2].split("/")[1] for r in correct)
    rows.append(["every script's screen correct at the end, in every run",
                 ("met" if all_correct else "**not met**") + ": "
                 + ", ".join(f"{r[2]} ({r[0]})" for r in correct)])
    return markdown_table(["goal", "result"], rows, numeric_from=2)


def startup_table(records):
    record = records.get("form_startup")
    if not record:
        raise Missing("no record docs/measured/form_startup.json")
    rounds = record["rounds"]
    columns = ["program"] + [f"round {i + 1}" for i in range(len(rounds))]
    rows = []
    for name in rounds[0]:
        rows.append([name] + [f"{number(r[name]['median'])} ({number(r[name]['fastest'])}, "
                              f"{number(r[name]['p90'])})" for r in rounds])
    return markdown_table(columns, rows, numeric_from=1)


BLOCKS = {
    "web table": web_table,
    "bench table": bench_table,
    "bench glance": bench_glance,
    "bench micro": bench_micro,
    "bench goals": bench_goals,
    "startup table": startup_table,
}


# --- Tables of contents ---

def contents(lines):
    """The list of links to a page's headings of levels 2 and 3."""
    out = []
    for h in markdown.headings(lines):
        if h.level in (2, 3):
            text = markdown.FIGURE_MARK.sub("", h.text)
            out.append("  " * (h.level - 2) + f"- [{text}](#{h.anchor})")
    return out


# --- A page ---

def render(path, lines, records, only):
    """The page with its regions as their sources give them, and the problems found: each
    (stale, message), stale when the page says other than its source, else an error (a region
    without its end, a record or key that is not there)."""
    out, problems, i = [], [], 0
    skip = markdown.code_lines(lines)
    while i < len(lines):
        line = lines[i]
        start = BLOCK_START.match(line) if i not in skip else None
        if start:
            kind, name = start.group(1), start.group(2)
            j = i + 1
            while j < len(lines) and not BLOCK_END.match(lines[j]):
                j += 1
            if j == len(lines):
                problems.append((False, f"{path}:{i + 1}: the region {kind} {name} has no end"))
                out.append(line)
                i += 1
                continue
            body = lines[i + 1:j]
            wanted = body
            try:
                if kind == "contents" and only in (None, "contents"):
                    wanted = contents(lines)
                elif kind == "measured" and only in (None, "figures"):
                    if name not in BLOCKS:
                        raise Missing(f"no block named {name!r}")
                    wanted = BLOCKS[name](records)
            except Missing as e:
                problems.append((False, f"{path}:{i + 1}: {kind} {name}: {e}"))
            if wanted != body:
                source = "its headings give" if kind == "contents" else "its record gives"
                differ = [f"\n    {'it says:   ' if d[0] == '-' else 'it should: '} {d[1:]}"
                          for d in difflib.unified_diff(body, wanted, lineterm="", n=0)
                          if d[:1] in "-+" and not d.startswith(("---", "+++"))]
                problems.append((True, f"{path}:{i + 2}: the {kind} region {name} is not what "
                                       f"{source}:" + "".join(differ)))
            out += [line] + wanted + [lines[j]]
            i = j + 1
            continue
        if i not in skip and only in (None, "figures"):
            def replace(m):
                try:
                    value = figure(records, m.group(1), m.group(2))
                except Missing as e:
                    problems.append((False, f"{path}:{i + 1}: figure {m.group(1)} {m.group(2)}: {e}"))
                    return m.group(0)
                if value != m.group(3):
                    problems.append((True, f"{path}:{i + 1}: the figure {m.group(1)} {m.group(2)} "
                                           f"says {m.group(3)!r}; its record says {value!r}"))
                return f"<!-- figure {m.group(1)} {m.group(2)} -->{value}<!-- /figure -->"
            # Figures outside code: one written in a code span is an example of one.
            hidden = markdown.masked(line)
            for m in reversed(list(FIGURE.finditer(hidden))):
                line = line[:m.start()] + replace(FIGURE.match(line, m.start())) + line[m.end():]
        out.append(line)
        i += 1
    return out, problems


def main(argv):
    args = argv[1:]
    if not args or args[0] not in ("check", "write"):
        sys.exit(__doc__)
    mode, args, only = args[0], args[1:], None
    if args[:1] == ["--only"] and len(args) > 1 and args[1] in ("contents", "figures"):
        only, args = args[1], args[2:]
    files = args or [os.path.join(ROOT, p) for p, _ in pages.PAGES]
    records = load_records()
    failed = False
    for path in files:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        out, problems = render(path, lines, records, only)
        if mode == "write":
            if out != lines:
                with open(path, "w", encoding="utf-8") as f:
                    f.write("\n".join(out))
                print(f"regions: wrote {os.path.relpath(path, ROOT)}", file=sys.stderr)
            problems = [p for p in problems if not p[0]]  # written: no longer stale
        for _, message in problems:
            print(message, file=sys.stderr)
        failed = failed or bool(problems)
    if mode == "check" and failed:
        print("regions: a page is not what its headings or records give. When a figure was edited "
              "by hand, take it back: the figures are written by the commands that measure them "
              "(docs/measured/). After a page's headings changed, or a record was committed, "
              "run: python3 docs/site/regions.py write", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
