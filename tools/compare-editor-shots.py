#!/usr/bin/env python3
"""Counts the pixels in which two sets of the editor's screenshots differ, tab by tab.

  tools/compare-editor-shots.py WINDOWS_DIR LINUX_DIR [--diff DIR] [--limit PERCENT] [--scale PERCENT]

Each folder holds editor-plugin.png, editor-scope.png and editor-about.png (the Windows
ones from tools/screenshot-editor.sh, the Linux ones from the linux preset's editor test,
in build/linux/screenshots). For each tab it prints the number and share of differing
pixels and where they lie: the bounding boxes of the differing areas, largest first (areas
whose boxes come within 8 pixels of each other are joined). With --diff, DIR gets
diff-TAB.png: the Windows picture dimmed, each differing pixel in red. With --limit, the
exit status is 1 when any tab differs in more than PERCENT % of its pixels, 2 when a
picture is missing or the sizes differ. With --scale 150 or 200 the pictures compared are
those of the editor at that scale, editor-TAB@150.png and so on (the diffs alike). Reads
the pictures through ImageMagick.
"""
import argparse
import os
import subprocess
import sys

TABS = ("plugin", "scope", "about")
# Differing pixels this close together count as one area.
JOIN = 8


def load(path):
    """(width, height, bytes of RGB rows) of a picture."""
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True, text=True)
    w, h = (int(v) for v in size.stdout.split())
    rgb = subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "rgb:-"], check=True,
                         capture_output=True).stdout
    if len(rgb) != w * h * 3:
        raise ValueError(f"{path}: {len(rgb)} bytes for {w} x {h}")
    return w, h, rgb


def differing(w, h, a, b):
    """The differing pixels as (x, y)."""
    out = []
    for y in range(h):
        row = y * w * 3
        if a[row:row + w * 3] == b[row:row + w * 3]:
            continue
        for x in range(w):
            i = row + x * 3
            if a[i:i + 3] != b[i:i + 3]:
                out.append((x, y))
    return out


def areas(points):
    """Bounding boxes [left, top, right, bottom, count] of the points, near ones joined."""
    boxes = []
    for x, y in points:
        for box in boxes:
            if box[0] - JOIN <= x <= box[2] + JOIN and box[1] - JOIN <= y <= box[3] + JOIN:
                box[0], box[1] = min(box[0], x), min(box[1], y)
                box[2], box[3] = max(box[2], x), max(box[3], y)
                box[4] += 1
                break
        else:
            boxes.append([x, y, x, y, 1])
    # Boxes that grew into each other are joined until none overlap.
    joined = True
    while joined:
        joined = False
        for i in range(len(boxes)):
            for j in range(i + 1, len(boxes)):
                p, q = boxes[i], boxes[j]
                if p[0] - JOIN <= q[2] and q[0] - JOIN <= p[2] and p[1] - JOIN <= q[3] and q[1] - JOIN <= p[3]:
                    boxes[i] = [min(p[0], q[0]), min(p[1], q[1]), max(p[2], q[2]), max(p[3], q[3]), p[4] + q[4]]
                    del boxes[j]
                    joined = True
                    break
            if joined:
                break
    return sorted(boxes, key=lambda b: -b[4])


def write_diff(path, w, h, base, points):
    picture = bytearray(v // 3 for v in base)
    for x, y in points:
        i = (y * w + x) * 3
        picture[i:i + 3] = b"\xff\x00\x00"
    subprocess.run(["convert", "-size", f"{w}x{h}", "-depth", "8", "rgb:-", path], input=bytes(picture),
                   check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("windows")
    parser.add_argument("linux")
    parser.add_argument("--diff")
    parser.add_argument("--limit", type=float)
    parser.add_argument("--scale", type=int, default=100)
    args = parser.parse_args()
    suffix = "" if args.scale == 100 else f"@{args.scale}"
    status = 0
    for tab in TABS:
        name = f"editor-{tab}{suffix}.png"
        paths = [os.path.join(args.windows, name), os.path.join(args.linux, name)]
        missing = [p for p in paths if not os.path.isfile(p)]
        if missing:
            print(f"{tab}: missing {', '.join(missing)}")
            status = 2
            continue
        (w, h, a), (w2, h2, b) = load(paths[0]), load(paths[1])
        if (w, h) != (w2, h2):
            print(f"{tab}: sizes differ, {w} x {h} on Windows and {w2} x {h2} on Linux")
            status = 2
            continue
        points = differing(w, h, a, b)
        share = 100.0 * len(points) / (w * h)
        boxes = areas(points)
        where = "; ".join(f"{n} px in ({l},{t})-({r},{b_})" for l, t, r, b_, n in boxes[:6])
        more = f"; {len(boxes) - 6} more areas" if len(boxes) > 6 else ""
        print(f"{tab}: {len(points)} of {w * h} pixels differ ({share:.2f} %), in {len(boxes)} areas"
              + (f": {where}{more}" if boxes else ""))
        if args.diff:
            os.makedirs(args.diff, exist_ok=True)
            write_diff(os.path.join(args.diff, f"diff-{tab}{suffix}.png"), w, h, a, points)
        if args.limit is not None and share > args.limit and status == 0:
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
