#!/usr/bin/env python3
"""Draws Quillon's artwork: the program icon (a page under a magnifying
glass) and the eight frames of the Search page's busy animation (the
glass sweeping round the page), as PNG files beside this script.

    python3 draw_art.py

Only the standard library is used. The geometry is laid out on a 32-pel
grid and snapped to whole pels at every size, so outlines stay one pel
wide and sharp; each pel is supersampled for the curves, and the outer
edge is made hard because pointer masks hold one bit a pel.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
FRAME_COUNT = 8

OUTLINE = (32, 32, 32)
PAPER = (255, 255, 255)
PAPER_SHADE = (192, 192, 192)
TEXT_LINE = (96, 96, 128)
HEADING = (0, 64, 160)
RIM_DARK = (24, 24, 40)
RIM_LIGHT = (150, 150, 170)
GLASS_TINT = (170, 215, 245)
HANDLE = (128, 72, 24)
HANDLE_LIGHT = (184, 120, 56)
HIGHLIGHT = (255, 255, 255)


class Scene:
    """One picture at one size: shapes in 32-grid units, snapped to pels."""

    def __init__(self, size, lens_centre, lens_radius, handle_length=9.0):
        self.size = size
        self.unit = size / 32.0
        self.line = max(1.0, round(self.unit))  # outline width in pels
        u = self.unit
        snap = self.snap
        # The page, with its top right corner folded over.
        self.page_left, self.page_top = snap(5), snap(2)
        self.page_right, self.page_bottom = snap(25), snap(30)
        self.fold = snap(6)
        self.text_lines = []
        for n, (start, end) in enumerate([(8, 18), (8, 22), (8, 20), (8, 22), (8, 16), (8, 21), (8, 19)]):
            y = snap(8 + n * 3)
            self.text_lines.append((snap(start), snap(end), y, max(1.0, round(u)),
                                    HEADING if n == 0 else TEXT_LINE))
        self.lens_x, self.lens_y = lens_centre[0] * u, lens_centre[1] * u
        self.lens_r = lens_radius * u
        self.rim = max(1.5, 2.0 * u)
        # The handle leaves the rim towards the lower right corner.
        d = 1 / math.sqrt(2)
        self.handle_from = (self.lens_x + d * (self.lens_r + self.rim * 0.5),
                            self.lens_y + d * (self.lens_r + self.rim * 0.5))
        self.handle_to = (self.handle_from[0] + handle_length * u * d, self.handle_from[1] + handle_length * u * d)
        self.handle_w = max(2.0, 3.2 * u)

    def snap(self, grid):
        return float(round(grid * self.unit))

    # The page alone, as the lens sees it too.
    def page(self, x, y):
        left, top, right, bottom, fold = self.page_left, self.page_top, self.page_right, self.page_bottom, self.fold
        if not (left <= x < right and top <= y < bottom):
            return None
        # Outside the cut corner.
        if x - (right - fold) > y - top:
            return None
        w = self.line
        on_edge = x < left + w or y >= bottom - w or x >= right - w or y < top + w
        on_diagonal = abs((x - (right - fold)) - (y - top)) < w * 0.75
        if on_edge or on_diagonal:
            return OUTLINE
        # The folded-over flap.
        if x >= right - fold and y < top + fold:
            if x >= right - fold and x < right - fold + w or y >= top + fold - w and y < top + fold:
                return OUTLINE
            return PAPER_SHADE
        for start, end, ly, lw, colour in self.text_lines:
            if start <= x < end and ly <= y < ly + lw:
                return colour
        return PAPER

    def sample(self, x, y):
        """The colour at a point, or None where the picture is clear."""
        dx, dy = x - self.lens_x, y - self.lens_y
        dist = math.hypot(dx, dy)
        if dist < self.lens_r:
            # Through the glass: the page enlarged and tinted, with a glint.
            seen = self.page(self.lens_x + dx / 1.6, self.lens_y + dy / 1.6) or PAPER_SHADE
            colour = mix(seen, GLASS_TINT, 0.35)
            gx, gy = dx + self.lens_r * 0.38, dy + self.lens_r * 0.38
            if math.hypot(gx, gy * 1.8) < self.lens_r * 0.3:
                colour = mix(colour, HIGHLIGHT, 0.8)
            return colour
        if dist < self.lens_r + self.rim:
            inner = (dist - self.lens_r) / self.rim
            # Light on the upper left of the rim, dark elsewhere.
            lit = dx + dy < 0 and 0.3 < inner < 0.7 and self.rim >= 2.5
            return RIM_LIGHT if lit else RIM_DARK
        along = segment_distance(x, y, self.handle_from, self.handle_to)
        if along < self.handle_w / 2:
            core = along < self.handle_w / 2 - self.line
            if core:
                return HANDLE_LIGHT if offset_side(x, y, self.handle_from, self.handle_to) < 0 else HANDLE
            return OUTLINE
        return self.page(x, y)


def mix(a, b, t):
    return tuple(int(round(a[i] * (1 - t) + b[i] * t)) for i in range(3))


def segment_distance(x, y, a, b):
    ax, ay = a
    bx, by = b
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(x - (ax + t * vx), y - (ay + t * vy))


def offset_side(x, y, a, b):
    return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])


def render(scene):
    size = scene.size
    steps = 4 if size <= 64 else 3
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = 0
            hits = 0
            for sy in range(steps):
                for sx in range(steps):
                    c = scene.sample(px + (sx + 0.5) / steps, py + (sy + 0.5) / steps)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        hits += 1
            # A hard outer edge: the pel is there when most of it is covered.
            if hits * 2 >= steps * steps:
                row += bytes((r // hits, g // hits, b // hits, 255))
            else:
                row += bytes((0, 0, 0, 0))
        rows.append(bytes(row))
    return rows


def write_png(path, size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def icon_scene(size):
    return Scene(size, (16.5, 15.0), 7.0)


def frame_scene(size, frame):
    # The glass circles the page clockwise, one eighth a frame, from the
    # top, with a shorter handle so that it stays inside the picture.
    angle = -math.pi / 2 + frame * 2 * math.pi / FRAME_COUNT
    return Scene(size, (14.5 + 4.5 * math.cos(angle), 14.5 + 5.0 * math.sin(angle)), 6.0, 7.0)


def main():
    for size in ICON_SIZES:
        write_png(os.path.join(HERE, "quillon-%d.png" % size), size, render(icon_scene(size)))
    for frame in range(FRAME_COUNT):
        write_png(os.path.join(HERE, "search%d.png" % (frame + 1)), 32, render(frame_scene(32, frame)))
        write_png(os.path.join(HERE, "search%d@2x.png" % (frame + 1)), 64, render(frame_scene(64, frame)))


if __name__ == "__main__":
    main()
