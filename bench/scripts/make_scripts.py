#!/usr/bin/env python3
"""Writes the benchmark's key scripts, and checks them.

    make_scripts.py          writes typing.keys, overtype.keys, paste.keys, paste2x.keys,
                             startup.keys and esc_protocol.keys here
    make_scripts.py --check  fails unless the files here are exactly what it would write, and
                             every script stays inside the form and ends with the screen its
                             @expect lines say

The check plays every script on a model of the demonstration's form as the field editor
behaves: a key that would leave the form or end the read early (Up on the first field, Down or
Enter on the last, Left or Backspace in a field's first column, Right in its last, a character
typed into its last column in overwrite mode) is an error. So is a key on which the benchmark's
peer would act differently (see bench/peer/peer_form.cpp): typing in insert mode into a field
whose last column is not blank, or into the last column.

The typing session is a seeded random walk over those rules, so it is the same on every machine.
"""
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

VALUE_COL = 41                     # 1-based column of every field's first character
FIRST_ROW = 10
WIDTHS = [25, 25, 25, 25, 5]
KINDS = ["any", "alpha", "upper", "digits", "digits"]
JUSTIFIED = 4                      # index of the right-justified field
TYPING_KEYS = 12000                # keys of the typing session before its Esc
SEED = 7

TOKENS = ["Up", "Down", "Left", "Right", "Home", "End", "Ins", "Del", "BS", "Enter", "^Y", "Esc"]


def accepts(kind, c):
    code = ord(c)
    if kind == "alpha":
        return ord("A") <= code <= ord("z")
    if kind == "digits":
        return c.isdigit()
    return 32 <= code <= 126


class Leaves(Exception):
    pass


class Form:
    """The five fields as the field editor edits them, from the first field, all blank."""

    def __init__(self):
        self.values = [[" "] * w for w in WIDTHS]
        self.field = 0
        self.cur = 0
        self.insert = False
        self.ended = False

    def width(self):
        return WIDTHS[self.field]

    def right_justify(self):
        """Leaving the justified field: from the first blank on is dropped, the rest moves right;
        a value without a blank, or that begins with one, stays."""
        v = self.values[self.field]
        if " " in v and v[0] != " ":
            p = v.index(" ")
            v[:] = [" "] * (len(v) - p) + v[:p]

    def can_type(self):
        if self.cur >= self.width() - 1:
            return False
        return not self.insert or self.values[self.field][-1] == " "

    def key(self, k):
        """Plays one key (a character or a token name); raises Leaves when it would leave."""
        if self.ended:
            raise Leaves("key after Esc")
        v = self.values[self.field]
        w = self.width()
        if k == "Esc":
            self.ended = True
        elif k in ("Up", "Down", "Enter"):
            step = -1 if k == "Up" else 1
            if not 0 <= self.field + step < len(WIDTHS):
                raise Leaves(k + " off the form")
            if self.field == JUSTIFIED:
                self.right_justify()
            self.field += step
            self.cur = 0
            self.insert = False
        elif k == "Left":
            if self.cur == 0:
                raise Leaves("Left in the first column")
            self.cur -= 1
        elif k == "Right":
            if self.cur == w - 1:
                raise Leaves("Right in the last column")
            self.cur += 1
        elif k == "Home":
            self.cur = 0
        elif k == "End":
            self.cur = w - 1
        elif k == "Ins":
            self.insert = not self.insert
        elif k == "Del":
            del v[self.cur]
            v.append(" ")
        elif k == "BS":
            if self.cur == 0:
                raise Leaves("Backspace in the first column")
            v[self.cur - 1] = " "
            self.cur -= 1
        elif k == "^Y":
            v[self.cur:] = [" "] * (w - self.cur)
        elif len(k) == 1:
            kind = KINDS[self.field]
            c = k.upper() if kind == "upper" else k
            if not accepts(kind, c):
                return
            if not self.can_type():
                raise Leaves("typing into the last column, or into a full field in insert mode")
            if self.insert:
                v.insert(self.cur, c)
                v.pop()
            else:
                v[self.cur] = c
            self.cur += 1
        else:
            raise Leaves("unknown key " + k)

    def expects(self):
        return [(FIRST_ROW + i, VALUE_COL - 1, ":" + "".join(v) + ":")
                for i, v in enumerate(self.values)]


# --- Writing scripts ---

def render_keys(keys, width=72):
    """Key lines; a line breaks only before a named key, so that none starts with '#' or '@'."""
    lines, line = [], ""
    for k in keys:
        text = "{" + k + "}" if len(k) > 1 else k
        if len(k) > 1 and len(line) >= width:
            lines.append(line)
            line = ""
        line += text
    lines.append(line)
    return lines


