#!/usr/bin/env python3
"""The documentation's tools (docs/site/): what each finds on pages made to be wrong, and what the
site's filter makes of a page.

    site_tools_test.py DOCS_SITE_DIR
"""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, sys.argv.pop(1))
import code_blocks  # noqa: E402
import links  # noqa: E402
import markdown  # noqa: E402
import pages  # noqa: E402
import regions  # noqa: E402


def write(folder, name, text):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


class Anchors(unittest.TestCase):
    def test_a_heading_anchor_is_the_one_a_forge_gives(self):
        cases = [  # (heading, anchor)
            ("Keys in a field", "keys-in-a-field"),
            ("`FormState`: the settings", "formstate-the-settings"),
            ("Text: UTF-8 and code page 437", "text-utf-8-and-code-page-437"),
            ("A program's main", "a-programs-main"),
            ("The shell command: `vellumix-form`", "the-shell-command-vellumix-form"),
            ("What `Readkey 272` means", "what-readkey-272-means"),
            ("[Linked](x.md) **bold**", "linked-bold"),
            ("Größe × 80", "größe--80"),
        ]
        for heading, anchor in cases:
            with self.subTest(heading):
                self.assertEqual(markdown.slug(heading), anchor)

    def test_a_repeated_heading_is_numbered_and_code_is_no_heading(self):
        lines = ["# T", "## Usage", "```sh", "# Usage", "```", "## Usage"]
        self.assertEqual([h.anchor for h in markdown.headings(lines)], ["t", "usage", "usage-1"])


