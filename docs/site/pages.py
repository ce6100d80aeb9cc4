#!/usr/bin/env python3
"""The documentation's Markdown files as the pages of the site: Doxygen's input filter for *.md.

The guides, the README and the rest are written for a forge, where a link names a file
(`docs/host.md#pictures`) and a heading's anchor is made from its words. Doxygen names pages and
anchors by labels of its own, so this filter hands it each page with:

- the title labelled with the page's name (PAGES), and every other heading with the page's name
  and the anchor a forge gives it (`host-pictures`), so that an address means the same section
  on the forge and in the site;
- each link to a page, or to a heading of one, made a reference to its label, so that Doxygen
  checks it; a link to an installed header made a reference to the header's page, or to the
  symbol its text names (`` [`ReadForm`](../form/include/vellumix/form.hpp) `` goes to
  vellumix::ReadForm); an image by its file name, which Doxygen finds on its IMAGE_PATH;
- a link to any other file of the tree (a source file, a folder) left as its text: the site
  carries no source tree;
- the markers of generated regions (regions.py) taken out, and the characters Doxygen would read
  as its own commands or as HTML escaped, in code spans too, which go to it as HTML code: its
  reading of a span takes quotes, dashes and commands in it for its own.

Code blocks go through as they are.

    pages.py FILE      writes the filtered FILE to standard output (Doxygen's FILTER_PATTERNS)
    pages.py --list    the pages, one path a line, in the order the site lists them
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import markdown  # noqa: E402  (beside this file)

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# The site's pages, by their path in the tree, and their labels. The README is the front page.
PAGES = [
    ("README.md", "index"),
    ("docs/host.md", "host"),
    ("docs/shell.md", "shell"),
    ("docs/browser.md", "browser"),
    ("docs/platforms.md", "platforms"),
    ("docs/troubleshooting.md", "troubleshooting"),
    ("docs/design.md", "design"),
    ("docs/site/reference.md", "reference"),
    ("bench/README.md", "bench"),
    ("CONTRIBUTING.md", "contributing"),
    ("CHANGELOG.md", "changelog"),
]
LABELS = dict(PAGES)
# An installed header, wherever it lives in the tree: console/include/vellumix/keys.hpp is
# vellumix/keys.hpp to a host, and to the reference.
HEADER = re.compile(r"(?:^|/)include/(vellumix/[\w.]+\.hpp)$")
# Installed headers that the build makes from a template.
GENERATED_HEADERS = {"cmake/version.hpp.in": "vellumix/version.hpp"}
SYMBOL = re.compile(r"^`(?:vellumix::)?([A-Za-z_][\w:]*)(?:\(\))?`$")
# Characters that Doxygen takes as commands or HTML in a page's text.
SPECIAL = re.compile(r"([\\@<>&#%$])")


def relative(path):
    """A path as the tree names it, from wherever the file was given."""
    return os.path.relpath(os.path.abspath(path), ROOT).replace(os.sep, "/")


def anchor_label(label, anchor):
    return f"{label}-{anchor}"


def target_of(page, link):
    """What a link of `page` becomes in the site: ("ref", label), ("image", name), ("text", None)
    or ("keep", target)."""
    target = link.target
    if markdown.is_external(target):
        return "keep", target
    path, _, fragment = target.partition("#")
    here = LABELS[page]
    if not path:
        return "ref", anchor_label(here, fragment)
    resolved = os.path.normpath(os.path.join(os.path.dirname(page), path)).replace(os.sep, "/")
    if link.image:
        return "image", os.path.basename(resolved)
    if resolved in LABELS:
        label = LABELS[resolved]
        return "ref", anchor_label(label, fragment) if fragment else label
    match = HEADER.search(resolved)
    header = match.group(1) if match else GENERATED_HEADERS.get(resolved)
    if header:
        symbol = SYMBOL.match(link.text.strip())
        return "ref", "vellumix::" + symbol.group(1) if symbol else header
    return "text", None


def escape(text):
    # Two hyphens after a word ("Ctrl--") would be a dash to Doxygen; a table's rule stays.
    return re.sub(r"(?<=[A-Za-z0-9+])--(?!-)", r"\\-\\-", SPECIAL.sub(r"\\\1", text))


# What Doxygen would read in a code span as its own: commands, emphasis, dashes, quotes. A span
# goes to it as HTML code with these escaped, which it shows as written; but between double
# quotes Doxygen takes the text as it stands, escapes and all, and there it goes unescaped.
CODE_SPECIAL = re.compile(r"([\\@#%$*_`<>&]|(?<=-)-|-(?=-))")


def code(span):
    """A code span's text as Doxygen shows it verbatim."""
    parts = span.replace("\n", " ").split('"')
    if len(parts) % 2 == 0:  # an odd number of quotes: the last one opens nothing
        parts[-2:] = [parts[-2] + '"' + parts[-1]]
    for i in range(0, len(parts), 2):
        parts[i] = CODE_SPECIAL.sub(r"\\\1", parts[i])
    return "<code>" + '"'.join(parts) + "</code>"


