#!/usr/bin/env python3
"""perf-doc.py --from-page writes the page again from its own figures: every
table row, the run's header lines and the notes kept after the mark come back,
and a page it cannot read leaves the output as it was."""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "perf-doc.py")
MARK = "<!-- Written by hand below this line; kept when the page is written again. -->"

PAGE = f"""# Performance

- Date: 2026-01-02
- Machine: a test machine, 8 cores
- Load average: 1.0 before, 2.0 after the run (figures move with load)
- Build: `build-rel`, Release configuration
- pattern run again alone: Date: 2026-01-03

## Patterns

| case | N | library | raw OCCT | ratio | growth |
|---|---|---|---|---|---|
| body pattern of N blocks (raw: one fuse of the copies) (`BM_BodyPattern`) | 10 | 23.8 ms | 8.15 ms | 2.92× | – |
| ″ | 50 | 138 ms | 51 ms | 2.7× | 1.09 |

## Welds

| case | N | library | raw OCCT | ratio | growth |
|---|---|---|---|---|---|
| a weld no pair lists (`BM_UnlistedWeld`) | 1 | 218 ms | 7.01 ms | 31.1× | – |
| ″ | 10 | 1.37 s | – | – | 0.8 |

## Figures without a raw counterpart

| program | benchmark | figures |
|---|---|---|
| curve_approx | `BM_PointAlongByApprox` | 186 µs |
| surface | `BM_OffsetSurfacePlateWithPostsDirect` | 0/1: 608 µs (area 4e+04); 10/1: 42 ms (area 4.251e+04) |

{MARK}

## Notes

A note written by hand.
"""


def table_rows(text):
    return sorted(l for l in text.split(MARK)[0].splitlines() if l.startswith("| ") and "|---" not in l)


def write_again(page_text, out_text=None):
    with tempfile.TemporaryDirectory() as d:
        page, out = os.path.join(d, "page.md"), os.path.join(d, "out.md")
        with open(page, "w") as f:
            f.write(page_text)
        if out_text is not None:
            with open(out, "w") as f:
                f.write(out_text)
        r = subprocess.run([sys.executable, SCRIPT, "--from-page", page, "--out", out], capture_output=True, text=True)
        with open(out) as f:
            return r.returncode, f.read()


class FromPage(unittest.TestCase):
    def test_fixture_comes_back_whole(self):
        rc, out = write_again(PAGE)
        self.assertEqual(rc, 0)
        self.assertEqual(table_rows(out), table_rows(PAGE))
        self.assertIn("- pattern run again alone: Date: 2026-01-03", out)
        self.assertTrue(out.endswith(PAGE.split(MARK)[1]))

    def test_the_committed_page_comes_back_whole(self):
        with open(os.path.join(ROOT, "docs", "performance.md")) as f:
            page = f.read()
        rc, out = write_again(page)
        self.assertEqual(rc, 0)
        self.assertEqual(table_rows(out), table_rows(page))
        self.assertEqual(out.split(MARK)[1], page.split(MARK)[1])
        self.assertEqual(len(out.splitlines()), len(page.splitlines()))

    def test_a_page_without_rows_leaves_the_output(self):
        rc, out = write_again("# Performance\n\nnothing here\n", out_text=PAGE)
        self.assertNotEqual(rc, 0)
        self.assertEqual(out, PAGE)


if __name__ == "__main__":
    unittest.main()
