#!/usr/bin/env python3
"""Draws the editor's PNG images (our own artwork) to the sizes and frame counts of the
editor's image table (editor/EditorImages.h), and writes the resource script that embeds
them by id (resources/images.rc).

Every image is drawn three times: at 1x, and at 150 % and 200 % for screens that scale the
editor. A scaled image is drawn afresh at its resolution, not enlarged: its geometry is the
1x geometry times the scale, while edges stay one device pixel soft. A scaled image's id is
its 1x id plus the offset the table gives for the scale, its file the 1x name with "@150"
or "@200" before ".png", and each frame is round(1x frame size * scale) pixels.

Pure Python (zlib and struct only), deterministic: running it again gives the same bytes.
The images are drawn in parallel, one process per image.
Usage: python3 tools/make_images.py [--check]
  --check  writes nothing; lists every image or script that differs from what this run
           would write, and fails if there is one.
"""
import itertools
import math
import multiprocessing
import os
import re
import struct
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

# The image table the editor itself loads by: one record per line, as
# `inline constexpr EditorImage kName{id, frames, width, height, "file under resources/"};`,
# and the list of all records, `&Images::kName,`, in the same order.
TABLE = os.path.join(ROOT, "editor", "EditorImages.h")
RECORD = re.compile(r'inline constexpr EditorImage (k\w+)\s*\{\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+),\s*"([^"]+)"\};')
LISTED = re.compile(r"&Images::(k\w+),")
# The id offset of each scaled set, `inline constexpr int32_t kScaledImageIdOffset150 = 20000;`.
OFFSET = re.compile(r"inline constexpr int32_t kScaledImageIdOffset(\d+) = (\d+);")


def read_images(path=TABLE):
    """The table's images as (id, file from the root, frames, width, total height), in the
    table's order.
    A record this reader cannot parse, or a list that differs from the records, is an error."""
    images, names, listed = [], [], []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if line.startswith("inline constexpr EditorImage "):
                m = RECORD.fullmatch(line)
                if not m:
                    raise ValueError("%s:%d: not a record of the form the generator reads" % (path, number))
                names.append(m.group(1))
                images.append((int(m.group(2)), "resources/" + m.group(6), int(m.group(3)), int(m.group(4)),
                               int(m.group(5))))
            else:
                listed += LISTED.findall(line)
    if listed != names:
        raise ValueError("%s: kEditorImages does not list the records in their order" % path)
    ids = [image[0] for image in images]
    if len(set(ids)) != len(ids) or len(set(image[1] for image in images)) != len(images):
        raise ValueError("%s: an id or a file appears twice" % path)
    return images


def read_scales(path=TABLE):
    """The scales the images are drawn at, as (percent, id offset), 1x first."""
    with open(path) as f:
        scales = sorted((int(percent), int(offset)) for percent, offset in OFFSET.findall(f.read()))
    if [percent for percent, offset in scales] != [150, 200]:
        raise ValueError("%s: the id offsets of the 150 %% and 200 %% sets are not both there" % path)
    return [(100, 0)] + scales


IMAGES = read_images()
SCALES = read_scales()


def scaled_length(length, percent):
    """A length in device pixels at a scale: round(length * scale), halves up, as the
    editor's ScaledLength computes it."""
    return (length * percent + 50) // 100


def scaled_file(name, percent):
    return name if percent == 100 else name[: -len(".png")] + "@%d.png" % percent

# ---------------------------------------------------------------------------- drawing

