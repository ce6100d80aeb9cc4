#!/usr/bin/env python3
"""Broken links, in the Markdown files as a forge shows them and in the site Doxygen made.

- In a Markdown file, every relative link and image must name a file or folder of the tree, and
  a link with an anchor (`host.md#pictures`, `#pictures`) a heading of that Markdown file (as a
  forge makes its anchor) or an <a id> written there.
- In the site, every relative href and src of every HTML page must name a file of the site, and
  an anchor an element with that id or name in the page it names.

Addresses with a scheme (https:, mailto:) are not followed: the check runs without a network.

    links.py [--html SITE_DIR] [--markdown [FILE...]]

With --markdown and no file, every page of the site (pages.py).

Prints each broken link with the file and line it is on, and exits 1 when there is one.
"""
import html.parser
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import markdown  # noqa: E402  (beside this file)
import pages  # noqa: E402


def shown(path):
    """A path as a message names it: from the tree's top when it is in the tree."""
    full = os.path.abspath(path)
    return os.path.relpath(full, pages.ROOT) if full.startswith(pages.ROOT + os.sep) else path


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        return f.read().split("\n")


def markdown_problems(paths):
    """(file, line, message) for each broken link of the Markdown files."""
    problems, anchor_cache = [], {}

    def anchors_of(path):
        if path not in anchor_cache:
            anchor_cache[path] = markdown.anchors(read_lines(path))
        return anchor_cache[path]

    for path in paths:
        for link in markdown.links(read_lines(path)):
            target = link.target
            if markdown.is_external(target):
                continue
            name, _, fragment = target.partition("#")
            where = os.path.normpath(os.path.join(os.path.dirname(path), name)) if name else path
            if not os.path.exists(where):
                problems.append((path, link.line + 1, f"{target}: no file {shown(where)}"))
            elif fragment:
                if not where.endswith(".md"):
                    problems.append((path, link.line + 1, f"{target}: an anchor in a file that "
                                                          "is not Markdown"))
                elif fragment not in anchors_of(where):
                    problems.append((path, link.line + 1,
                                     f"{target}: no heading with the anchor #{fragment} in "
                                     f"{shown(where)}"))
    return problems


class Page(html.parser.HTMLParser):
    """The ids of one HTML page and the addresses it points at."""

    ATTRIBUTES = {"a": "href", "link": "href", "img": "src", "script": "src", "iframe": "src"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ids, self.refs = set(), []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for key in ("id", "name"):
            if attrs.get(key):
                self.ids.add(attrs[key])
        ref = attrs.get(self.ATTRIBUTES.get(tag, ""))
        if ref:
            self.refs.append((self.getpos()[0], ref))


def html_problems(site):
    """(file, line, message) for each broken link of the site's pages."""
    pages = {}
    for folder, _, files in os.walk(site):
        for name in files:
            if name.endswith(".html"):
                path = os.path.join(folder, name)
                page = Page()
                with open(path, encoding="utf-8", errors="replace") as f:
                    page.feed(f.read())
                pages[os.path.normpath(path)] = page
    problems = []
    for path, page in sorted(pages.items()):
        for line, ref in page.refs:
            if markdown.is_external(ref) or ref.startswith("//"):
                continue
            parsed = urllib.parse.urlsplit(ref)
            name = urllib.parse.unquote(parsed.path)
            where = os.path.normpath(os.path.join(os.path.dirname(path), name)) if name else path
            if not os.path.isfile(where):
                problems.append((path, line, f"{ref}: no file {shown(where)}"))
                continue
            fragment = urllib.parse.unquote(parsed.fragment)
            if fragment and where in pages and fragment not in pages[where].ids:
                problems.append((path, line, f"{ref}: no element #{fragment} in {shown(where)}"))
    return problems, len(pages)


def main(argv):
    args, site, files, markdown_asked = argv[1:], None, [], False
    while args:
        if args[0] == "--html" and len(args) > 1:
            site, args = args[1], args[2:]
        elif args[0] == "--markdown":
            markdown_asked = True
            files = args[1:] or [os.path.join(pages.ROOT, p) for p, _ in pages.PAGES]
            args = []
        else:
            sys.exit(__doc__)
    if site is None and not markdown_asked:
        sys.exit(__doc__)
    problems = markdown_problems(files)
    checked = f"{len(files)} Markdown files"
    if site is not None:
        found, count = html_problems(site)
        problems += found
        checked += f", {count} pages of {site}"
    for path, line, message in problems:
        print(f"{shown(path)}:{line}: broken link: {message}", file=sys.stderr)
    if problems:
        print(f"links: {len(problems)} broken, in {checked}", file=sys.stderr)
        return 1
    print(f"links: none broken, in {checked}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
