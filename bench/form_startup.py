#!/usr/bin/env python3
"""Start-up of vellumix-form against the demonstration: from starting the program on a fresh
80 x 25 pseudo-terminal to the form painted and waiting for a key, the moment the cursor is shown
in the first field (the renderer's "cursor shown" sequence, which both programs send once, at
the end of their first full screen). Each run ends with Esc, not timed.

    bench/form_startup.py [--runs N] [--rounds R] [--record FILE] DEMO FORM_COMMAND

The programs run interleaved, one run of each in turn, so that a machine's load falls on all of
them alike:
  demo        the demonstration: six lines of introduction and five fields
  form-five   vellumix-form with the demonstration's five fields, prompts and pictures
  form-one    vellumix-form with one field
  version     vellumix-form --version: the process starting and ending, nothing drawn
Prints, for each, the median, the fastest and the 90th percentile in milliseconds; with --rounds,
that many times over, one table a round. With --record, the rounds also go to FILE as JSON: the
record the documentation's figures are written from (docs/site/regions.py), which ./dev.sh bench
keeps in docs/measured/form_startup.json.
"""

import argparse
import datetime
import fcntl
import json
import os
import select
import statistics
import struct
import subprocess
import sys
import termios
import time

ROWS, COLS = 25, 80
SHOW_CURSOR = b"\x1b[?25h"
ESC = b"\x1b"
TIMEOUT_S = 10.0

DEMO_FIELDS = [
    ("Accepts Unedited Input  --> ", " "),
    ("Accepts Alpha Only      --> ", "A"),
    ("Forces Upper Case       --> ", "!"),
    ("Accepts Numeric Only    --> ", "#"),
    ("Numeric Right Justified --> ", "9"),
]


def form_five(command):
    args = [command, "--title", "VELLUMIX by Dorvane."]
    for i, (prompt, picture) in enumerate(DEMO_FIELDS):
        args += ["--field", prompt, "--picture", picture, "--width", "5" if i == 4 else "25"]
        if i == 0:
            args += ["--at", "10,12"]
    return args


def run_once(argv, until_painted):
    """Milliseconds from the start to the form painted (or to the end, for a program that
    paints nothing)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    start = time.perf_counter()
    # A session of its own, the pseudo-terminal its controlling terminal: a form refuses a
    # terminal that is not.
    proc = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, env=env,
                            start_new_session=True,
                            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
    os.close(slave)
    seen = b""
    elapsed = None
    deadline = start + TIMEOUT_S
    try:
        while True:
            left = deadline - time.perf_counter()
            if left <= 0:
                raise RuntimeError(f"{argv[0]}: nothing painted within {TIMEOUT_S} s")
            ready, _, _ = select.select([master], [], [], left)
            if not ready:
                continue
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the program has ended and the terminal is gone
                chunk = b""
            if not chunk:
                break
            seen += chunk
            if until_painted and elapsed is None and SHOW_CURSOR in seen:
                elapsed = time.perf_counter() - start
                os.write(master, ESC)
        if elapsed is None:
            elapsed = time.perf_counter() - start
    finally:
        proc.wait(timeout=TIMEOUT_S)
        os.close(master)
    if until_painted and SHOW_CURSOR not in seen:
        raise RuntimeError(f"{argv[0]}: ended without painting a form")
    return elapsed * 1000.0


def one_round(programs, runs):
    """Each program's median, fastest and 90th percentile over `runs` interleaved runs."""
    times = {name: [] for name in programs}
    for _ in range(runs):
        for name, (argv, painted) in programs.items():
            times[name].append(run_once(argv, painted))
    out = {}
    for name, t in times.items():
        t.sort()
        out[name] = {"median": round(statistics.median(t), 2), "fastest": round(t[0], 2),
                     "p90": round(t[min(len(t) - 1, int(0.9 * len(t)))], 2)}
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--record")
    parser.add_argument("demo")
    parser.add_argument("form_command")
    a = parser.parse_args()
    programs = {
        "demo": ([a.demo], True),
        "form-five": (form_five(a.form_command), True),
        "form-one": ([a.form_command, "--field", "Name"], True),
        "version": ([a.form_command, "--version"], False),
    }
    rounds = []
    loads = []
    for r in range(a.rounds):
        loads.append(os.getloadavg()[0])
        rounds.append(one_round(programs, a.runs))
        loads.append(os.getloadavg()[0])
        print(f"start-up to the form painted, round {r + 1} of {a.rounds}, {a.runs} runs each, "
              "interleaved; milliseconds")
        print(f"{'program':<10} {'median':>8} {'fastest':>8} {'p90':>8}")
        for name, t in rounds[-1].items():
            print(f"{name:<10} {t['median']:8.2f} {t['fastest']:8.2f} {t['p90']:8.2f}")
    if a.record:
        with open(a.record, "w", encoding="utf-8") as f:
            json.dump({"command": "./dev.sh bench",
                       "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d"),
                       "machine": f"{os.cpu_count()} processors", "runs": a.runs,
                       "load": {"min": round(min(loads), 2), "max": round(max(loads), 2)},
                       "rounds": rounds}, f, indent=2)
            f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
