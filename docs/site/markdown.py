"""What the documentation's tools read in a Markdown file: its code blocks, its headings with the
anchors a forge gives them, and its links.

The documentation is plain Markdown, readable on a forge as it is, and the same files are the
pages of the site that Doxygen builds (pages.py). Both need the same reading of a file: which lines
are code, which anchor a heading has, where a link points. It is kept here once.
"""
import re
import unicodedata

FENCE = re.compile(r"^(\s*)(```+|~~~+)\s*([^`\s]*)(.*)$")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
CODE_SPAN = re.compile(r"(`+)([\s\S]+?)\1")
# An inline link or image: [text](target) or [text](target "title"). The text may hold code
# spans and one level of brackets; the target holds no space or parenthesis.
LINK = re.compile(r"(!?)\[((?:[^\[\]]|\[[^\[\]]*\])*)\]\(([^()\s]+)(\s+\"[^\"]*\")?\)")
FIGURE_MARK = re.compile(r"<!-- (/?)(figure|measured|contents)\b([^>]*?)\s*-->")


class Block:
    """A fenced code block: the lines between its fences (0-based line numbers of the fences)."""

    def __init__(self, start, end, info, rest, lines):
        self.start, self.end, self.info, self.rest, self.lines = start, end, info, rest, lines


def blocks(lines):
    """The fenced code blocks of a file, in order."""
    found, open_at, fence, info, rest = [], None, None, "", ""
    for i, line in enumerate(lines):
        m = FENCE.match(line)
        if open_at is None:
            if m:
                open_at, fence, info, rest = i, m.group(2), m.group(3), m.group(4).strip()
        elif m and m.group(2).startswith(fence) and not m.group(3) and not m.group(4).strip():
            found.append(Block(open_at, i, info, rest, lines[open_at + 1:i]))
            open_at = None
    if open_at is not None:
        found.append(Block(open_at, len(lines), info, rest, lines[open_at + 1:]))
    return found


def code_lines(lines):
    """The numbers of the lines that are inside a code block, fences included."""
    inside = set()
    for b in blocks(lines):
        inside.update(range(b.start, b.end + 1))
    return inside


def masked(text):
    """`text` with the inside of every code span blanked, positions unchanged: what is left can
    be searched for links and markers without finding them in code."""
    return CODE_SPAN.sub(lambda m: m.group(1) + " " * len(m.group(2)) + m.group(1), text)


def plain(text):
    """A heading's text as a reader sees it: no code marks, emphasis or link targets."""
    text = LINK.sub(lambda m: m.group(2), text)
    text = FIGURE_MARK.sub("", text)
    text = re.sub(r"\s*\{#[\w-]+\}\s*$", "", text)
    text = re.sub(r"`+", "", text)
    return re.sub(r"(\*\*|__|\*|(?<!\w)_(?!\w))", "", text)


def slug(text):
    """The anchor a forge gives a heading: its plain text in lower case, without the punctuation
    (letters, digits, marks, '_', '-' and spaces stay), each space a hyphen."""
    out = []
    for c in plain(text).strip().lower():
        if c in " -_" or unicodedata.category(c)[0] in "LMN":
            out.append("-" if c == " " else c)
    return "".join(out)


class Heading:
    def __init__(self, line, level, text, anchor):
        self.line, self.level, self.text, self.anchor = line, level, text, anchor


def headings(lines):
    """The headings outside code, each with its anchor; a repeated anchor gets -1, -2... as a
    forge numbers them."""
    skip, seen, out = code_lines(lines), {}, []
    for i, line in enumerate(lines):
        if i in skip:
            continue
        m = HEADING.match(line)
        if not m:
            continue
        base = slug(m.group(2))
        n = seen.get(base, 0)
        seen[base] = n + 1
        out.append(Heading(i, len(m.group(1)), m.group(2), base if n == 0 else f"{base}-{n}"))
    return out


def anchors(lines):
    """Every anchor a link may name in the file: its headings' and any <a id="..."> or
    <a name="..."> written out."""
    found = {h.anchor for h in headings(lines)}
    skip = code_lines(lines)
    for i, line in enumerate(lines):
        if i not in skip:
            found.update(re.findall(r"<a\s+(?:id|name)=\"([^\"]+)\"", line))
    return found


class Link:
    def __init__(self, line, start, end, image, text, target):
        self.line, self.start, self.end = line, start, end
        self.image, self.text, self.target = image, text, target


def paragraphs(lines):
    """The runs of text lines outside code, headings and blank lines, as (first line, text): the
    lines joined with newlines, so that a link broken across two lines is found whole."""
    skip, out, run = code_lines(lines), [], []
    for i, line in enumerate(lines + [""]):
        if i in skip or not line.strip() or HEADING.match(line) or i == len(lines):
            if run:
                out.append((run[0], "\n".join(lines[run[0]:run[-1] + 1])))
                run = []
            continue
        run.append(i)
    return out


def links(lines):
    """The inline links and images outside code, in order; `line` is the one a link begins on."""
    out = []
    for first, text in paragraphs(lines) + [(h.line, h.text) for h in headings(lines)]:
        for m in LINK.finditer(masked(text)):
            line = first + text.count("\n", 0, m.start())
            out.append(Link(line, m.start(), m.end(), m.group(1) == "!", text[m.start(2):m.end(2)],
                            m.group(3)))
    return sorted(out, key=lambda l: (l.line, l.start))


def is_external(target):
    return re.match(r"^[a-z][a-z0-9+.-]*:", target) is not None