class Canvas:
    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def blend(self, x, y, rgb, a):
        """Source-over with coverage a in 0..1."""
        if a <= 0.0 or x < 0 or y < 0 or x >= self.w or y >= self.h:
            return
        a = min(a, 1.0)
        p = self.px[y * self.w + x]
        sa = a
        da = p[3] / 255.0
        oa = sa + da * (1.0 - sa)
        if oa <= 0.0:
            return
        rest = 1.0 - sa
        p[0] = (rgb[0] * sa + p[0] * da * rest) / oa
        p[1] = (rgb[1] * sa + p[1] * da * rest) / oa
        p[2] = (rgb[2] * sa + p[2] * da * rest) / oa
        p[3] = oa * 255.0

    def shade(self, x0, y0, x1, y1, fn):
        """fn(x, y) -> (rgb, coverage) or None, evaluated at pixel centres."""
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                r = fn(x + 0.5, y + 0.5)
                if r:
                    self.blend(x, y, r[0], r[1])

    def fill(self, x0, y0, x1, y1, fn):
        """Like shade over a rectangle whose edges may fall inside pixels: each pixel's
        coverage is weighted by the part of it the rectangle covers."""
        for y in range(max(0, math.floor(y0)), min(self.h, math.ceil(y1))):
            ay = min(y + 1, y1) - max(y, y0)
            for x in range(max(0, math.floor(x0)), min(self.w, math.ceil(x1))):
                r = fn(x + 0.5, y + 0.5)
                if r:
                    self.blend(x, y, r[0], r[1] * (min(x + 1, x1) - max(x, x0)) * ay)

    def png(self):
        values = list(map(round, itertools.chain.from_iterable(self.px)))
        if min(values) < 0 or max(values) > 255:
            values = [0 if v < 0 else (255 if v > 255 else v) for v in values]
        pixels = bytes(values)
        stride = self.w * 4
        rows = b"".join(b"\0" + pixels[y * stride:(y + 1) * stride] for y in range(self.h))
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
        head = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")


def clamp01(v):
    return 0.0 if v < 0.0 else (1.0 if v > 1.0 else v)


def mix(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t)


def rounded_rect_cov(x, y, x0, y0, x1, y1, r):
    """Coverage of a rounded rectangle at a pixel centre (a one-pixel soft edge)."""
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    d = math.hypot(x - cx, y - cy) - r
    return clamp01(0.5 - d)


def seg_dist(px, py, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = clamp01(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy or 1.0))
    return math.hypot(px - (ax + t * vx), py - (ay + t * vy))


PANEL = (34, 37, 44)
PANEL_LIGHT = (58, 62, 72)
EDGE = (16, 17, 21)
TEXT = (215, 220, 228)

ACCENTS = {
    "Filter": (70, 200, 230), "Resonance": (70, 200, 230), "InputDrive": (70, 200, 230),
    "Transition": (70, 200, 230), "Vrenn": (255, 140, 40), "BitCrash": (255, 140, 40),
    "Gate": (255, 140, 40), "SmpRate": (255, 140, 40), "DynShaper": (255, 170, 60),
    "EQ_Low": (235, 60, 50), "EQ_Mid": (255, 140, 30), "DumpExp_High": (250, 225, 40),
    "DumpExp": (190, 120, 255), "ModFx": (110, 220, 110), "Volume": (235, 235, 240),
    "Saturation": (250, 100, 70), "Pan": (150, 180, 255), "Dry_Wet": (150, 180, 255),
    "Limiter": (250, 80, 120), "Offset": (200, 200, 120),
}


def accent_for(name):
    for key, colour in ACCENTS.items():
        if key in name:
            return colour
    return (255, 140, 40)


# ---------------------------------------------------------------------------- tiny font

