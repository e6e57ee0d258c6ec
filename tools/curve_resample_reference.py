#!/usr/bin/env python3
"""Independent reference for turning the curve editor's drawn columns into curve points.

Works the 128 columns of a few strokes through the written formulas (a cubic through
four neighbouring columns, held to [-1, 1], turned upright) into 512 points and writes,
per case, a line "columns" and a line "points" with the values. The editor tests compare
the C++ resampling with this file. Regenerate with:

    python3 tools/curve_resample_reference.py > tests/data/editor/curve_resample_reference.txt
"""
import math

COLUMNS = 128
POINTS = 512


def resample(v):
    n = len(v)
    out = []
    for i in range(POINTS):
        x = min(max(i / POINTS, 0.0), 1.0)
        k = math.floor(x * n)
        if k >= n:
            k = n - 1
        t = math.fmod(x, 1.0 / n) / (1.0 / n)
        if t == 1.0:
            y = v[min(k + 1, n - 1)]
        elif t == 0.0:
            y = v[k]
        else:
            y0 = v[max(k - 1, 0)]
            y1 = v[k]
            y2 = v[min(k + 1, n - 1)]
            y3 = v[min(k + 2, n - 1)]
            a0 = y3 - y2 - y0 + y1
            a1 = y0 - y1 - a0
            a2 = y2 - y0
            y = a0 * t ** 3 + a1 * t ** 2 + a2 * t + y1
        p = -min(max(y, -1.0), 1.0)
        out.append(p if math.isfinite(p) else 0.0)
    return out


def cases():
    # The identity line a fresh draw area starts with.
    yield [1 - 2 * j / COLUMNS for j in range(COLUMNS)]
    # A wavy stroke that leaves the plot above and below (values beyond +-1).
    yield [1.3 * math.sin(2 * math.pi * j / 45.0) + 0.15 * math.cos(j * 0.9) for j in range(COLUMNS)]
    # Steps: flat runs with jumps, as fast strokes leave them.
    yield [(-0.8 if (j // 16) % 2 else 0.6) + 0.01 * (j % 16) for j in range(COLUMNS)]


for columns in cases():
    print("columns " + " ".join(repr(c) for c in columns))
    print("points " + " ".join(repr(p) for p in resample(columns)))
