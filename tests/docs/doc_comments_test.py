#!/usr/bin/env python3
"""The API reference's input filter (docs/api/doc_comments.py): which of a header's comments
become Doxygen's documentation, and how.

    doc_comments_test.py FILTER
"""
import importlib.util
import sys
import unittest

found = importlib.util.spec_from_file_location("doc_comments", sys.argv.pop(1))
doc_comments = importlib.util.module_from_spec(found)
found.loader.exec_module(doc_comments)


def filtered(text):
    return "\n".join(doc_comments.filter_lines(text.split("\n")))


class FileComment(unittest.TestCase):
    def test_documents_the_file_with_its_example_as_code(self):
        out = filtered("// The console.\n//\n//   Locate(1, 2);  // a move\n//\n// More <text>.\n"
                       "#pragma once\n")
        self.assertEqual(out, "/// @file\n/// The console.\n///\n/// ```\n///   Locate(1, 2);  "
                              "// a move\n/// ```\n///\n/// More \\<text\\>.\n#pragma once\n")

    def test_a_list_item_continued_is_not_code(self):
        out = filtered("// Items:\n// - one,\n//   two\n#pragma once")
        self.assertNotIn("```", out)


class Blocks(unittest.TestCase):
    def test_a_block_above_a_declaration_documents_it(self):
        out = filtered("#pragma once\nnamespace v {\n// Moves the cursor.\nvoid Locate(int r);\n}")
        self.assertIn("/// Moves the cursor.\nvoid Locate(int r);", out)

    def test_a_block_that_stands_apart_is_left(self):
        for after in ("\n\nvoid F();", "\n}  // namespace v", "\n#include <x>"):
            with self.subTest(after=after):
                out = filtered("#pragma once\nnamespace v {\n// A note." + after)
                self.assertIn("\n// A note.", out)
                self.assertNotIn("/// A note.", out)

    def test_comments_inside_a_function_body_are_left(self):
        out = filtered("#pragma once\n// F.\ninline int F() {\n  // why\n  return 1;  // one\n}")
        self.assertIn("\n  // why\n  return 1;  // one\n", out)

    def test_overloads_under_one_block_share_it(self):
        out = filtered("#pragma once\nclass C {\n public:\n  // Moves.\n  void Go(int a);\n"
                       "  void Go(int a,\n          int b);\n\n  // Other.\n  void X();\n};")
        self.assertIn("  ///@{\n  /// Moves.\n  void Go(int a);\n  void Go(int a,\n"
                      "          int b);\n  ///@}\n", out)
        self.assertNotIn("///@{\n  /// Other.", out)

    def test_a_namespace_of_constants_documents_each(self):
        out = filtered("#pragma once\n// Key codes.\nnamespace key {\ninline constexpr int kA = 1;\n"
                       "inline constexpr int kB = 2;  // B\n}  // namespace key")
        self.assertIn("/// Key codes.\nnamespace key {\n///@{\n/// Key codes.\n"
                      "inline constexpr int kA = 1;\ninline constexpr int kB = 2;  ///< B\n///@}\n"
                      "}  // namespace key", out)

    def test_a_banner_is_left_and_the_block_after_it_documents(self):
        out = filtered("#pragma once\nclass C {\n  // --- Group ---\n\n  // Does.\n  void D();\n};")
        self.assertIn("  // --- Group ---\n\n  /// Does.\n  void D();", out)


class Trailing(unittest.TestCase):
    def test_a_member_comment_and_its_continuation(self):
        out = filtered("#pragma once\nstruct S {\n  int a = 0;  // the first\n"
                       "              // and more\n  int b;\n};")
        self.assertIn("  int a = 0;  ///< the first\n              ///< and more\n  int b;", out)

    def test_a_comment_mark_inside_a_string_is_text(self):
        out = filtered('#pragma once\ninline constexpr char kUrl[] = "a//b";  // the address')
        self.assertIn('"a//b";  ///< the address', out)


class Escapes(unittest.TestCase):
    def test_special_characters_are_escaped_outside_code_spans(self):
        self.assertEqual(doc_comments.escape(r"a\b @c <d> & `e<f>\g`"),
                         r"a\\b \@c \<d\> \& `e<f>\g`")

    def test_an_odd_backtick_is_a_character(self):
        self.assertEqual(doc_comments.escape("the ` key <x>"), "the \\` key \\<x\\>")


class Parameters(unittest.TestCase):
    def test_items_that_name_parameters_become_param(self):
        out = filtered("#pragma once\nnamespace v {\n// Moves the cursor.\n//\n"
                       "// - `row`, `col`: the cell,\n//   from 1.\n// - `how`: 0 or 1.\n"
                       "void Go(int row, int col, int how);\n}")
        self.assertIn("/// Moves the cursor.\n///\n/// @param row,col the cell, from 1.\n"
                      "/// @param how 0 or 1.\nvoid Go(int row, int col, int how);", out)
        self.assertNotIn("- `row`", out)

    def test_each_overload_gets_its_own_parameters(self):
        out = filtered("#pragma once\nnamespace v {\n// Moves.\n//\n// - `row`: the row.\n"
                       "// - `shown`: 0 hides.\nvoid Go(int row);\nvoid Go(int row, int shown);\n}")
        first, second = out.split("void Go(int row);")
        self.assertIn("@param row the row.", first)
        self.assertNotIn("@param shown", first)
        self.assertIn("@param row the row.\n/// @param shown 0 hides.\nvoid Go(int row, int shown);",
                      second)
        self.assertNotIn("///@{", out)

    def test_an_item_that_names_no_parameter_is_prose(self):
        out = filtered("#pragma once\nnamespace v {\n// What it holds:\n//\n"
                       "// - `text()`: the bare text.\n// - `other`: not a parameter.\n"
                       "void Go(int row);\n}")
        self.assertIn("/// - `text()`: the bare text.", out)
        self.assertIn("/// - `other`: not a parameter.", out)
        self.assertNotIn("@param", out)

    def test_the_names_of_a_declarations_parameters(self):
        cases = [
            ("int F(std::string_view program, const std::function<void()>& body, "
             "Options options = {});", ["program", "body", "options"]),
            ("T& operator[](int i) { return items_[Check(i)]; }", ["i"]),
            ("Terminal(const Terminal&) = delete;", []),
            ("explicit C(std::vector<std::string> keys = {});", ["keys"]),
            ("inline constexpr int kMax = 256;", None),
            ("struct FormState {", None),
        ]
        for code, names in cases:
            with self.subTest(code):
                self.assertEqual(doc_comments.parameters(code), names)


class Guides(unittest.TestCase):
    def test_a_guide_named_outside_code_links_to_its_page(self):
        cases = [
            ("see docs/host.md.", "see [docs/host.md](@ref host)."),
            ("(docs/host.md#keys-in-a-field)", "([docs/host.md\\#keys-in-a-field](@ref host-keys-in-a-field))"),
            ("`docs/host.md` in code", "`docs/host.md` in code"),
        ]
        for text, want in cases:
            with self.subTest(text):
                self.assertEqual(doc_comments.escape(text), want)


if __name__ == "__main__":
    unittest.main()