FONT = {
    "A": "01110 10001 10001 11111 10001 10001 10001", "B": "11110 10001 10001 11110 10001 10001 11110",
    "C": "01110 10001 10000 10000 10000 10001 01110", "D": "11110 10001 10001 10001 10001 10001 11110",
    "E": "11111 10000 10000 11110 10000 10000 11111", "F": "11111 10000 10000 11110 10000 10000 10000",
    "G": "01110 10001 10000 10111 10001 10001 01111", "H": "10001 10001 10001 11111 10001 10001 10001",
    "I": "01110 00100 00100 00100 00100 00100 01110", "K": "10001 10010 10100 11000 10100 10010 10001",
    "L": "10000 10000 10000 10000 10000 10000 11111", "M": "10001 11011 10101 10101 10001 10001 10001",
    "N": "10001 11001 10101 10011 10001 10001 10001", "O": "01110 10001 10001 10001 10001 10001 01110",
    "P": "11110 10001 10001 11110 10000 10000 10000", "Q": "01110 10001 10001 10001 10101 10010 01101",
    "R": "11110 10001 10001 11110 10100 10010 10001", "S": "01111 10000 10000 01110 00001 00001 11110",
    "T": "11111 00100 00100 00100 00100 00100 00100", "U": "10001 10001 10001 10001 10001 10001 01110",
    "V": "10001 10001 10001 10001 10001 01010 00100", "W": "10001 10001 10001 10101 10101 10101 01010",
    "X": "10001 10001 01010 00100 01010 10001 10001", "Y": "10001 10001 01010 00100 00100 00100 00100",
    "Z": "11111 00001 00010 00100 01000 10000 11111", "0": "01110 10001 10011 10101 11001 10001 01110",
    "1": "00100 01100 00100 00100 00100 00100 01110", "2": "01110 10001 00001 00010 00100 01000 11111",
    "3": "11110 00001 00001 01110 00001 00001 11110", "4": "00010 00110 01010 10010 11111 00010 00010",
    "5": "11111 10000 11110 00001 00001 10001 01110", "6": "00110 01000 10000 11110 10001 10001 01110",
    "8": "01110 10001 10001 01110 10001 10001 01110", "+": "00000 00100 00100 11111 00100 00100 00000",
    "-": "00000 00000 00000 11111 00000 00000 00000", ".": "00000 00000 00000 00000 00000 01100 01100",
    ":": "00000 01100 01100 00000 01100 01100 00000", "/": "00001 00010 00010 00100 01000 01000 10000",
    " ": "00000 00000 00000 00000 00000 00000 00000",
}


def text_width(text, scale):
    return len(text) * 6 * scale - scale


def draw_text(canvas, text, x0, y0, scale, rgb, alpha=1.0, s=1.0):
    """Text in the font, each font pixel a square of scale x s device pixels from the device
    point (x0, y0). Square edges are rounded to whole device pixels, so that the text stays
    crisp where scale x s is not whole (1.5: font pixels alternate one and two wide)."""
    p = scale * s

    def edge(origin, n):
        return int(math.floor(origin + n * p + 0.5))

    for i, ch in enumerate(text.upper()):
        rows = FONT.get(ch, FONT[" "]).split()
        for ry, row in enumerate(rows):
            for rx, bit in enumerate(row):
                if bit == "1":
                    for y in range(edge(y0, ry), edge(y0, ry + 1)):
                        for x in range(edge(x0, i * 6 + rx), edge(x0, i * 6 + rx + 1)):
                            canvas.blend(x, y, rgb, alpha)


def centred_text(canvas, text, cx, cy, scale, rgb, alpha=1.0, s=1.0):
    """Text centred on the device point (cx, cy), its origin on a whole device pixel."""
    draw_text(canvas, text, int(cx - text_width(text, scale) * s / 2), int(cy - 7 * scale * s / 2), scale, rgb,
              alpha, s)


# ---------------------------------------------------------------------------- image kinds
#
# Each kind draws at scale s (1.0, 1.5 or 2.0) onto a canvas of the scaled size: lengths
# in the 1x layout are multiplied by s, and sizes taken from the canvas (W, H, FH) are
# already in device pixels, while the half-pixel ramps that soften edges are not scaled.
# At s = 1 every expression gives exactly the value it gave before there were scales, so
# the 1x images keep their bytes.

