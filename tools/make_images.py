#!/usr/bin/env python3
"""Draws the editor's PNG images (our own artwork) to the sizes and frame counts of the
editor's image table (editor/EditorImages.h), and writes the resource script that embeds
them by id (resources/images.rc).

Pure Python (zlib and struct only), deterministic: running it again gives the same bytes.
Usage: python3 tools/make_images.py [--check]
  --check  writes nothing; lists every image or script that differs from what this run
           would write, and fails if there is one.
"""
import math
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


IMAGES = read_images()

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
        for c in range(3):
            p[c] = (rgb[c] * sa + p[c] * da * (1.0 - sa)) / oa
        p[3] = oa * 255.0

    def shade(self, x0, y0, x1, y1, fn):
        """fn(x, y) -> (rgb, coverage) or None, evaluated at pixel centres."""
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                r = fn(x + 0.5, y + 0.5)
                if r:
                    self.blend(x, y, r[0], r[1])

    def paste(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                p = other.px[y * other.w + x]
                self.blend(ox + x, oy + y, p[:3], p[3] / 255.0)

    def png(self):
        rows = bytearray()
        for y in range(self.h):
            rows.append(0)
            for x in range(self.w):
                p = self.px[y * self.w + x]
                rows.extend(max(0, min(255, int(round(v)))) for v in p)
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
        head = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")


def clamp01(v):
    return 0.0 if v < 0.0 else (1.0 if v > 1.0 else v)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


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


def draw_text(canvas, text, x0, y0, scale, rgb, alpha=1.0):
    for i, ch in enumerate(text.upper()):
        rows = FONT.get(ch, FONT[" "]).split()
        for ry, row in enumerate(rows):
            for rx, bit in enumerate(row):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            canvas.blend(x0 + (i * 6 + rx) * scale + dx, y0 + ry * scale + dy, rgb, alpha)


def centred_text(canvas, text, cx, cy, scale, rgb, alpha=1.0):
    draw_text(canvas, text, int(cx - text_width(text, scale) / 2), int(cy - 7 * scale / 2), scale, rgb, alpha)


# ---------------------------------------------------------------------------- image kinds

def knob(name, frames, w):
    colour = accent_for(name)
    c = Canvas(w, w * frames)
    r = w / 2.0 - 1.0
    stepped = frames < 128
    for f in range(frames):
        t = f / (frames - 1) if frames > 1 else 0.0
        ang = math.radians(-135.0 + 270.0 * t)
        oy = f * w
        cx, cy = w / 2.0, oy + w / 2.0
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
                rim = clamp01(1.0 - abs(d - body_r + 0.8))
                if rim > 0:
                    out.append(((150, 156, 168), rim * 0.6))
                pd = seg_dist(x, y, inner[0], inner[1], tip[0], tip[1])
                pw = max(1.0, w / 20.0)
                if pd < pw + 0.5:
                    out.append(((250, 250, 250), clamp01(pw + 0.5 - pd)))
            return out or None

        for y in range(oy, oy + w):
            for x in range(w):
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


def button(name, frames, w, total_h):
    fh = total_h // frames
    # The longest matching key wins ("vrenn_mode_button" before "mode_button").
    keys = sorted((k for k in BUTTON_LABELS if k in name), key=len, reverse=True)
    labels = BUTTON_LABELS[keys[0]] if keys else [""] * frames
    c = Canvas(w, total_h)
    for f in range(frames):
        oy = f * fh
        on = f > 0
        level = f / (frames - 1) if frames > 1 else 0.0
        face = mix(PANEL_LIGHT, (255, 140, 40), 0.35 + 0.65 * level) if on else PANEL_LIGHT
        rad = min(5.0, fh / 4.0)

        def fn(x, y, oy=oy, face=face):
            cov = rounded_rect_cov(x, y, 1.0, oy + 1.0, w - 1.0, oy + fh - 1.0, rad)
            if cov <= 0:
                return None
            t = (y - oy) / fh
            return (mix(face, EDGE, 0.35 * t), cov)

        c.shade(0, oy, w, oy + fh, fn)
        label = labels[min(f, len(labels) - 1)] if labels else ""
        scale = 1 if fh < 40 or len(label) * 6 > w - 6 else 2
        if len(label) * 6 * scale > w - 4:
            label = label[: max(1, (w - 4) // (6 * scale))]
        centred_text(c, label, w / 2.0, oy + fh / 2.0, scale, (255, 255, 255) if on else TEXT)
    return c


def onoff_switch(frames, w, total_h):
    fh = total_h // frames
    c = Canvas(w, total_h)
    for f in range(frames):
        oy = f * fh
        lit = (90, 230, 90) if f else (60, 64, 72)

        def fn(x, y, oy=oy, lit=lit):
            cov = rounded_rect_cov(x, y, 1.0, oy + 1.0, w - 1.0, oy + fh - 1.0, 3.0)
            if cov <= 0:
                return None
            d = math.hypot(x - w / 2.0, y - (oy + fh / 2.0))
            led = clamp01(w * 0.28 - d)
            return (mix(PANEL_LIGHT, lit, led), cov)

        c.shade(0, oy, w, oy + fh, fn)
    return c


def display(w, h, grid=False):
    c = Canvas(w, h)

    def fn(x, y):
        cov = rounded_rect_cov(x, y, 0.5, 0.5, w - 0.5, h - 0.5, min(4.0, h / 4.0))
        if cov <= 0:
            return None
        inner = rounded_rect_cov(x, y, 2.0, 2.0, w - 2.0, h - 2.0, min(3.0, h / 5.0))
        base = mix((8, 10, 12), (14, 20, 22), y / h)
        if grid and inner > 0:
            gx = (x - 2.0) % (w / 8.0)
            gy = (y - 2.0) % (h / 6.0)
            if gx < 1.0 or gy < 1.0:
                base = mix(base, (40, 60, 60), 0.6)
            if abs(y - h / 2.0) < 0.5:
                base = (60, 90, 90)
        return (mix((70, 74, 84), base, inner), cov)

    c.shade(0, 0, w, h, fn)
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


def brushed(c, w, h, y_offset):
    for y in range(h):
        for x in range(w):
            t = (y + y_offset) / 750.0
            base = mix((44, 48, 56), (22, 24, 29), t)
            n = ((x * 73 + (y + y_offset) * 151) % 17) / 17.0 - 0.5
            p = c.px[y * w + x]
            p[0], p[1], p[2] = (base[0] + n * 3, base[1] + n * 3, base[2] + n * 3)


def panel_frame(c, x0, y0, x1, y1, accent):
    def fn(x, y):
        outer = rounded_rect_cov(x, y, x0, y0, x1, y1, 6.0)
        if outer <= 0:
            return None
        inner = rounded_rect_cov(x, y, x0 + 1.5, y0 + 1.5, x1 - 1.5, y1 - 1.5, 5.0)
        return (mix(mix((80, 86, 98), accent, 0.25), (30, 33, 40), inner), outer * 0.9)
    c.shade(int(x0), int(y0), int(x1) + 1, int(y1) + 1, fn)


def background(w, h, controls):
    c = Canvas(w, h, (0, 0, 0, 255))
    if controls:
        brushed(c, w, h, CONTROLS_TOP)
        for (x0, y0, x1, y1), accent in PANEL_FRAMES:
            panel_frame(c, x0, y0 - CONTROLS_TOP, x1, y1 - CONTROLS_TOP, accent)
        for (x0, y0, x1, y1) in PANEL_DIVIDERS:
            c.shade(x0, y0 - CONTROLS_TOP, x1 + 1, y1 - CONTROLS_TOP + 1, lambda x, y: ((70, 76, 88), 0.8))
        for text, x, y in PANEL_TITLES:
            draw_text(c, text, x, y - CONTROLS_TOP, 1, (235, 240, 245))
    else:
        brushed(c, w, h, 0)
        # header band with the name; footer band behind the tab buttons and the badge
        c.shade(0, 0, w, 40, lambda x, y: (mix((58, 62, 72), (30, 33, 40), y / 40.0), 1.0))
        c.shade(0, 39, w, 40, lambda x, y: ((255, 140, 40), 0.7))
        c.shade(0, 700, w, h, lambda x, y: (mix((30, 33, 40), (50, 54, 62), (y - 700) / 50.0), 1.0))
        c.shade(0, 700, w, 701, lambda x, y: ((255, 140, 40), 0.7))
        centred_text(c, "QUARNIX", w / 2.0, 20, 3, (235, 240, 245))
        draw_text(c, "FREE", w - 60, 13, 2, (255, 140, 40))
    return c


def slider_background(w, h):
    c = Canvas(w, h)
    c.shade(0, 0, w, h, lambda x, y: (mix((10, 10, 12), (60, 64, 72), y / h), rounded_rect_cov(x, y, 0.5, 0.5, w - 0.5, h - 0.5, h / 2.0)))
    return c


def slider_handle(w, h):
    c = Canvas(w, h)
    c.shade(0, 0, w, h, lambda x, y: (mix((230, 232, 236), (120, 124, 134), y / h), rounded_rect_cov(x, y, 0.5, 0.5, w - 0.5, h - 0.5, 3.0)))
    c.shade(0, 0, w, h, lambda x, y: ((255, 140, 40), clamp01(1.0 - abs(x - w / 2.0))) if 2 < y < h - 2 else None)
    return c


def text_image(w, h, lines, scale, colour=TEXT):
    c = Canvas(w, h)
    total = len(lines) * (7 * scale + 4 * scale)
    y = (h - total) / 2.0 + 2 * scale
    for line in lines:
        centred_text(c, line, w / 2.0, y + 3.5 * scale, scale, colour)
        y += 11 * scale
    return c


def logo(w, h):
    c = Canvas(w, h)
    cx, cy, r = w / 2.0, h * 0.40, h * 0.26

    def fn(x, y):
        d = math.hypot(x - cx, y - cy)
        ring = clamp01(1.0 - abs(d - r) / 6.0)
        wave = abs((y - cy) - r * 0.5 * math.sin((x - cx) / r * math.pi)) if abs(x - cx) < r else 99
        stroke = clamp01(3.0 - wave) if d < r else 0
        cov = max(ring, stroke)
        return ((255, 140, 40), cov) if cov > 0 else None

    c.shade(0, 0, w, h, fn)
    centred_text(c, "HALVAREN", w / 2.0, h * 0.82, 5, (235, 240, 245))
    return c


def url_icon(w, h):
    c = Canvas(w, h)
    cx, cy, r = w / 2.0, h / 2.0, w * 0.42

    def fn(x, y):
        d = math.hypot(x - cx, y - cy)
        if d > r + 1:
            return None
        out = clamp01(r + 0.5 - d)
        lines = min(abs(d - r) - 1.5, abs(x - cx) - 1.0, abs(y - cy) - 1.0,
                    abs(math.hypot((x - cx) * 2.2, y - cy) - r) - 1.2, abs(abs(y - cy) - r * 0.5) - 1.0)
        lit = clamp01(1.0 - lines)
        return (mix((30, 60, 80), (120, 210, 240), lit), out)

    c.shade(0, 0, w, h, fn)
    return c


def badge(w, h, text, colour):
    c = Canvas(w, h)
    c.shade(0, 0, w, h, lambda x, y: (mix(colour, EDGE, 0.4 * y / h), rounded_rect_cov(x, y, 0.5, 0.5, w - 0.5, h - 0.5, min(6.0, h / 3.0))))
    scale = max(1, min((h - 6) // 7, (w - 8) // (6 * len(text))))
    centred_text(c, text, w / 2.0, h / 2.0, scale, (255, 255, 255))
    return c


def make(image):
    ident, name, frames, w, h = image
    base = os.path.basename(name)
    if "/knobs/" in name:
        return knob(base, frames, w)
    if "on_off_20px" in name:
        return onoff_switch(frames, w, h)
    if "/buttons/" in name or "/switches/" in name:
        return button(base, frames, w, h)
    if "/displays/" in name:
        return display(w, h, grid="wave_display" in name or "curve_display" in name)
    if "GUI_background" in name:
        return background(w, h, False)
    if "Controls_Background" in name:
        return background(w, h, True)
    if "slider_background" in name:
        return slider_background(w, h)
    if "slider_handle" in name:
        return slider_handle(w, h)
    if "Team_Text" in name:
        return text_image(w, h, ["QUARNIX 1.8 FREE", "DESIGN AND CODE", "HALVAREN TEAM"], 2)
    if "URL_icon" in name:
        return url_icon(w, h)
    if "logo_txt" in name:
        return logo(w, h)
    if "VST_Logo" in name:
        return badge(w, h, "VST", (60, 60, 70))
    if "vst3_logo" in name:
        return badge(w, h, "VST3", (60, 60, 70))
    if "x64" in name:
        return badge(w, h, "X64", (40, 90, 160))
    raise ValueError(name)


def resource_script():
    lines = ["// The editor's images, embedded as resources of type PNG by numeric id.",
             "// Written by tools/make_images.py from editor/EditorImages.h."]
    for ident, name, frames, w, h in IMAGES:
        lines.append('%d PNG "%s"' % (ident, name[len("resources/"):]))
    return ("\n".join(lines) + "\n").encode()


def outputs():
    """Every file this generator writes, as (path from the root, bytes)."""
    for image in IMAGES:
        ident, name, frames, w, h = image
        assert name.startswith("resources/") and h % frames == 0, name
        yield name, make(image).png()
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