def typing_session():
    rng = random.Random(SEED)
    form = Form()
    keys = ["Home"]
    form.key("Home")

    def play(k):
        form.key(k)
        keys.append(k)

    def char_for(kind):
        if rng.random() < 0.04:  # a character the field refuses
            return rng.choice("0123456789") if kind == "alpha" else \
                rng.choice("abcXYZ") if kind == "digits" else "A"
        if kind == "any":
            return rng.choice([chr(c) for c in range(32, 127) if chr(c) not in "{}"])
        if kind == "alpha":
            return rng.choice("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
        if kind == "upper":
            return rng.choice("abcdefghijklmnopqrstuvwxyz0123456789 .,-")
        return rng.choice("0123456789")

    while len(keys) < TYPING_KEYS:
        w = form.width()
        moves = [("type", 45), ("Home", 4), ("End", 4), ("Ins", 3), ("Del", 5), ("^Y", 2),
                 ("Left", 8), ("Right", 8), ("BS", 6), ("Up", 3), ("Down", 3), ("Enter", 2)]
        valid = []
        for name, weight in moves:
            ok = {
                "type": form.can_type(),
                "Left": form.cur > 0,
                "BS": form.cur > 0,
                "Right": form.cur < w - 1,
                "Up": form.field > 0,
                "Down": form.field < len(WIDTHS) - 1,
                "Enter": form.field < len(WIDTHS) - 1,
            }.get(name, True)
            if ok:
                valid.append((name, weight))
        name = rng.choices([n for n, _ in valid], [wt for _, wt in valid])[0]
        if name == "type":
            play(char_for(KINDS[form.field]))
        else:
            play(name)
    return keys, form


def scripts():
    """File name -> text of every script."""
    out = {}
    keys, form = typing_session()
    lines = [
        "# A typing session: %d keys sent one at a time, each once the program has absorbed the" %
        len(keys),
        "# previous one; typing, cursor moves, Home, End, insert mode, Delete, Backspace, Ctrl-Y",
        "# and Up, Down, Enter between the fields, never leaving the form. Written by",
        "# make_scripts.py (seed %d); its --check plays it on a model of the form." % SEED,
        "@mode paced",
    ]
    lines += ["@expect %d %d %s" % e for e in form.expects()]
    lines += render_keys(keys) + ["{Esc}"]
    out["typing.keys"] = "\n".join(lines) + "\n"

    # Runs alternate between two texts, so that every character changes the cell it lands on.
    for name, pairs in (("paste.keys", 2500), ("paste2x.keys", 5000)):
        total = pairs * 40
        out[name] = "\n".join([
            "# A paste of %d characters into the first field, arriving at once: runs of 20" %
            total,
            "# characters, each but the last followed by Home, so the read never ends.",
            "@mode burst",
            "@expect 10 40 :ZYXWVUTSRQPONMLKJIHG     :",
            "@repeat %d" % (pairs - 1),
            "abcdefghijklmnopqrst{Home}ZYXWVUTSRQPONMLKJIHG{Home}",
            "abcdefghijklmnopqrst{Home}ZYXWVUTSRQPONMLKJIHG",
            "{Esc}",
        ]) + "\n"

    out["overtype.keys"] = "\n".join([
        "# Typing in overwrite mode, one key at a time: 400 runs of 24 characters into the first",
        "# field, each followed by Home (the 25th column would leave the field), the runs",
        "# alternating between two texts. What one typed character costs on the wire.",
        "@mode paced",
        "@expect 10 40 :abcdefghijklmnopqrstuvwx :",
        "@repeat 199",
        "abcdefghijklmnopqrstuvwx{Home}ZYXWVUTSRQPONMLKJIHGFEDC{Home}",
        "abcdefghijklmnopqrstuvwx",
        "{Esc}",
    ]) + "\n"

    out["startup.keys"] = "\n".join([
        "# Start-up to the first full screen, five idle seconds, then Esc.",
        "@mode paced",
        "@idle 5",
        "{Esc}",
    ]) + "\n"

    out["esc_protocol.keys"] = "\n".join([
        "# Start-up on a terminal that speaks the keyboard protocol, then Esc: the terminal sends it",
        "# as CSI 27 u to a program that has pushed the disambiguate flag, as a lone Esc to one that",
        "# has not.",
        "@keyboard-protocol",
        "@mode paced",
        "{Esc}",
    ]) + "\n"
    return out


# --- Checking scripts ---

def parse(text, name):
    """Keys and expectations of a script, as the harness reads them."""
    keys, expects, repeat = [], [], 1
    for n, line in enumerate(text.splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        if line.startswith("@"):
            word, _, rest = line[1:].partition(" ")
            if word == "repeat":
                repeat = int(rest)
            elif word == "expect":
                row, col, s = rest.split(" ", 2)
                expects.append((int(row), int(col), s))
            continue
        line_keys, i = [], 0
        while i < len(line):
            if line[i] == "{":
                j = line.index("}", i)
                token = line[i + 1:j]
                if token not in TOKENS:
                    sys.exit("%s:%d: unknown key {%s}" % (name, n, token))
                line_keys.append(token)
                i = j + 1
            else:
                line_keys.append(line[i])
                i += 1
        keys += line_keys * repeat
        repeat = 1
    return keys, expects


def check(files):
    for name, text in sorted(files.items()):
        keys, expects = parse(text, name)
        if not keys or keys[-1] != "Esc":
            sys.exit("%s: the last key must be Esc" % name)
        form = Form()
        for i, k in enumerate(keys):
            try:
                form.key(k)
            except Leaves as e:
                sys.exit("%s: key %d (%s) leaves the form: %s" % (name, i + 1, k, e))
        shown = {(r, c): s for r, c, s in form.expects()}
        for r, c, s in expects:
            if shown.get((r, c)) != s:
                sys.exit("%s: @expect %d %d does not match the model: %r" %
                         (name, r, c, shown.get((r, c))))
        print("%s: %d keys stay in the form; %d expectations hold" %
              (name, len(keys), len(expects)))


def main():
    wanted = scripts()
    if sys.argv[1:] == ["--check"]:
        for name, text in wanted.items():
            path = os.path.join(HERE, name)
            if not os.path.exists(path) or open(path).read() != text:
                sys.exit("%s is not what make_scripts.py writes: run it again" % name)
        check(wanted)
        return
    for name, text in wanted.items():
        with open(os.path.join(HERE, name), "w") as f:
            f.write(text)
    check(wanted)


if __name__ == "__main__":
    main()