class MarkdownLinks(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        write(self.root, "docs/other.md", "# Other\n\n## A section\n\ntext\n")
        write(self.root, "docs/picture.png", "")

    def tearDown(self):
        self.dir.cleanup()

    def problems(self, text):
        page = write(self.root, "docs/page.md", text)
        return [message for _, _, message in links.markdown_problems([page])]

    def test_what_is_broken_and_what_is_not(self):
        cases = [  # (what the case shows, the page's text, the number of broken links)
            ("a file and a section that are there", "[a](other.md) [b](other.md#a-section)\n", 0),
            ("a section of this page", "# Here\n\n[a](#here)\n", 0),
            ("a picture", "![p](picture.png)\n", 0),
            ("an address with a scheme is not followed", "[a](https://example.org/x#y)\n", 0),
            ("a file that is not there", "[a](gone.md)\n", 1),
            ("a section that is not there", "[a](other.md#no-such-section)\n", 1),
            ("a section of this page that is not there", "[a](#nowhere)\n", 1),
            ("a link broken across two lines", "see [the other\npage](gone.md) there\n", 1),
            ("a link in code is not a link", "`[a](gone.md)`\n\n```text\n[b](gone.md)\n```\n", 0),
        ]
        for why, text, broken in cases:
            with self.subTest(why):
                self.assertEqual(len(self.problems(text)), broken, self.problems(text))

    def test_the_problem_names_the_line_and_the_anchor(self):
        page = write(self.root, "docs/page.md", "# P\n\ntext\n[a](other.md#b)\n")
        [(path, line, message)] = links.markdown_problems([page])
        self.assertEqual(line, 4)
        self.assertIn("#b", message)


class SiteLinks(unittest.TestCase):
    def test_broken_files_and_fragments_of_the_built_pages(self):
        with tempfile.TemporaryDirectory() as site:
            write(site, "a.html", '<a id="top"></a><a href="b.html#part">b</a><a href="#top">t</a>'
                                  '<img src="pic.png"><a href="https://example.org/">x</a>')
            write(site, "b.html", '<h1 id="part">B</h1><a href="a.html#gone">a</a>'
                                  '<a href="missing.html">m</a><script src="s.js"></script>')
            write(site, "s.js", "")
            found, count = links.html_problems(site)
            messages = sorted(m for _, _, m in found)
        self.assertEqual(count, 2)
        self.assertEqual(len(messages), 3, messages)
        self.assertTrue(any("#gone" in m for m in messages))
        self.assertTrue(any("missing.html" in m for m in messages))
        self.assertTrue(any("pic.png" in m for m in messages))


class Regions(unittest.TestCase):
    RECORDS = {"web": {"runs": 5, "engines": {"chromium": {"first_load": {"median": 55443}}}},
               "bench": {"table": {"columns": ["script", "figure", "vellumix"],
                                   "rows": [["typing", "CPU per key, us", "18.0"]]}}}

    def render(self, text, only=None):
        return regions.render("page.md", text.split("\n"), self.RECORDS, only)

    def test_a_figure_as_its_record_says_passes(self):
        out, problems = self.render(
            "<!-- figure web engines/chromium/first_load/median -->55,443<!-- /figure --> bytes")
        self.assertEqual(problems, [])

    def test_a_figure_edited_by_hand_fails_and_is_written_back(self):
        text = ("It is <!-- figure bench typing | CPU per key, us | vellumix -->9.9<!-- /figure -->"
                " us.")
        out, problems = self.render(text)
        self.assertEqual(len(problems), 1)
        stale, message = problems[0]
        self.assertTrue(stale)
        self.assertIn("says '9.9'; its record says '18.0'", message)
        self.assertEqual(out[0], text.replace("9.9", "18.0"))

    def test_a_figure_without_its_record_or_key_is_an_error(self):
        for text in ("<!-- figure gone x -->1<!-- /figure -->",
                     "<!-- figure web engines/firefox/first_load -->1<!-- /figure -->",
                     "<!-- figure bench paste | keys | vellumix -->1<!-- /figure -->"):
            with self.subTest(text):
                _, problems = self.render(text)
                self.assertEqual([stale for stale, _ in problems], [False])

    def test_a_figure_written_in_code_is_an_example_not_a_figure(self):
        text = "write `<!-- figure web nowhere -->1<!-- /figure -->` for one"
        self.assertEqual(self.render(text), ([text], []))

    def test_a_stale_table_of_contents_fails(self):
        text = "# T\n\n<!-- contents -->\n- [Old](#old)\n<!-- /contents -->\n\n## New\n\n### Sub"
        out, problems = self.render(text, only="contents")
        self.assertEqual([stale for stale, _ in problems], [True])
        self.assertEqual(out[3:5], ["- [New](#new)", "  - [Sub](#sub)"])
        _, problems = self.render("\n".join(out), only="contents")
        self.assertEqual(problems, [])

    def test_only_figures_leaves_the_contents_alone(self):
        text = "# T\n\n<!-- contents -->\n- [Old](#old)\n<!-- /contents -->\n"
        self.assertEqual(self.render(text, only="figures")[1], [])

    def test_a_numbers_form(self):
        cases = [(55443, "55,443"), (0.5, "0.50"), (20.4, "20.4"), (147.3, "147"), (0, "0"),
                 (False, "no"), ("5/5", "5/5")]
        for value, text in cases:
            with self.subTest(value):
                self.assertEqual(regions.number(value), text)


class SitePage(unittest.TestCase):
    def page(self, text, page="docs/host.md"):
        return "\n".join(pages.filter_page(page, text.split("\n")))

    def test_links_become_the_sites(self):
        cases = [  # (the page's link, what the site's page gets)
            ("[s](shell.md)", "[s](@ref shell)"),
            ("[s](shell.md#a-form-in-one-line)", "[s](@ref shell-a-form-in-one-line)"),
            ("[k](#keys-in-a-field)", "[k](@ref host-keys-in-a-field)"),
            ("[f](../README.md#a-first-form)", "[f](@ref index-a-first-form)"),
            ("[`ReadForm`](../form/include/vellumix/form.hpp)", "[ReadForm](@ref vellumix::ReadForm)"),
            ("[the header](../console/include/vellumix/keys.hpp)",
             "[the header](@ref vellumix/keys.hpp)"),
            ("[v](../cmake/version.hpp.in)", "[v](@ref vellumix/version.hpp)"),
            ("![a picture](customer.png)", "![a picture](customer.png)"),
            ("[the example](../examples/customer/)", "the example"),
            ("[a site](https://example.org/)", "[a site](https://example.org/)"),
        ]
        for link, want in cases:
            with self.subTest(link):
                self.assertEqual(self.page(link), want)

    def test_headings_are_labelled_by_page_and_anchor(self):
        self.assertEqual(self.page("# Writing a host\n\n## Keys in a field"),
                         "# Writing a host {#host}\n\n## Keys in a field {#host-keys-in-a-field}")

    def test_markers_and_specials_go_and_the_lines_stay(self):
        text = ("a <!-- figure web runs -->5<!-- /figure --> b @c <d>\n<!-- contents -->\n"
                "<!-- /contents -->\nCtrl-- and `it's --x @r <t>`")
        out = self.page(text)
        self.assertEqual(out.split("\n"), ["a 5 b \\@c \\<d\\>", "", "",
                                           "Ctrl\\-\\- and <code>it's \\-\\-x \\@r \\<t\\></code>"])

    def test_a_figures_markers_go_but_in_code(self):
        self.assertEqual(self.page("`<!-- figure a b -->1<!-- /figure -->`"),
                         "<code>\\<!\\-\\- figure a b \\-\\-\\>1\\<!\\-\\- /figure \\-\\-\\></code>")

    def test_code_between_quotes_goes_as_it_stands(self):
        self.assertEqual(self.page('`started with "(program &)" & more`'),
                         '<code>started with "(program &)" \\& more</code>')

    def test_a_link_broken_across_lines_is_whole_on_one(self):
        self.assertEqual(self.page("see [the shell\ncommand](shell.md) now"),
                         "see [the shell command](@ref shell)\n now")


class CodeBlocks(unittest.TestCase):
    def test_what_each_block_must_be(self):
        cases = [  # (what the case shows, the page's block, the number of problems)
            ("a named script that a test runs", "```sh\n#!/bin/sh\n# run-me.sh: does\necho\n```", 0),
            ("a named script that no test runs", "```sh\n# nobody-runs.sh: does\necho\n```", 1),
            ("a script without its name", "```sh\necho hi\n```", 1),
            ("commands to type", "```console\n$ ./dev.sh test\n```", 0),
            ("commands without their prompt", "```console\n./dev.sh test\n```", 1),
            ("a block that says nothing of what it is", "```\nx\n```", 1),
            ("C++ under another name", "```c++\nint x;\n```", 1),
            ("C++ on a page whose C++ is not compiled", "```cpp\nint x;\n```", 1),
        ]
        with tempfile.TemporaryDirectory() as root:
            write(root, "tests/runs.sh", "awk -v script=run-me.sh -f x.awk page.md\n")
            for why, block, count in cases:
                with self.subTest(why):
                    page = write(root, "page.md", "# P\n\n" + block + "\n")
                    self.assertEqual(len(code_blocks.problems([page], root)), count)
            guide = write(root, "docs/guide.md", "# G\n\n```cpp\nint x;\n```\n")
            self.assertEqual(code_blocks.problems([guide], root), [])


if __name__ == "__main__":
    unittest.main()
