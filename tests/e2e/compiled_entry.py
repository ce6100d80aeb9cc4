"""Compiled terminfo entries, written here for tests: a TERM name the tests control, with exactly
the capabilities they give it, in a directory laid out as the terminal database is (x/xterm).

    compiled_entry.write(directory, name, strings)

`strings` maps a standard string capability's index (its place in the compiled string table) to
its bytes. The entry is in the legacy format, with no boolean, the number `cols` 80 and `lines`
25, and no extended section.
"""
import os
import struct

LEGACY_MAGIC = 0o432

# Standard string capabilities by their index in the compiled table.
CUP = 10  # cursor addressing
KNP = 81  # PgDn
RMKX = 88  # keypad local
SMKX = 89  # keypad transmit

COLS = 0  # number index of cols
LINES = 2  # number index of lines


def entry_bytes(name: str, strings: dict) -> bytes:
    names = name.encode() + b"|written by the tests"
    count = max(strings) + 1 if strings else 0
    table = b""
    offsets = []
    for i in range(count):
        if i in strings:
            offsets.append(len(table))
            table += strings[i] + b"\0"
        else:
            offsets.append(-1)
    numbers = [-1, -1, -1]
    numbers[COLS] = 80
    numbers[LINES] = 25
    out = struct.pack("<6h", LEGACY_MAGIC, len(names) + 1, 0, len(numbers), count, len(table))
    out += names + b"\0"
    if len(out) % 2:
        out += b"\0"
    out += b"".join(struct.pack("<h", n) for n in numbers)
    out += b"".join(struct.pack("<h", o) for o in offsets)
    return out + table


def write(directory: str, name: str, strings: dict) -> str:
    path = os.path.join(directory, name[0], name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(entry_bytes(name, strings))
    return path
