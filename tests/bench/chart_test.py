#!/usr/bin/env python3
"""bench/chart.py: the per-key ratios it takes from a results table, and the chart it draws.

    chart_test.py PATH/TO/bench/chart.py

The drawing is checked only where gnuplot is installed (./dev.sh bench installs it).
"""
import importlib.util
import os
import shutil
import sys
import tempfile
import unittest

found = importlib.util.spec_from_file_location("chart", sys.argv.pop(1))
chart = importlib.util.module_from_spec(found)
found.loader.exec_module(chart)

TABLE = """Measured somewhere.

| script | figure | vellumix | peer | floor | vellumix / peer | vellumix / floor |
|---|---|---:|---:|---:|---:|---:|
| startup | Esc to exit, ms | 25.8 | 26.7 | 25.4 | 0.96 | 1.02 |
| typing | CPU per key, us | 14.9 | 31.2 | 13.0 | 0.48 | 1.15 |
| typing | bytes per key | 3.36 | 10.9 | 1.00 | 0.31 | - |
| paste | CPU per key, us | 0.14 | 18.0 | 0.01 | 0.01 | 20.6 |
| paste | bytes per key | 0.00 | 15.6 | 0.00 | 0.00 | - |

Micro-benchmarks:

| x | y |
"""


class ChartTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.results = os.path.join(self.dir, "results.md")
        with open(self.results, "w", encoding="utf-8") as f:
            f.write(TABLE)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_ratios_from_the_table_and_from_its_figures(self):
        rows = chart.ratios(chart.read_table(self.results))
        # Only the scripts that type keys and are in the table, in order; startup is not one.
        self.assertEqual([script for script, _ in rows], ["typing", "paste"])
        typing, paste = rows[0][1], rows[1][1]
        self.assertEqual(typing[:3], [(0.48, "0.48"), (1.15, "1.15"), (0.31, "0.31")])
        # Bytes per key against the floor: no column for it, so from the figures, 3.36 / 1.00.
        self.assertAlmostEqual(typing[3][0], 3.36)
        self.assertEqual(typing[3][1], "3.36")
        # The floor wrote no byte: no ratio, no bar. A ratio of 0.00 is a bar at the bottom.
        self.assertEqual(paste[3], (None, ""))
        self.assertEqual(paste[2], (0.0, "0.00"))

    @unittest.skipIf(shutil.which("gnuplot") is None, "gnuplot is not installed")
    def test_draws_a_png(self):
        png = os.path.join(self.dir, "ratios.png")
        chart.main([self.results, png])
        with open(png, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


if __name__ == "__main__":
    unittest.main()
