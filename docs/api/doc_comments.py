#!/usr/bin/env python3
"""Doxygen's input filter: the installed headers' own comments as their documentation.

The headers keep one comment style, plain `//`, with a comment directly above what it describes,
or after a member on its line. Doxygen reads only its own markers, so this filter hands it each
header with those comments marked:

- the comment at the top of a file documents the file (`/// @file`);
- a block of `//` lines directly above a declaration, at namespace or class scope, becomes `///`;
  when the declarations under it run on without a blank line (overloads, a pair of accessors),
  the block documents each of them (a Doxygen member group, whose documentation is shared);
- a `//` after a declaration on its line (a member, an enumerator, a constant), and the lines that
  continue it in the same column, become `///<`;
- in a block, lines indented by two or more spaces after a line left blank are a code example.

Left as they are: comments inside function bodies and initialisers, comments that stand apart (a
blank line, a closing brace or a preprocessor line after them), section banners (`// --- X ---`)
and the comment that closes a namespace. Characters that Doxygen would take as its own commands or
as HTML are escaped outside code, so that the text reads as written. Line numbers move by the
lines added, which only Doxygen's own messages show.

    doc_comments.py FILE    writes the filtered FILE to standard output
"""
import re
import sys

COMMENT_LINE = re.compile(r"^(\s*)//(?!/)(.*)$")
BANNER = re.compile(r"^\s*-{3}.*-{3}\s*$")
SCOPE_WORDS = re.compile(r"\b(namespace|class|struct|enum|union)\b|extern\s+\"C\"")
ACCESS = ("public:", "private:", "protected:")


def escape(text):
    """Doxygen's special characters escaped, outside `code spans`; a backtick that opens no span
    is a character."""
    out, pos = [], 0
    for span in re.finditer(r"`[^`]*`", text):
        out.append(escape_text(text[pos:span.start()]))
        out.append(span.group(0))
        pos = span.end()
    out.append(escape_text(text[pos:]))
    return "".join(out)


def escape_text(text):
    return re.sub(r"([\\@<>&#%$`])", r"\\\1", text)


