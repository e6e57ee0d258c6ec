#!/usr/bin/env python3
"""tools/compare-editor-shots.py on small pictures made here: every differing pixel is
counted whatever channel differs, near ones make one area and far ones two, and the exit
status tells a tab over the limit from a missing or mismatched picture."""
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "compare-editor-shots.py")
W, H = 40, 30


def write(path, pixels, w=W, h=H):
    """A picture of grey 10 with the given {(x, y): (r, g, b)} pixels."""
    data = bytearray(b"\x0a" * (w * h * 3))
    for (x, y), rgb in pixels.items():
        data[(y * w + x) * 3:(y * w + x) * 3 + 3] = bytes(rgb)
    subprocess.run(["convert", "-size", f"{w}x{h}", "-depth", "8", "rgb:-", path], input=bytes(data), check=True)


class CompareEditorShots(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.win = os.path.join(self.dir.name, "win")
        self.linux = os.path.join(self.dir.name, "linux")
        os.makedirs(self.win)
        os.makedirs(self.linux)
        for tab in ("plugin", "scope", "about"):
            write(os.path.join(self.win, f"editor-{tab}.png"), {})
            write(os.path.join(self.linux, f"editor-{tab}.png"), {})

    def tearDown(self):
        self.dir.cleanup()

    def run_tool(self, *extra):
        result = subprocess.run([sys.executable, TOOL, self.win, self.linux, *extra], capture_output=True, text=True)
        return result.returncode, {line.split(":")[0]: line for line in result.stdout.splitlines()}

    def test_counts_and_areas(self):
        # One channel off by one counts; two pixels 8 apart are one area, a third far off
        # another; an equal picture has none.
        write(os.path.join(self.linux, "editor-plugin.png"),
              {(1, 1): (11, 10, 10), (9, 1): (10, 10, 200), (30, 25): (0, 0, 0)})
        status, lines = self.run_tool()
        self.assertEqual(status, 0)
        self.assertIn("plugin: 3 of 1200 pixels differ (0.25 %), in 2 areas: 2 px in (1,1)-(9,1); 1 px in (30,25)-(30,25)",
                      lines["plugin"])
        self.assertIn("scope: 0 of 1200 pixels differ (0.00 %), in 0 areas", lines["scope"])

    def test_limit_and_bad_input(self):
        write(os.path.join(self.linux, "editor-about.png"), {(x, 0): (0, 0, 0) for x in range(12)})  # 1 %
        cases = [
            ("at the limit", ["--limit", "1.0"], 0),
            ("over the limit", ["--limit", "0.99"], 1),
        ]
        for what, extra, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.run_tool(*extra)[0], expected)
        write(os.path.join(self.linux, "editor-scope.png"), {}, w=W + 1)
        status, lines = self.run_tool("--limit", "50")
        self.assertEqual(status, 2)
        self.assertIn("sizes differ", lines["scope"])
        os.remove(os.path.join(self.win, "editor-plugin.png"))
        status, lines = self.run_tool()
        self.assertEqual(status, 2)
        self.assertIn("missing", lines["plugin"])

    def test_diff_picture(self):
        write(os.path.join(self.linux, "editor-plugin.png"), {(5, 6): (90, 90, 90)})
        out = os.path.join(self.dir.name, "diff")
        self.assertEqual(self.run_tool("--diff", out)[0], 0)
        red = subprocess.run(["convert", os.path.join(out, "diff-plugin.png"), "-format", "%[pixel:p{5,6}] %[pixel:p{6,6}]",
                              "info:"], capture_output=True, text=True, check=True).stdout.split()
        self.assertEqual(red[0], "srgb(255,0,0)")
        self.assertNotEqual(red[1], "srgb(255,0,0)")


if __name__ == "__main__":
    unittest.main()