def knob(name, frames, w, s):
    colour = accent_for(name)
    W = scaled_length(w, int(s * 100))
    c = Canvas(W, W * frames)
    r = (w / 2.0 - 1.0) * s
    stepped = frames < 128
    for f in range(frames):
        t = f / (frames - 1) if frames > 1 else 0.0
        ang = math.radians(-135.0 + 270.0 * t)
        oy = f * W
        cx, cy = W / 2.0, oy + W / 2.0
        body_r = r * 0.72
        tip = (cx + math.sin(ang) * body_r * 0.92, cy - math.cos(ang) * body_r * 0.92)
        inner = (cx + math.sin(ang) * body_r * 0.25, cy - math.cos(ang) * body_r * 0.25)

        def fn(x, y):
            d = math.hypot(x - cx, y - cy)
            out = []
            # value ring: a track, lit from the start angle up to the value
            if r * 0.80 <= d <= r + 0.5:
                a = math.atan2(x - cx, -(y - cy))
                cov = clamp01(r + 0.5 - d) * clamp01(d - r * 0.80 + 0.5)
                inside_track = -math.radians(135) <= a <= math.radians(135)
                if inside_track:
                    lit = a <= ang + 1e-9 if not stepped else abs(a - ang) < math.radians(16)
                    out.append(((colour if lit else (50, 54, 62)), cov))
            if d <= body_r + 0.5:
                shade = 1.0 - 0.45 * ((y - (cy - body_r)) / (2 * body_r))
                base = mix((20, 22, 26), (110, 116, 128), clamp01(shade))
                out.append((base, clamp01(body_r + 0.5 - d)))
                # a rim line one 1x pixel wide just inside the body's edge
                rim = clamp01(0.5 * s + 0.5 - abs(d - body_r + 0.8 * s))
                if rim > 0:
                    out.append(((150, 156, 168), rim * 0.6))
                pd = seg_dist(x, y, inner[0], inner[1], tip[0], tip[1])
                pw = max(1.0, w / 20.0) * s
                if pd < pw + 0.5:
                    out.append(((250, 250, 250), clamp01(pw + 0.5 - pd)))
            return out or None

        for y in range(oy, oy + W):
            for x in range(W):
                res = fn(x + 0.5, y + 0.5)
                if res:
                    for rgb, cov in res:
                        c.blend(x, y, rgb, cov)
    return c


BUTTON_LABELS = {
    "bypass_fx": ["FX", "BYP"], "channel_mode": ["ST", "INV", "MID", "L/L", "R/R"],
    "clipper_mode": ["OFF", "SOFT", "HARD", "CLIP"], "freeze_scope": ["RUN", "FREEZE"],
    "hollow_half_filled": ["LINE", "HALF", "FILL"], "input_on_off": ["IN", "IN"],
    "interp_mode": ["LIN", "COS"], "invert_button": ["INV", "INV"], "limiter_mode": ["LIM", "LIM"],
    "load_on_off": ["LOAD", "LOAD"], "mode_button": ["MODE", "MODE"], "next_button": ["+", "+"],
    "output_on_off": ["OUT", "OUT"], "oversampling": ["OS", "OS"], "post_on_off": ["OFF", "POST", "ON"],
    "signal_pos_neg_both": ["+/-", "+", "-"], "prev_button": ["-", "-"], "pre_on_off": ["OFF", "PRE", "ON"],
    "reset_on_off": ["RST", "RST"], "restore_on_off": ["REST", "REST"], "sat_mode": ["SAT1", "SAT2", "SAT3"],
    "save_on_off": ["SAVE", "SAVE"], "tab_about": ["ABOUT", "ABOUT"], "tab_plug_in": ["PLUG-IN", "PLUG-IN"],
    "tab_scope": ["SCOPE", "SCOPE"], "tab_test": ["TEST", "TEST"], "vrenn_mode_button": ["PLAIN", "DRIVE", "FOLD"],
    "mode_on_off": ["TYPE", "TYPE"], "minus_25px": ["-", "-"], "plus_25px": ["+", "+"],
}


