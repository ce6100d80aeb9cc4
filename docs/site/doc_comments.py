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
- in a block, lines indented by two or more spaces after a line left blank are a code example;
- in a block above a function, a list item that starts with the function's parameters in
  backquotes and a colon, `` - `row`, `col`: where... ``, with the lines indented under it,
  describes those parameters: it becomes Doxygen's `@param`. Where the block documents several
  declarations (overloads), each gets the block with the items of its own parameters;
- a mention of a guide, `docs/host.md` or `docs/host.md#pictures`, becomes a link to its page of
  the site, or to that section of it.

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
# A parameter's item: "- `name`: text", or "- `a`, `b`: text" for two that share it.
PARAM_ITEM = re.compile(r"^- ((?:`\w+`(?:, )?)+): (.*)$")
# A guide named in a comment, with a section of it or not.
GUIDE = re.compile(r"\bdocs/([a-z_]+)\.md(?:#([\w-]+))?")
BANNER = re.compile(r"^\s*-{3}.*-{3}\s*$")
SCOPE_WORDS = re.compile(r"\b(namespace|class|struct|enum|union)\b|extern\s+\"C\"")
ACCESS = ("public:", "private:", "protected:")


def escape(text):
    """Doxygen's special characters escaped, outside `code spans`; a backtick that opens no span
    is a character. A guide named outside code becomes a link to its page."""
    out, pos = [], 0
    for span in re.finditer(r"`[^`]*`", text):
        out.append(prose(text[pos:span.start()]))
        out.append(span.group(0))
        pos = span.end()
    out.append(prose(text[pos:]))
    return "".join(out)


def prose(text):
    """Text outside code, escaped, each guide named in it a link to its page of the site: pages.py
    labels a page by its file's name, and a section by the page's label and the section's
    anchor."""
    out, pos = [], 0
    for m in GUIDE.finditer(text):
        out.append(escape_text(text[pos:m.start()]))
        label = m.group(1) + ("-" + m.group(2) if m.group(2) else "")
        out.append(f"[{escape_text(m.group(0))}](@ref {label})")
        pos = m.end()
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


def parameters(code):
    """The names of a declaration's parameters, in order, or None when it is no function. A
    parameter written without a name gives none."""
    depth = angle = 0
    start = None
    for i, c in outside_literals(code):
        if c == "<" and not code[:i].rstrip().endswith("operator"):
            angle += 1
        elif c == ">" and angle and not code[:i].rstrip().endswith("-"):
            angle -= 1
        elif c in "({[" and angle == 0:
            if c == "(" and depth == 0 and start is None:
                start = i + 1
            depth += 1
        elif c in ")}]" and angle == 0:
            depth -= 1
            if depth == 0 and start is not None and c == ")":
                return [n for n in (name_of(p) for p in split_top(code[start:i])) if n]
        elif c in "=;" and depth == 0 and angle == 0 and start is None:
            return None
    return None


def split_top(text):
    """`text` split at the commas outside brackets of every kind."""
    parts, depth, current = [], 0, []
    for c in text:
        if c in "(<{[":
            depth += 1
        elif c in ")>}]":
            depth -= 1
        if c == "," and depth == 0:
            parts.append("".join(current))
            current = []
        else:
            current.append(c)
    parts.append("".join(current))
    return [p for p in (q.strip() for q in parts) if p]


def name_of(parameter):
    """A parameter's name: its last word, when a type stands before it."""
    declared = parameter.split("=", 1)[0].strip()  # without its default
    m = re.search(r"(?<![\w:])([A-Za-z_]\w*)\s*(?:\[[^\]]*\])?$", declared)
    if not m or not declared[:m.start()].strip() or declared[:m.start()].rstrip().endswith("::"):
        return None
    return None if m.group(1) in ("const", "volatile") else m.group(1)


def param_items(lines, parameters):
    """The block's lines without its parameters' items, and the items: (names, [lines of text]).
    An item is a parameter's when every name it gives is one of `parameters`; any other item is
    the block's text."""
    rest, items, current = [], [], None
    for line in lines:
        m = PARAM_ITEM.match(line.words)
        names = re.findall(r"`(\w+)`", m.group(1)) if m else []
        if m and all(n in parameters for n in names):
            current = (names, [m.group(2)])
            items.append(current)
        elif current is not None and line.words.startswith("  ") and line.words.strip():
            current[1].append(line.words.strip())
        else:
            current = None
            rest.append(line)
    return rest, items


def param_docs(items, names, indent):
    """The @param lines of the items that name parameters of a declaration with `names`."""
    out = []
    for item_names, text in items:
        own = [n for n in item_names if n in names]
        if own:
            out.append(f"{indent}/// @param {','.join(own)} " + escape(" ".join(text)))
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
            # The run of declarations under it, up to a blank line, a comment or the scope's end,
            # each a (first line, last line, its parameters' names).
            depth, ends, last = lines[j].depth, 0, j
            declarations, first = [], j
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
                    code = " ".join(lines[x].code for x in range(first, r + 1))
                    declarations.append((first, r, parameters(code) or []))
                    first = r + 1
                last = r
                r += 1
            every = {name for _, _, names in declarations for name in names}
            prose, items = param_items(lines[start:j], every)
            block = doc_block(prose) if prose else []
            for b in range(start, j):
                out[b] = []
            out[start] = block
            if items:
                # Each declaration of the run gets the block, with its own parameters.
                indent = lines[start].indent
                for first, _, names in declarations:
                    apart = [indent + "///"] if block and block[-1].strip() != "///" else []
                    docs = block + apart + param_docs(items, names, indent)
                    if first == j:
                        out[start] = docs
                    else:
                        out[first] = docs + out[first]
            elif ends >= 2:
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