def prose(page, text):
    """A line of text outside code blocks, its links made the site's, its specials escaped
    outside code spans."""
    # The markers of figures go, but those written in code, as an example of one.
    masked = markdown.masked(text)
    for m in reversed(list(markdown.FIGURE_MARK.finditer(masked))):
        text, masked = text[:m.start()] + text[m.end():], masked[:m.start()] + masked[m.end():]
    out, pos = [], 0
    spans = [(m.start(), m.end(), "link", m) for m in markdown.LINK.finditer(masked)]
    covered = [(s, e) for s, e, _, _ in spans]
    for m in markdown.CODE_SPAN.finditer(text):
        if not any(s <= m.start() < e for s, e in covered):
            spans.append((m.start(), m.end(), "code", m))
    for start, end, kind, m in sorted(spans, key=lambda s: s[0]):
        out.append(escape(text[pos:start]))
        if kind == "code":
            out.append(code(m.group(2).strip() or m.group(2)) + "\n" * m.group(0).count("\n"))
        else:
            link = markdown.Link(0, start, end, m.group(1) == "!", text[m.start(2):m.end(2)],
                                 m.group(3))
            how, where = target_of(page, link)
            # A reference's words are shown as they are: no code marks there.
            words = prose(page, link.text.replace("`", "") if how == "ref" else link.text)
            # Doxygen reads a link's words on one line, and as they are: a line break in them goes
            # after it, and their code marks go (Doxygen would show them).
            breaks = "\n" * words.count("\n")
            words = words.replace("\n", " ")
            if how == "text":
                out.append(words + breaks)
            elif how == "ref":
                out.append(f"[{words}](@ref {where})" + breaks)
            else:
                out.append(f"{m.group(1)}[{words}]({where})" + breaks)
        pos = end
    out.append(escape(text[pos:]))
    return "".join(out)


def filter_page(page, lines):
    label = LABELS[page]
    skip = markdown.code_lines(lines)
    anchors = {h.line: h for h in markdown.headings(lines)}
    out = list(lines)
    title_done = False
    for i, line in enumerate(lines):
        heading = anchors.get(i)
        if i in skip or not heading:
            continue
        hashes = "#" * heading.level
        # Doxygen's tree of pages shows a heading's code marks as they are: plain words there.
        words = prose(page, heading.text.replace("`", ""))
        if not title_done and heading.level == 1:
            title_done = True
            out[i] = f"{hashes} {words}" + ("" if label == "index" else f" {{#{label}}}")
        else:
            out[i] = f"{hashes} {words} {{#{anchor_label(label, heading.anchor)}}}"
    # The text a paragraph at a time, so that a link broken across lines is made whole; the
    # number of lines stays, and so every line's number in Doxygen's messages.
    for first, text in markdown.paragraphs(lines):
        done = prose(page, text).split("\n")
        out[first:first + len(done)] = done
    for i, line in enumerate(lines):
        if i not in skip and re.match(r"^\s*<!-- /?(measured|contents)\b.*-->\s*$", line):
            out[i] = ""  # a region's marker line
    return out


def main(argv):
    if argv[1:] == ["--list"]:
        print("\n".join(path for path, _ in PAGES))
        return 0
    if len(argv) != 2:
        sys.exit(__doc__)
    page = relative(argv[1])
    with open(argv[1], encoding="utf-8") as f:
        lines = f.read().split("\n")
    if page not in LABELS:
        sys.stdout.write("\n".join(lines))  # not one of the pages: as it is
        return 0
    sys.stdout.write("\n".join(filter_page(page, lines)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