def button(name, frames, w, total_h, s):
    fh = total_h // frames
    W, FH = scaled_length(w, int(s * 100)), scaled_length(fh, int(s * 100))
    # The longest matching key wins ("vrenn_mode_button" before "mode_button").
    keys = sorted((k for k in BUTTON_LABELS if k in name), key=len, reverse=True)
    labels = BUTTON_LABELS[keys[0]] if keys else [""] * frames
    c = Canvas(W, FH * frames)
    for f in range(frames):
        oy = f * FH
        on = f > 0
        level = f / (frames - 1) if frames > 1 else 0.0
        face = mix(PANEL_LIGHT, (255, 140, 40), 0.35 + 0.65 * level) if on else PANEL_LIGHT
        rad = min(5.0, fh / 4.0) * s

        def fn(x, y, oy=oy, face=face):
            cov = rounded_rect_cov(x, y, 1.0 * s, oy + 1.0 * s, W - 1.0 * s, oy + FH - 1.0 * s, rad)
            if cov <= 0:
                return None
            t = (y - oy) / FH
            return (mix(face, EDGE, 0.35 * t), cov)

        c.shade(0, oy, W, oy + FH, fn)
        label = labels[min(f, len(labels) - 1)] if labels else ""
        scale = 1 if fh < 40 or len(label) * 6 > w - 6 else 2
        if len(label) * 6 * scale > w - 4:
            label = label[: max(1, (w - 4) // (6 * scale))]
        centred_text(c, label, W / 2.0, oy + FH / 2.0, scale, (255, 255, 255) if on else TEXT, s=s)
    return c


def onoff_switch(frames, w, total_h, s):
    fh = total_h // frames
    W, FH = scaled_length(w, int(s * 100)), scaled_length(fh, int(s * 100))
    c = Canvas(W, FH * frames)
    for f in range(frames):
        oy = f * FH
        lit = (90, 230, 90) if f else (60, 64, 72)

        def fn(x, y, oy=oy, lit=lit):
            cov = rounded_rect_cov(x, y, 1.0 * s, oy + 1.0 * s, W - 1.0 * s, oy + FH - 1.0 * s, 3.0 * s)
            if cov <= 0:
                return None
            d = math.hypot(x - W / 2.0, y - (oy + FH / 2.0))
            led = clamp01(w * 0.28 * s - d)
            return (mix(PANEL_LIGHT, lit, led), cov)

        c.shade(0, oy, W, oy + FH, fn)
    return c


def display(w, h, s, grid=False):
    W, H = scaled_length(w, int(s * 100)), scaled_length(h, int(s * 100))
    c = Canvas(W, H)

    def fn(x, y):
        cov = rounded_rect_cov(x, y, 0.5 * s, 0.5 * s, W - 0.5 * s, H - 0.5 * s, min(4.0, h / 4.0) * s)
        if cov <= 0:
            return None
        inner = rounded_rect_cov(x, y, 2.0 * s, 2.0 * s, W - 2.0 * s, H - 2.0 * s, min(3.0, h / 5.0) * s)
        base = mix((8, 10, 12), (14, 20, 22), y / H)
        if grid and inner > 0:
            gx = (x - 2.0 * s) % (W / 8.0)
            gy = (y - 2.0 * s) % (H / 6.0)
            if gx < s or gy < s:
                base = mix(base, (40, 60, 60), 0.6)
            if abs(y - H / 2.0) < 0.5 * s:
                base = (60, 90, 90)
        return (mix((70, 74, 84), base, inner), cov)

    c.shade(0, 0, W, H, fn)
    return c


# The plug-in tab's panel frames and section titles, in editor coordinates (the controls
# background is drawn at y 43). Each frame encloses its panel's controls; each title sits
# in a gap the controls leave free.
PANEL_FRAMES = [
    # (left, top, right, bottom), accent
    ((38, 76, 286, 222), (70, 200, 230)),     # filter FX: x 44-280, y 82-211
    ((291, 76, 551, 222), (110, 220, 110)),   # modulation FX: x 297-545, y 82-218
    ((28, 225, 486, 431), (255, 140, 40)),    # distortion and dynamic shaper: x 34-479, y 228-426
    ((35, 432, 305, 494), (200, 200, 120)),   # presets and program files: x 41-303, y 436-489
    ((306, 435, 547, 527), (235, 60, 50)),    # equaliser: x 307-540, y 441-522
    ((40, 529, 238, 638), (235, 235, 240)),   # input: x 55-225, y 533-635
    ((244, 529, 541, 638), (250, 80, 120)),   # output: x 257-525, y 533-635
]
# (text, left, top): scale-1 titles, 7 pixels high
PANEL_TITLES = [
    ("FILTER FX", 72, 87),
    ("MODULATION FX", 328, 87),
    ("PHASER", 466, 87),
    ("DISTORTION", 72, 234),
    ("DYNAMIC SHAPER", 395, 234),
    ("PROGRAM", 146, 471),
    ("EQ", 522, 446),
    ("INPUT", 192, 536),
    ("OUTPUT", 262, 536),
]
# The divider between the ring modulator (x 297-415) and the phaser (x 425-545).
PANEL_DIVIDERS = [(420, 84, 420, 216)]
CONTROLS_TOP = 43


def brushed(c, s, y_offset):
    """The brushed-metal ground, its grain one device pixel fine; y_offset is the 1x row the
    canvas starts at in the editor, so that the gradient and the grain run on across
    images."""
    grain_offset = scaled_length(y_offset, int(s * 100))
    for y in range(c.h):
        for x in range(c.w):
            t = (y / s + y_offset) / 750.0
            base = mix((44, 48, 56), (22, 24, 29), t)
            n = ((x * 73 + (y + grain_offset) * 151) % 17) / 17.0 - 0.5
            p = c.px[y * c.w + x]
            p[0], p[1], p[2] = (base[0] + n * 3, base[1] + n * 3, base[2] + n * 3)


def panel_frame(c, x0, y0, x1, y1, accent, s):
    x0, y0, x1, y1 = x0 * s, y0 * s, x1 * s, y1 * s

    def fn(x, y):
        outer = rounded_rect_cov(x, y, x0, y0, x1, y1, 6.0 * s)
        if outer <= 0:
            return None
        inner = rounded_rect_cov(x, y, x0 + 1.5 * s, y0 + 1.5 * s, x1 - 1.5 * s, y1 - 1.5 * s, 5.0 * s)
        return (mix(mix((80, 86, 98), accent, 0.25), (30, 33, 40), inner), outer * 0.9)
    c.shade(int(x0), int(y0), int(x1) + 1, int(y1) + 1, fn)


def background(w, h, controls, s):
    W, H = scaled_length(w, int(s * 100)), scaled_length(h, int(s * 100))
    c = Canvas(W, H, (0, 0, 0, 255))
    if controls:
        brushed(c, s, CONTROLS_TOP)
        for (x0, y0, x1, y1), accent in PANEL_FRAMES:
            panel_frame(c, x0, y0 - CONTROLS_TOP, x1, y1 - CONTROLS_TOP, accent, s)
        for (x0, y0, x1, y1) in PANEL_DIVIDERS:
            c.fill(x0 * s, (y0 - CONTROLS_TOP) * s, (x1 + 1) * s, (y1 - CONTROLS_TOP + 1) * s,
                   lambda x, y: ((70, 76, 88), 0.8))
        for text, x, y in PANEL_TITLES:
            draw_text(c, text, x * s, (y - CONTROLS_TOP) * s, 1, (235, 240, 245), s=s)
    else:
        brushed(c, s, 0)
        # header band with the name; footer band behind the tab buttons and the badge
        c.fill(0, 0, W, 40 * s, lambda x, y: (mix((58, 62, 72), (30, 33, 40), y / s / 40.0), 1.0))
        c.fill(0, 39 * s, W, 40 * s, lambda x, y: ((255, 140, 40), 0.7))
        c.fill(0, 700 * s, W, H, lambda x, y: (mix((30, 33, 40), (50, 54, 62), (y / s - 700) / 50.0), 1.0))
        c.fill(0, 700 * s, W, 701 * s, lambda x, y: ((255, 140, 40), 0.7))
        centred_text(c, "QUARNIX", W / 2.0, 20 * s, 3, (235, 240, 245), s=s)
        draw_text(c, "FREE", (w - 60) * s, 13 * s, 2, (255, 140, 40), s=s)
    return c


def slider_background(w, h, s):
    W, H = scaled_length(w, int(s * 100)), scaled_length(h, int(s * 100))
    c = Canvas(W, H)
    c.shade(0, 0, W, H, lambda x, y: (mix((10, 10, 12), (60, 64, 72), y / H),
                                      rounded_rect_cov(x, y, 0.5 * s, 0.5 * s, W - 0.5 * s, H - 0.5 * s, H / 2.0)))
    return c


def slider_handle(w, h, s):
    W, H = scaled_length(w, int(s * 100)), scaled_length(h, int(s * 100))
    c = Canvas(W, H)
    c.shade(0, 0, W, H, lambda x, y: (mix((230, 232, 236), (120, 124, 134), y / H),
                                      rounded_rect_cov(x, y, 0.5 * s, 0.5 * s, W - 0.5 * s, H - 0.5 * s, 3.0 * s)))
    # the grip: a line one 1x pixel wide down the middle
    c.shade(0, 0, W, H, lambda x, y: ((255, 140, 40), clamp01(0.5 * s + 0.5 - abs(x - W / 2.0)))
            if 2 * s < y < H - 2 * s else None)
    return c


def text_image(w, h, lines, scale, s, colour=TEXT):
    W, H = scaled_length(w, int(s * 100)), scaled_length(h, int(s * 100))
    c = Canvas(W, H)
    total = len(lines) * (7 * scale + 4 * scale)
    y = (h - total) / 2.0 + 2 * scale
    for line in lines:
        centred_text(c, line, W / 2.0, (y + 3.5 * scale) * s, scale, colour, s=s)
        y += 11 * scale
    return c


def logo(w, h, s):
    W, H = scaled_length(w, int(s * 100)), scaled_length(h, int(s * 100))
    c = Canvas(W, H)
    cx, cy, r = W / 2.0, h * 0.40 * s, h * 0.26 * s

    def fn(x, y):
        d = math.hypot(x - cx, y - cy)
        ring = clamp01(1.0 - abs(d - r) / (6.0 * s))
        wave = abs((y - cy) - r * 0.5 * math.sin((x - cx) / r * math.pi)) if abs(x - cx) < r else 99 * s
        # a stroke five 1x pixels wide
        stroke = clamp01(2.5 * s + 0.5 - wave) if d < r else 0
        cov = max(ring, stroke)
        return ((255, 140, 40), cov) if cov > 0 else None

    c.shade(0, 0, W, H, fn)
    centred_text(c, "HALVAREN", W / 2.0, h * 0.82 * s, 5, (235, 240, 245), s=s)
    return c


def url_icon(w, h, s):
    W, H = scaled_length(w, int(s * 100)), scaled_length(h, int(s * 100))
    c = Canvas(W, H)
    cx, cy, r = W / 2.0, H / 2.0, w * 0.42 * s

    def fn(x, y):
        d = math.hypot(x - cx, y - cy)
        if d > r + 1:
            return None
        out = clamp01(r + 0.5 - d)
        # distance to the nearest line of the globe, less the line's half width
        lines = min(abs(d - r) - 1.5 * s, abs(x - cx) - 1.0 * s, abs(y - cy) - 1.0 * s,
                    abs(math.hypot((x - cx) * 2.2, y - cy) - r) - 1.2 * s, abs(abs(y - cy) - r * 0.5) - 1.0 * s)
        lit = clamp01(1.0 - lines)
        return (mix((30, 60, 80), (120, 210, 240), lit), out)

    c.shade(0, 0, W, H, fn)
    return c


def badge(w, h, text, colour, s):
    W, H = scaled_length(w, int(s * 100)), scaled_length(h, int(s * 100))
    c = Canvas(W, H)
    c.shade(0, 0, W, H, lambda x, y: (mix(colour, EDGE, 0.4 * y / H),
                                      rounded_rect_cov(x, y, 0.5 * s, 0.5 * s, W - 0.5 * s, H - 0.5 * s,
                                                       min(6.0, h / 3.0) * s)))
    scale = max(1, min((h - 6) // 7, (w - 8) // (6 * len(text))))
    centred_text(c, text, W / 2.0, H / 2.0, scale, (255, 255, 255), s=s)
    return c


def make(image, percent=100):
    """An image of the table drawn at a scale in percent."""
    ident, name, frames, w, h = image
    s = percent / 100.0
    base = os.path.basename(name)
    if "/knobs/" in name:
        return knob(base, frames, w, s)
    if "on_off_20px" in name:
        return onoff_switch(frames, w, h, s)
    if "/buttons/" in name or "/switches/" in name:
        return button(base, frames, w, h, s)
    if "/displays/" in name:
        return display(w, h, s, grid="wave_display" in name or "curve_display" in name)
    if "GUI_background" in name:
        return background(w, h, False, s)
    if "Controls_Background" in name:
        return background(w, h, True, s)
    if "slider_background" in name:
        return slider_background(w, h, s)
    if "slider_handle" in name:
        return slider_handle(w, h, s)
    if "Team_Text" in name:
        return text_image(w, h, ["QUARNIX 1.8 FREE", "DESIGN AND CODE", "HALVAREN TEAM"], 2, s)
    if "URL_icon" in name:
        return url_icon(w, h, s)
    if "logo_txt" in name:
        return logo(w, h, s)
    if "VST_Logo" in name:
        return badge(w, h, "VST", (60, 60, 70), s)
    if "vst3_logo" in name:
        return badge(w, h, "VST3", (60, 60, 70), s)
    if "x64" in name:
        return badge(w, h, "X64", (40, 90, 160), s)
    raise ValueError(name)


def resource_script():
    """Every image under its id, the 1x set first, then each scaled set."""
    lines = ["// The editor's images, embedded as resources of type PNG by numeric id: the 1x set,",
             "// then the 150 % and the 200 % sets under the 1x ids plus their offsets.",
             "// Written by tools/make_images.py from editor/EditorImages.h."]
    for percent, offset in SCALES:
        for ident, name, frames, w, h in IMAGES:
            lines.append('%d PNG "%s"' % (ident + offset, scaled_file(name, percent)[len("resources/"):]))
    return ("\n".join(lines) + "\n").encode()


def draw(task):
    """One image at one scale as (path from the root, PNG bytes): the work of one process."""
    image, percent = task
    return scaled_file(image[1], percent), make(image, percent).png()


def outputs():
    """Every file this generator writes, as (path from the root, bytes), in the order of the
    resource script."""
    tasks = []
    for percent, offset in SCALES:
        for image in IMAGES:
            ident, name, frames, w, h = image
            assert name.startswith("resources/") and name.endswith(".png") and h % frames == 0, name
            tasks.append((image, percent))
    # The largest images first, so that no long one is left to run alone at the end.
    order = sorted(range(len(tasks)), key=lambda i: -tasks[i][0][3] * tasks[i][0][4] * tasks[i][1] ** 2)
    with multiprocessing.Pool(os.cpu_count()) as pool:
        drawn = pool.map(draw, [tasks[i] for i in order], chunksize=1)
    files = dict(drawn)
    for image, percent in tasks:
        name = scaled_file(image[1], percent)
        yield name, files[name]
    yield "resources/images.rc", resource_script()


def main(argv):
    check = argv[1:] == ["--check"]
    if argv[1:] and not check:
        print(__doc__)
        return 2
    stale = []
    for name, data in outputs():
        path = os.path.join(ROOT, name)
        if check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                stale.append(name)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print(name)
    for name in stale:
        print("make_images: %s differs from what the table and the drawing code give" % name)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
