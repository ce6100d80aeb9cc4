#!/usr/bin/env python3
"""The code blocks of the Markdown pages: each says what it is, and each script is run by a test.

The pages' blocks are held true by the tests (CONTRIBUTING.md, "Code blocks"): the C++ is
compiled and run (cmake/doc_snippets.awk), and each script is run by a test that takes it out by
its name. What this checks is what those cannot see for themselves:

- every block has one of the info strings the pages use (INFO below), so that a C++ block or a
  script is never hidden from the tests under another name;
- every `sh` block is a whole script named by its first comment (after an optional #! line):
  `# new-customer.sh: what it does`; no two scripts have the same name;
- some file under tests/ or examples/ names each script (the test that runs it);
- every `console` block's commands are typed after `$ `;
- a `cpp` block stands only on a page whose C++ is compiled: the README and the guides in docs/
  (examples/CMakeLists.txt takes theirs out).

    code_blocks.py [FILE...]     (default: every page, pages.py)

Prints each problem with its file and line, and exits 1 when there is one.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import markdown  # noqa: E402  (beside this file)
import pages  # noqa: E402

# The info strings the pages use, and what each holds.
INFO = {
    "cpp": "C++, compiled and run",
    "sh": "a whole script, run by a test",
    "console": "commands typed at a prompt",
    "cmake": "a piece of a CMakeLists.txt",
    "text": "a message, output or options",
}
NAME = re.compile(r"^# ([^\s:]+)(?::|$)")
# Where the tests that run the scripts are.
TEST_FOLDERS = ("tests", "examples")
# The pages whose C++ blocks are compiled, by their path in the tree.
COMPILED = re.compile(r"^(README\.md|docs/[^/]+\.md)$")


def script_name(block):
    """The name a script's first comment gives it, or None."""
    for line in block.lines:
        if line.startswith("#!"):
            continue
        m = NAME.match(line)
        return m.group(1) if m else None
    return None


def test_texts(root):
    texts = []
    for folder in TEST_FOLDERS:
        for where, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                try:
                    with open(os.path.join(where, name), encoding="utf-8") as f:
                        texts.append(f.read())
                except (UnicodeDecodeError, OSError):
                    pass
    return "\n".join(texts)


def problems(paths, root):
    found, names, tests = [], {}, None
    for path in paths:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        for block in markdown.blocks(lines):
            at = f"{os.path.relpath(path, root)}:{block.start + 1}"
            if block.info not in INFO:
                found.append(f"{at}: a code block without one of the info strings "
                             f"{', '.join(INFO)} (it has {block.info or 'none'!r})")
            elif block.info == "sh":
                name = script_name(block)
                if not name:
                    found.append(f"{at}: a script without its name: its first comment is "
                                 "'# NAME.sh: what it does'")
                    continue
                if name in names:
                    found.append(f"{at}: the script {name} is named at {names[name]} too")
                names[name] = at
                if tests is None:
                    tests = test_texts(root)
                if re.search(r"(?<![\w.-])" + re.escape(name) + r"(?![\w.-])", tests) is None:
                    found.append(f"{at}: no test under {' or '.join(TEST_FOLDERS)}/ runs the "
                                 f"script {name}")
            elif block.info == "cpp" and not COMPILED.match(os.path.relpath(path, root)):
                found.append(f"{at}: a C++ block on a page whose C++ is not compiled: the README "
                             "and the guides in docs/ are")
            elif block.info == "console":
                first = next((l for l in block.lines if l.strip()), "")
                if not first.startswith("$ "):
                    found.append(f"{at}: a console block whose first line is not a command "
                                 "typed after '$ '")
    return found


def main(argv):
    files = argv[1:] or [os.path.join(pages.ROOT, p) for p, _ in pages.PAGES]
    found = problems(files, pages.ROOT)
    for p in found:
        print(p, file=sys.stderr)
    print(f"code blocks: {len(found)} problem(s) in {len(files)} pages", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
