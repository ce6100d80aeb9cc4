#!/usr/bin/env python3
"""bench/combine.py: several results tables as one, each cell the median over them.

    combine_test.py PATH/TO/bench/combine.py
"""

import os
import subprocess
import sys
import tempfile
import unittest

COMBINE = None  # set from the command line

HEADER = "| script | figure | a | b | a / b |\n|---|---|---:|---:|---:|\n"


def table(rows):
    """A results file as bench/run.sh writes it: a line of prose, the table, then more text."""
    body = "".join("| " + " | ".join(r) + " |\n" for r in rows)
    return "Measured somewhere.\n\n" + HEADER + body + "\nMicro-benchmarks:\n\n| x | y |\n"


class CombineTest(unittest.TestCase):
    def run_combine(self, texts):
        with tempfile.TemporaryDirectory() as d:
            paths = []
            for i, text in enumerate(texts):
                paths.append(os.path.join(d, f"results{i}.md"))
                with open(paths[-1], "w", encoding="utf-8") as f:
                    f.write(text)
            return subprocess.run([sys.executable, COMBINE, *paths], capture_output=True,
                                  text=True, check=False)

    def rows_of(self, texts):
        r = self.run_combine(texts)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stdout.startswith(HEADER), r.stdout)
        lines = r.stdout[len(HEADER):].splitlines()
        return [[c.strip() for c in line.strip("|").split("|")] for line in lines]

    def test_cells(self):
        # (what the case shows, the cell in each input, the combined cell)
        cases = [
            ("the middle of three, whatever the order", ["30.0", "10.0", "20.0"], "20.0"),
            ("a small figure stays as printed, not a zero", ["0.00", "0.00", "0.01"], "0.00"),
            ("an outlier does not move it", ["25.8", "25.9", "999"], "25.9"),
            ("the same text in all is kept", ["-", "-", "-"], "-"),
            ("different texts are all shown", ["5/5", "4/5", "5/5"], "5/5 / 4/5 / 5/5"),
        ]
        for i, (why, cells, want) in enumerate(cases):
            texts = [table([["s", f"f{i}", c, "1", "1"]]) for c in cells]
            with self.subTest(why):
                self.assertEqual(self.rows_of(texts)[0][2], want)

    def test_ratio_is_the_median_of_the_ratios(self):
        # Each run's ratio compares programs that ran side by side; the ratio of the medians
        # (20 / 10 = 2.00 here) would pair figures from different runs.
        runs = [["10.0", "20.0", "0.50"], ["20.0", "10.0", "2.00"], ["30.0", "30.0", "1.00"]]
        rows = self.rows_of([table([["s", "CPU", *r]]) for r in runs])
        self.assertEqual(rows[0], ["s", "CPU", "20.0", "20.0", "1.00"])

    def test_even_count_takes_the_mean_of_the_middle_two(self):
        rows = self.rows_of([table([["s", "f", c, "1", "1"]]) for c in ["10.0", "13.0"]])
        self.assertEqual(rows[0][2], "11.5")

    def test_every_row_in_order(self):
        rows = [["s", "f1", "1", "2", "0.50"], ["t", "f2", "3", "4", "0.75"]]
        got = self.rows_of([table(rows)] * 3)
        self.assertEqual(got, rows)

    def test_tables_that_differ_are_refused(self):
        one = table([["s", "f1", "1", "2", "0.50"]])
        for why, other in [
            ("another figure", table([["s", "f2", "1", "2", "0.50"]])),
            ("a row more", table([["s", "f1", "1", "2", "0.50"], ["s", "f3", "1", "1", "1"]])),
            ("other columns", one.replace("| a | b |", "| a | c |")),
            ("no table at all", "nothing measured\n"),
        ]:
            with self.subTest(why):
                r = self.run_combine([one, other])
                self.assertNotEqual(r.returncode, 0, r.stdout)


if __name__ == "__main__":
    COMBINE = sys.argv.pop(1)
    unittest.main()