def outside_literals(code):
    """The characters of a line of code that are not inside a string or character literal, with
    their positions. A quote between two alphanumerics is a digit separator (1'000)."""
    quote, i, n = None, 0, len(code)
    while i < n:
        c = code[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == quote:
                quote = None
        elif c == '"' or (c == "'" and not (0 < i < n - 1 and code[i - 1].isalnum()
                                             and code[i + 1].isalnum())):
            quote = c
        else:
            yield i, c
        i += 1


def split_comment(line):
    """A line's code, and its trailing `//` comment or None."""
    for i, _ in outside_literals(line):
        if line.startswith("//", i):
            return line[:i], line[i:]
    return line, None


def braces(code):
    """The braces in a line of code, with their positions."""
    return [(i, c) for i, c in outside_literals(code) if c in "{}"]


class Line:
    def __init__(self, text):
        self.text = text
        m = COMMENT_LINE.match(text)
        self.comment_only = m is not None
        self.indent = m.group(1) if m else ""
        self.words = m.group(2)[1:] if m and m.group(2).startswith(" ") else (m.group(2) if m else "")
        self.code, self.trailing = (text, None) if m else split_comment(text)
        self.in_scope = True   # every brace around the line's start opens a namespace or class
        self.depth = 0         # braces open at the line's start
        self.depth_after = 0
        self.continues = False  # goes on with the trailing comment of the line above


def analyse(lines):
    column = None  # the column of the trailing comment that the next line may continue
    for line in lines:
        if line.comment_only:
            line.continues = column is not None and len(line.indent) == column
            column = column if line.continues else None
        else:
            column = len(line.code) if line.trailing is not None and line.code.strip() else None
    scopes, statement = [], ""
    for line in lines:
        line.in_scope, line.depth = all(scopes), len(scopes)
        code = "" if line.comment_only or line.code.lstrip().startswith("#") else line.code
        pos = 0
        for i, b in braces(code):
            statement += code[pos:i]
            pos = i + 1
            if b == "{":
                scopes.append(bool(SCOPE_WORDS.search(statement)))
            elif scopes:
                scopes.pop()
            statement = ""
        rest = code[pos:]
        statement = rest.rsplit(";", 1)[1] if ";" in rest else statement + " " + rest
        line.depth_after = len(scopes)


def is_macro(line):
    return not line.comment_only and line.code.lstrip().startswith("#define")


def is_declaration(line):
    s = line.code.strip()
    return is_macro(line) or (not line.comment_only and s != "" and not s.startswith(("}", "#"))
                              and not s.startswith(ACCESS))


def doc_block(lines):
    """A block's lines as Doxygen documentation: /// lines, with code examples fenced."""
    out, in_code, after_blank = [], False, True
    for line in lines:
        words = line.words
        code = words.startswith("  ") and (in_code or after_blank)
        if code and not in_code:
            out.append(line.indent + "/// ```")
            in_code = True
        elif in_code and not code:
            if words.strip() == "":
                out.append(line.indent + "/// ```")
                in_code = False
                out.append(line.indent + "///")
                after_blank = True
                continue
            out.append(line.indent + "/// ```")
            in_code = False
        if in_code:
            out.append(line.indent + "/// " + words)
        else:
            out.append((line.indent + "/// " + escape(words)).rstrip())
        after_blank = words.strip() == ""
    if in_code:
        out.append(lines[-1].indent + "/// ```")
    return out


def namespace_group(lines, out, opening, block):
    """A namespace of named constants, documented as a whole by the block above it (`key`,
    `scan`): the block documents each constant of its first run too (up to a blank line, a
    comment or the namespace's end), but those with their own comment."""
    depth = lines[opening].depth_after
    close = opening + 1
    while close < len(lines):
        line = lines[close]
        if line.comment_only or not line.text.strip():
            break
        if line.depth == depth and line.code.strip().startswith("}"):
            break
        close += 1
    if close >= len(lines) or close == opening + 1:
        return
    out[opening] = out[opening] + ["///@{"] + block
    out[close - 1] = out[close - 1] + ["///@}"]


def replace(group, original, text):
    """The line `original` among a line's output, which may have markers added around it, as
    `text`."""
    group[group.index(original)] = text


def filter_lines(texts):
    lines = [Line(t) for t in texts]
    analyse(lines)
    out = [[l.text] for l in lines]
    n = len(lines)

    # The file's own comment.
    k = 0
    while k < n and lines[k].comment_only:
        k += 1
    if k:
        out[0] = ["/// @file"] + doc_block(lines[:k])
        for i in range(1, k):
            out[i] = []

    # Comment blocks above declarations.
    i = k
    while i < n:
        if not (lines[i].comment_only and lines[i].in_scope) or lines[i].continues:
            i += 1
            continue
        j = i
        while j < n and lines[j].comment_only and not lines[j].continues:
            j += 1
        start = i
        for b in range(i, j):  # a banner splits the block; what follows it may be documentation
            if BANNER.match(lines[b].words):
                start = b + 1
        if start < j and j < n and is_declaration(lines[j]):
            block = doc_block(lines[start:j])
            for b in range(start, j):
                out[b] = []
            out[start] = block
            # The run of declarations under it, up to a blank line, a comment or the scope's end.
            depth, ends, last = lines[j].depth, 0, j
            r = j
            while r < n:
                line = lines[r]
                if line.comment_only or not line.text.strip():
                    break
                if line.depth == depth and line.code.strip().startswith("}"):
                    break
                if is_macro(line) or (line.depth_after == depth and
                                      line.code.rstrip().endswith((";", "}"))):
                    ends += 1
                last = r
                r += 1
            if ends >= 2:
                out[start] = [lines[start].indent + "///@{"] + out[start]
                out[last] = out[last] + [lines[start].indent + "///@}"]
            elif re.match(r"^\s*namespace\s+\w+\s*\{\s*$", lines[j].code):
                namespace_group(lines, out, j, block)
        i = j

    # Comments after a declaration on its line, and the lines that continue them.
    marked = False  # the trailing comment of the line above was marked
    for i, line in enumerate(lines):
        if line.comment_only:
            if line.continues and marked:
                replace(out[i], line.text, line.indent + "///< " + escape(line.words))
            else:
                marked = False
            continue
        marked = False
        if line.trailing is None or not line.in_scope:
            continue
        code = line.code.strip()
        if not code or code.startswith("#") or (code.startswith("}") and "namespace" in line.trailing):
            continue
        words = line.trailing[2:]
        words = words[1:] if words.startswith(" ") else words
        replace(out[i], line.text, line.code + "///< " + escape(words))
        marked = True
    return [t for group in out for t in group]


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        texts = f.read().split("\n")
    sys.stdout.write("\n".join(filter_lines(texts)))


if __name__ == "__main__":
    main()
