#!/usr/bin/env python3
"""What passed between a terminal and a program under script(1), as the keyboard protocol sees it.

    tests/e2e/protocol_log.py FOLDER [ESC_BOUND_MS]

FOLDER holds the logs of `script -m advanced -T FOLDER/timing -I FOLDER/in.log -O FOLDER/out.log`.
The checks: the program asked for the terminal's keyboard flags once and the terminal answered;
the program pushed the disambiguate flag once, and popped it once, after. With ESC_BOUND_MS, also:
the terminal sent Esc as CSI 27 u, and the program gave the terminal back (its pop) within that
many milliseconds of the moment script(1) read the Esc; the time is printed.

Exit status 0 when every check holds; 2 when all but the bound do (a busy machine may hold the
program up once: the caller may measure again); 1 otherwise, each problem on a line of its own.
"""
import re
import sys

QUERY = b"\x1b[?u"
ANSWER = re.compile(rb"\x1b\[\?\d+u")
PUSH = b"\x1b[>1u"
POP = b"\x1b[<u"
ESC_KEY = b"\x1b[27u"


def log(folder, name):
    """The bytes of one of script(1)'s logs, without its first and last lines, which are its own."""
    with open("%s/%s.log" % (folder, name), "rb") as f:
        data = f.read()
    return data[data.index(b"\n") + 1:data.rindex(b"\nScript done")]


def first_time(folder, stream, data, needle):
    """The time, in seconds from the start of the timing log, of the entry of `stream` ("I" or
    "O") that completed the first `needle` in `data` (that stream's log); None if none did. Each
    entry of the log is the stream, the seconds since the entry before, and its byte count."""
    clock, end = 0.0, 0
    with open(folder + "/timing") as f:
        for line in f:
            kind, delay, size = line.split()[:3]
            if kind not in ("I", "O"):
                continue
            clock += float(delay)
            if kind != stream:
                continue
            end += int(size)
            if needle in data[:end]:
                return clock
    return None


def main():
    folder = sys.argv[1]
    bound = float(sys.argv[2]) if len(sys.argv) > 2 else None
    out, typed = log(folder, "out"), log(folder, "in")
    problems = []
    late = False
    if out.count(QUERY) != 1 or not ANSWER.search(typed):
        problems.append("the flags not asked for once and answered")
    if out.count(PUSH) != 1 or out.count(POP) != 1:
        problems.append("want one push and one pop, got %d and %d" % (out.count(PUSH),
                                                                       out.count(POP)))
    elif out.index(PUSH) > out.index(POP):
        problems.append("the pop came before the push")
    if bound is not None:
        arrived = first_time(folder, "I", typed, ESC_KEY)
        popped = first_time(folder, "O", out, POP)
        if arrived is None:
            problems.append("Esc did not come as CSI 27 u: %r" % typed[-40:])
        elif popped is None or popped < arrived:
            problems.append("no pop after Esc")
        else:
            took = (popped - arrived) * 1000
            print("the terminal given back %.2f ms after Esc arrived" % took)
            if took >= bound:
                late = True
                print("Esc answered %.1f ms after it came, want under %g ms" % (took, bound))
    for p in problems:
        print(p)
    return 1 if problems else 2 if late else 0


if __name__ == "__main__":
    sys.exit(main())
