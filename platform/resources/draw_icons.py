#!/usr/bin/env python3
"""Draws the icons of the frame's resource library (libCorvantResources_1.2.1.rc) and the print
button of the control libraries' toolbar (controls/res/print.ico).

Each icon is drawn from shapes on a 16 x 16 grid, sampled 4 x 4 times per pixel for smooth edges,
and written as an icon file with one 32-bit entry per size (icon 43 also at 32 x 32, drawn from the
same shapes). Run it again after changing a picture:

    platform/resources/draw_icons.py [--sheet sheet.png]

--sheet also writes a contact sheet (every icon enlarged 8 times on the window and the button
colour, its id below it) to look at them.
"""

import argparse
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDER = "CorvantResources_1.2.1"
SAMPLES = 4

# Colours (R, G, B); the states' in the colours the NE 107 symbols are known by.
RED, RED_DARK = (0xD9, 0x26, 0x1C), (0x9A, 0x14, 0x0E)
ORANGE, ORANGE_DARK = (0xF2, 0x8A, 0x1A), (0xA8, 0x58, 0x00)
YELLOW, YELLOW_DARK = (0xFF, 0xD0, 0x1C), (0x9C, 0x7C, 0x00)
BLUE, BLUE_DARK = (0x1F, 0x6F, 0xD1), (0x12, 0x46, 0x8C)
GREEN, GREEN_DARK = (0x2E, 0xA0, 0x43), (0x1A, 0x66, 0x2A)
GREY, GREY_DARK = (0x9A, 0xA0, 0xA6), (0x5E, 0x64, 0x6A)
STEEL, STEEL_DARK = (0x7E, 0x93, 0xA8), (0x3E, 0x4E, 0x60)
PURPLE = (0x8E, 0x3C, 0xB8)
GOLD, GOLD_DARK = (0xF0, 0xB4, 0x20), (0x96, 0x68, 0x00)
PAPER, INK = (0xFF, 0xFF, 0xFF), (0x30, 0x30, 0x30)
WHITE, BLACK = (0xFF, 0xFF, 0xFF), (0x00, 0x00, 0x00)


class Canvas:
    """Straight RGBA pixels; shapes are given in 16-grid units whatever the size."""

    def __init__(self, size):
        self.size = size
        self.scale = size / 16.0
        self.pixels = [(0, 0, 0, 0)] * (size * size)

    def fill(self, inside, colour, alpha=1.0, box=(0, 0, 16, 16)):
        """Paints colour where inside(x, y) holds, (x, y) in grid units; box bounds the test."""
        x0 = max(0, int(math.floor(box[0] * self.scale)))
        y0 = max(0, int(math.floor(box[1] * self.scale)))
        x1 = min(self.size, int(math.ceil(box[2] * self.scale)))
        y1 = min(self.size, int(math.ceil(box[3] * self.scale)))
        step = 1.0 / SAMPLES
        for py in range(y0, y1):
            for px in range(x0, x1):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        x = (px + (sx + 0.5) * step) / self.scale
                        y = (py + (sy + 0.5) * step) / self.scale
                        if inside(x, y):
                            hits += 1
                if hits:
                    self.blend(px, py, colour, alpha * hits / (SAMPLES * SAMPLES))

    def blend(self, px, py, colour, a):
        r, g, b, da = self.pixels[py * self.size + px]
        da /= 255.0
        oa = a + da * (1 - a)
        if oa <= 0:
            return
        mix = [(c * a + d * da * (1 - a)) / oa for c, d in zip(colour, (r, g, b))]
        self.pixels[py * self.size + px] = tuple(int(round(v)) for v in mix) + (int(round(oa * 255)),)

    # Shapes -------------------------------------------------------------------------------------

    def circle(self, cx, cy, r, colour, alpha=1.0):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour, alpha,
                  (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1))

    def disc(self, cx, cy, r, fill, edge, width=1.0):
        """A filled circle with an edge of its own colour."""
        self.circle(cx, cy, r, edge)
        self.circle(cx, cy, r - width, fill)

    def ring(self, cx, cy, r, width, colour, start=0.0, end=360.0):
        """A circular band of the width inside radius r, from angle start to end (degrees,
        clockwise from 3 o'clock on the screen)."""
        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            if d > r or d < r - width:
                return False
            a = math.degrees(math.atan2(y - cy, x - cx)) % 360.0
            s, e = start % 360.0, end % 360.0
            if end - start >= 360.0:
                return True
            return s <= a <= e if s <= e else (a >= s or a <= e)
        self.fill(inside, colour, 1.0, (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1))

    def rect(self, x0, y0, x1, y1, colour, alpha=1.0):
        self.fill(lambda x, y: x0 <= x <= x1 and y0 <= y <= y1, colour, alpha, (x0 - 1, y0 - 1, x1 + 1, y1 + 1))

    def round_rect(self, x0, y0, x1, y1, r, colour):
        def inside(x, y):
            if not (x0 <= x <= x1 and y0 <= y <= y1):
                return False
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        self.fill(inside, colour, 1.0, (x0 - 1, y0 - 1, x1 + 1, y1 + 1))

    def box(self, x0, y0, x1, y1, fill, edge, r=0.0):
        """A rectangle with a one-unit edge."""
        self.round_rect(x0, y0, x1, y1, r, edge)
        self.round_rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, max(0.0, r - 1), fill)

    def polygon(self, points, colour, alpha=1.0):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]

        def inside(x, y):
            result = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    result = not result
                j = i
            return result
        self.fill(inside, colour, alpha, (min(xs) - 1, min(ys) - 1, max(xs) + 1, max(ys) + 1))

    def line(self, x0, y0, x1, y1, width, colour, alpha=1.0):
        """A stroke with round ends."""
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy or 1e-9
        h = width / 2.0

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
            return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= h * h
        self.fill(inside, colour, alpha, (min(x0, x1) - h - 1, min(y0, y1) - h - 1, max(x0, x1) + h + 1,
                                         max(y0, y1) + h + 1))

    def path(self, points, width, colour):
        for a, b in zip(points, points[1:]):
            self.line(a[0], a[1], b[0], b[1], width, colour)


# Symbols shared by several icons ----------------------------------------------------------------

def cross(c, cx, cy, half, width, colour):
    c.line(cx - half, cy - half, cx + half, cy + half, width, colour)
    c.line(cx - half, cy + half, cx + half, cy - half, width, colour)


def tick(c, x, y, s, width, colour):
    """A check mark whose corner is at (x, y), s units tall."""
    c.path([(x - s * 0.55, y - s * 0.5), (x, y), (x + s, y - s)], width, colour)


def question(c, cx, cy, s, width, colour):
    """A question mark s units tall centred on (cx, cy)."""
    r = s * 0.27
    top = cy - s / 2 + r
    c.ring(cx, top, r + width / 2, width, colour, 180, 405)
    stem = (cx + r * math.cos(math.radians(45)), top + r * math.sin(math.radians(45)))
    c.path([stem, (cx, top + r * 1.6), (cx, cy + s * 0.15)], width, colour)
    c.circle(cx, cy + s / 2 - width / 2, width * 0.62, colour)


def exclamation(c, cx, cy, s, width, colour):
    c.line(cx, cy - s / 2 + width / 2, cx, cy + s * 0.16, width, colour)
    c.circle(cx, cy + s / 2 - width / 2, width * 0.6, colour)


def wrench(c, x0, y0, x1, y1, colour, back, width=1.8, jaw=2.4):
    """A spanner from its handle's end (x0, y0) to its head at (x1, y1), whose open jaw is cut
    out in the back colour."""
    c.line(x0, y0, x1, y1, width, colour)
    c.circle(x1, y1, jaw, colour)
    length = math.hypot(x1 - x0, y1 - y0)
    dx, dy = (x1 - x0) / length, (y1 - y0) / length
    h = jaw * 0.38
    c.polygon([(x1 - dy * h, y1 + dx * h), (x1 + dx * jaw * 1.6 - dy * h, y1 + dy * jaw * 1.6 + dx * h),
               (x1 + dx * jaw * 1.6 + dy * h, y1 + dy * jaw * 1.6 - dx * h), (x1 + dy * h, y1 - dx * h)], back)


def padlock(c, x, y, s=1.0):
    """A padlock whose body's top left is (x, y); about 6 x 7 units at s = 1."""
    c.ring(x + 3 * s, y + 0.2 * s, 2.3 * s, 1.2 * s, GREY_DARK, 180, 360)
    c.line(x + 0.85 * s, y + 0.2 * s, x + 0.85 * s, y + 1 * s, 1.2 * s, GREY_DARK)
    c.line(x + 5.15 * s, y + 0.2 * s, x + 5.15 * s, y + 1 * s, 1.2 * s, GREY_DARK)
    c.box(x, y + 1 * s, x + 6 * s, y + 5.5 * s, GOLD, GOLD_DARK, 0.8)
    c.rect(x + 2.6 * s, y + 2.6 * s, x + 3.4 * s, y + 4 * s, GOLD_DARK)


def page(c, x0, y0, x1, y1, lines=True):
    """A sheet of paper with a folded top right corner."""
    fold = 3.0
    c.polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], STEEL_DARK)
    c.polygon([(x0 + 1, y0 + 1), (x1 - fold - 0.4, y0 + 1), (x1 - 1, y0 + fold + 0.4), (x1 - 1, y1 - 1),
               (x0 + 1, y1 - 1)], PAPER)
    c.polygon([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], STEEL_DARK)
    if lines:
        for ly in range(int(y0 + fold + 2), int(y1 - 1), 2):
            c.rect(x0 + 2.5, ly, x1 - 2.5, ly + 0.9, BLUE)


def device(c, x, y, s=1.0):
    """The transmitter: a round head with its display on a neck and a process connection.
    (x, y) is the top left of its 12 x 15 unit box at s = 1."""
    cx = x + 6 * s
    c.rect(cx - 1.8 * s, y + 10 * s, cx + 1.8 * s, y + 13 * s, STEEL_DARK)
    c.rect(cx - 1 * s, y + 10 * s, cx + 1 * s, y + 13 * s, STEEL)
    c.round_rect(cx - 4.5 * s, y + 12.5 * s, cx + 4.5 * s, y + 15 * s, 0.6 * s, STEEL_DARK)
    c.disc(cx, y + 5.5 * s, 5.5 * s, STEEL, STEEL_DARK, 1.0 * s)
    c.round_rect(cx - 3 * s, y + 3.6 * s, cx + 3 * s, y + 7.4 * s, 0.6 * s, INK)
    c.rect(cx - 2.2 * s, y + 4.4 * s, cx + 2.2 * s, y + 6.6 * s, (0x9C, 0xE0, 0x8C))


def plug(c, gap, colour, edge, y=8):
    """The two halves of a connector on a cable, gap units apart (0: plugged in), around height y."""
    left = 7 - gap / 2.0
    right = 9 + gap / 2.0
    c.line(0, y, left - 3, y, 2, edge)
    c.box(left - 4, y - 3.5, left, y + 3.5, colour, edge, 0.8)
    c.line(left, y - 1.5, left + 2, y - 1.5, 1.2, edge)
    c.line(left, y + 1.5, left + 2, y + 1.5, 1.2, edge)
    c.box(right, y - 3.5, right + 4, y + 3.5, colour, edge, 0.8)
    c.line(right + 3, y, 16, y, 2, edge)


def arrow(c, x0, y0, x1, y1, colour, width=1.6, head=2.6):
    angle = math.atan2(y1 - y0, x1 - x0)
    bx = x1 - head * math.cos(angle)
    by = y1 - head * math.sin(angle)
    c.line(x0, y0, bx, by, width, colour)
    side = head * 0.75
    c.polygon([(x1, y1), (bx + side * math.sin(angle), by - side * math.cos(angle)),
               (bx - side * math.sin(angle), by + side * math.cos(angle))], colour)


def refresh(c, rotation):
    """Two arrows chasing each other round a circle; rotation turns the picture (degrees)."""
    for half in (0, 180):
        start = rotation + half + 15
        end = start + 105
        c.ring(8, 8, 6.6, 2.2, GREEN_DARK, start, end)
        a = math.radians(end)
        tip = math.radians(end + 48)
        r = 5.5
        px, py = 8 + r * math.cos(a), 8 + r * math.sin(a)
        nx, ny = math.cos(a), math.sin(a)
        c.polygon([(px + nx * 3.0, py + ny * 3.0), (px - nx * 3.0, py - ny * 3.0),
                   (8 + r * math.cos(tip), 8 + r * math.sin(tip))], GREEN_DARK)


def pencil(c):
    """A pencil from the top right down to its point at the bottom left."""
    c.line(13.2, 2.8, 5.2, 10.8, 4.2, INK)
    c.line(13.2, 2.8, 5.2, 10.8, 2.4, YELLOW)
    c.line(13.4, 2.6, 11.9, 4.1, 3.0, (0xE0, 0x80, 0x90))
    c.polygon([(4.4, 9.2), (6.8, 11.6), (2.0, 14.0)], (0xF2, 0xD6, 0xA8))
    c.polygon([(2.9, 11.8), (4.2, 13.1), (2.0, 14.0)], INK)


# The icons, by resource id ----------------------------------------------------------------------

def icon_aborted(c):          # 1 communication aborted
    plug(c, 4, GREY, GREY_DARK)
    c.polygon([(9.8, 0.2), (5.2, 8.8), (7.8, 8.8), (6.0, 15.8), (11.0, 6.6), (8.4, 6.6), (11.2, 0.2)], RED)


def icon_disconnected(c):     # 2 disconnected
    plug(c, 4, GREY, GREY_DARK)


def icon_disconnecting(c):    # 3 disconnecting: the halves move apart
    plug(c, 4, GREY, GREY_DARK, 10.5)
    arrow(c, 6.5, 2.5, 0.5, 2.5, ORANGE_DARK, 1.8, 3.4)
    arrow(c, 9.5, 2.5, 15.5, 2.5, ORANGE_DARK, 1.8, 3.4)


def icon_connecting(c):       # 4 connecting: the halves move together
    plug(c, 4, GREY, GREY_DARK, 10.5)
    arrow(c, 0.5, 2.5, 7, 2.5, GREEN_DARK, 1.8, 3.4)
    arrow(c, 15.5, 2.5, 9, 2.5, GREEN_DARK, 1.8, 3.4)


def icon_connected(c):        # 5 connected
    plug(c, 0, GREEN, GREEN_DARK)


def icon_data_set(c):         # 6 data set, data-set value
    page(c, 2.5, 0.5, 13.5, 15.5)


def icon_data_set_locked(c):  # 7 data set locked
    page(c, 1, 0.5, 12, 15.5)
    padlock(c, 9.5, 9.5)


def icon_device(c):           # 8 device
    device(c, 2, 0.5)


def icon_device_locked(c):    # 9 device locked
    device(c, 0, 0.5)
    padlock(c, 9.5, 9.5)


def icon_factory_access(c):   # 10 factory access: the factory's key
    c.disc(4.8, 5.2, 4.2, GOLD, GOLD_DARK, 1.0)
    c.circle(3.8, 4.2, 1.3, WHITE)
    c.line(7.4, 7.8, 14, 14.4, 3.0, GOLD_DARK)
    c.line(7.4, 7.8, 14, 14.4, 1.2, GOLD)
    c.line(11.6, 12, 13.4, 10.2, 1.6, GOLD_DARK)
    c.line(13.2, 13.6, 15.0, 11.8, 1.6, GOLD_DARK)


def icon_maintenance(c):      # 11 maintenance required: blue square, spanner
    c.box(0.5, 0.5, 15.5, 15.5, BLUE, BLUE_DARK, 2.0)
    wrench(c, 3.6, 12.4, 9.8, 6.2, WHITE, BLUE, 2.2, 3.0)


def icon_failure(c):          # 12 failure: red circle, cross
    c.disc(8, 8, 7.6, RED, RED_DARK)
    cross(c, 8, 8, 3.2, 2.2, WHITE)


def icon_function_check(c):   # 13 functional check: orange triangle, spanner
    c.polygon([(8, 0.3), (15.8, 15), (0.2, 15)], ORANGE_DARK)
    c.polygon([(8, 2.5), (14.1, 14), (1.9, 14)], ORANGE)
    wrench(c, 5.0, 13.0, 8.9, 9.1, INK, ORANGE, 1.6, 2.2)


def icon_information(c):      # 14 information
    c.disc(8, 8, 7.6, BLUE, BLUE_DARK)
    c.circle(8, 4.4, 1.3, WHITE)
    c.line(8, 7.2, 8, 12, 2.2, WHITE)


def icon_direct_mode(c):      # 15 direct mode: straight through to the device
    c.rect(12, 1.5, 14.5, 14.5, STEEL_DARK)
    arrow(c, 0.8, 8, 11.4, 8, BLUE, 3.2, 5.0)


def icon_refresh(c):          # 16 cyclically refreshed; communication activity, first frame
    refresh(c, 0)


def icon_upload(c):           # 17 upload from the device
    c.rect(1.5, 12.5, 14.5, 15, STEEL_DARK)
    arrow(c, 8, 11.5, 8, 1, GREEN, 3.4, 5.6)


def icon_download(c):         # 18 download to the device
    c.rect(1.5, 12.5, 14.5, 15, STEEL_DARK)
    arrow(c, 8, 0.5, 8, 11.5, BLUE, 3.4, 5.6)


def icon_compare(c):          # 19 compare
    page(c, 0.5, 0.5, 8.5, 11.5, False)
    page(c, 7.5, 4.5, 15.5, 15.5, False)
    c.rect(2, 5, 7, 6, BLUE)
    c.rect(9, 9, 14, 10, BLUE)


def icon_navigation_tree(c):  # 20 navigation tree
    c.line(3.5, 4, 3.5, 13, 1.0, GREY_DARK)
    c.line(3.5, 8.5, 8, 8.5, 1.0, GREY_DARK)
    c.line(3.5, 13, 8, 13, 1.0, GREY_DARK)
    c.box(0.5, 0.5, 6.5, 5.5, GOLD, GOLD_DARK, 0.6)
    c.box(7.5, 6, 13.5, 11, BLUE, BLUE_DARK, 0.6)
    c.box(7.5, 10.5, 13.5, 15.5, BLUE, BLUE_DARK, 0.6)


def icon_expand(c):           # 21 expand
    c.box(2.5, 2.5, 13.5, 13.5, PAPER, GREY_DARK)
    c.line(5, 8, 11, 8, 1.6, INK)
    c.line(8, 5, 8, 11, 1.6, INK)


def icon_collapse(c):         # 22 collapse
    c.box(2.5, 2.5, 13.5, 13.5, PAPER, GREY_DARK)
    c.line(5, 8, 11, 8, 1.6, INK)


def icon_simulated(c):        # 23 simulated value: a generated wave
    c.box(0.5, 2.5, 15.5, 13.5, PAPER, PURPLE, 1.5)
    points = [(2.2 + i * 0.25, 8 - 3.2 * math.sin((i * 0.25) / 11.6 * 2 * math.pi)) for i in range(47)]
    c.path(points, 1.6, PURPLE)


def icon_user(c):             # 24 user
    c.disc(8, 4.6, 3.6, (0xF2, 0xC4, 0x9C), (0x9C, 0x6A, 0x40))
    c.round_rect(2, 9, 14, 16, 3.5, BLUE_DARK)
    c.round_rect(3, 10, 13, 16, 2.8, BLUE)


def icon_locked(c):           # 25 locked
    c.ring(8, 6.4, 4.6, 2.0, GREY_DARK, 180, 360)
    c.line(4.4, 6.4, 4.4, 8, 2.0, GREY_DARK)
    c.line(11.6, 6.4, 11.6, 8, 2.0, GREY_DARK)
    c.box(2, 7.5, 14, 15.5, GOLD, GOLD_DARK, 1.2)
    c.circle(8, 10.6, 1.4, GOLD_DARK)
    c.rect(7.3, 10.6, 8.7, 13.6, GOLD_DARK)


def icon_unlocked(c):         # 26 unlocked
    c.ring(11, 4.6, 4.0, 2.0, GREY_DARK, 180, 360)
    c.line(14, 4.6, 14, 6.5, 2.0, GREY_DARK)
    c.box(0.5, 7.5, 12.5, 15.5, GOLD, GOLD_DARK, 1.2)
    c.circle(6.5, 10.6, 1.4, GOLD_DARK)
    c.rect(5.8, 10.6, 7.2, 13.6, GOLD_DARK)


def icon_identification(c):   # 27 identification area: the band above the control's screens
    c.box(0.5, 1.5, 15.5, 14.5, PAPER, STEEL_DARK)
    c.rect(1.5, 2.5, 14.5, 6.5, BLUE)
    c.rect(3, 3.8, 10, 5, WHITE)
    c.rect(3, 9, 12, 9.9, GREY)
    c.rect(3, 11.5, 10, 12.4, GREY)


def icon_error(c):            # 28 error
    c.box(1.5, 1.5, 14.5, 14.5, PAPER, RED, 1.5)
    exclamation(c, 8, 8, 9, 2.2, RED)


def icon_not_available(c):    # 29 value not available, insecure value
    c.ring(8, 8, 6.8, 1.8, GREY_DARK)
    c.line(3.4, 12.6, 12.6, 3.4, 1.8, GREY_DARK)


def icon_invalid(c):          # 30 invalid modified: the pencil and a red cross
    pencil(c)
    c.disc(11.4, 11.4, 4.4, WHITE, RED, 0.0)
    cross(c, 11.4, 11.4, 2.4, 2.2, RED)


def icon_modified(c):         # 31 modified
    pencil(c)


def icon_valid(c):            # 32 valid
    tick(c, 6, 12, 7.5, 2.6, GREEN)


def icon_cancel(c):           # 33 cancel
    cross(c, 8, 8, 5, 2.6, GREY_DARK)


def icon_no_state(c):         # 34 no state: nothing to show
    pass


def icon_off_spec(c):         # 35 off specification: yellow triangle, question mark
    c.polygon([(8, 0.3), (15.8, 15), (0.2, 15)], YELLOW_DARK)
    c.polygon([(8, 2.5), (14.1, 14), (1.9, 14)], YELLOW)
    question(c, 8, 9.4, 7.4, 1.6, INK)


def icon_ok(c):               # 36 device status OK
    c.disc(8, 8, 7.6, GREEN, GREEN_DARK)
    tick(c, 6.8, 11, 6.0, 2.2, WHITE)


def icon_busy(c):             # 37 busy: an hourglass
    c.rect(3, 0.5, 13, 2, STEEL_DARK)
    c.rect(3, 14, 13, 15.5, STEEL_DARK)
    c.polygon([(4, 2), (12, 2), (8.6, 8), (12, 14), (4, 14), (7.4, 8)], STEEL_DARK)
    c.polygon([(5.2, 2.8), (10.8, 2.8), (8, 7.6)], (0xFF, 0xF4, 0xD0))
    c.polygon([(8, 9.2), (11, 13.3), (5, 13.3)], GOLD)


def icon_stand_by(c):         # 38 communication set, stand by
    plug(c, 0, YELLOW, YELLOW_DARK)


def icon_device_data_set(c):  # 39 device and data set
    device(c, 0, 2.8, 0.8)
    page(c, 8, 0.5, 15.5, 12)


def icon_device_data_set_locked(c):  # 40 device and data set locked
    device(c, 0, 2.8, 0.8)
    page(c, 8, 0.5, 15.5, 12)
    padlock(c, 9.5, 9.5)


def icon_differs(c):          # 41 data set differs from device
    page(c, 0.5, 0.5, 8.5, 11)
    device(c, 7.5, 0.5, 0.7)
    c.disc(8, 12, 4, RED, RED_DARK, 0.8)
    c.line(5.8, 11, 10.2, 11, 1.0, WHITE)
    c.line(5.8, 13, 10.2, 13, 1.0, WHITE)
    c.line(7, 14.4, 9, 9.6, 1.0, WHITE)


def icon_diagnosis_off(c):    # 42 diagnosis deactivated
    c.disc(8, 8, 7.6, GREY, GREY_DARK)
    c.line(4.2, 8, 11.8, 8, 2.4, WHITE)


def icon_help(c):             # 43 help (also at 32 x 32)
    c.disc(8, 8, 7.6, BLUE, BLUE_DARK)
    question(c, 8, 8, 9.6, 2.1, WHITE)


def icon_activity(c):         # 44 communication activity, second frame
    refresh(c, 90)


def icon_print(c):            # the online control's print button (its own icon resource 202)
    c.box(3.5, 0.5, 12.5, 7, PAPER, GREY_DARK)
    c.box(0.5, 5.5, 15.5, 12.5, GREY, GREY_DARK, 1.2)
    c.rect(2, 7, 14, 8, (0xC4, 0xC8, 0xCC))
    c.circle(13, 9.4, 0.9, GREEN)
    c.box(3.5, 10, 12.5, 15.5, PAPER, GREY_DARK)
    c.rect(5, 12, 11, 12.8, INK)
    c.rect(5, 13.8, 9.5, 14.6, INK)


ICONS = {
    1: ("aborted", icon_aborted), 2: ("disconnected", icon_disconnected),
    3: ("disconnecting", icon_disconnecting), 4: ("connecting", icon_connecting),
    5: ("connected", icon_connected), 6: ("data-set", icon_data_set),
    7: ("data-set-locked", icon_data_set_locked), 8: ("device", icon_device),
    9: ("device-locked", icon_device_locked), 10: ("factory-access", icon_factory_access),
    11: ("maintenance-required", icon_maintenance), 12: ("failure", icon_failure),
    13: ("function-check", icon_function_check), 14: ("information", icon_information),
    15: ("direct-mode", icon_direct_mode), 16: ("refreshed", icon_refresh),
    17: ("upload", icon_upload), 18: ("download", icon_download), 19: ("compare", icon_compare),
    20: ("navigation-tree", icon_navigation_tree), 21: ("expand", icon_expand),
    22: ("collapse", icon_collapse), 23: ("simulated", icon_simulated), 24: ("user", icon_user),
    25: ("locked", icon_locked), 26: ("unlocked", icon_unlocked),
    27: ("identification-area", icon_identification), 28: ("error", icon_error),
    29: ("not-available", icon_not_available), 30: ("invalid", icon_invalid),
    31: ("modified", icon_modified), 32: ("valid", icon_valid), 33: ("cancel", icon_cancel),
    34: ("no-state", icon_no_state), 35: ("off-specification", icon_off_spec), 36: ("ok", icon_ok),
    37: ("busy", icon_busy), 38: ("stand-by", icon_stand_by), 39: ("device-data-set", icon_device_data_set),
    40: ("device-data-set-locked", icon_device_data_set_locked), 41: ("differs", icon_differs),
    42: ("diagnosis-off", icon_diagnosis_off), 43: ("help", icon_help), 44: ("activity", icon_activity),
}
# The sizes of each icon's file; icon 43 also serves as the 32 x 32 help icon.
SIZES = {43: (16, 32)}


def draw_with(picture, size):
    canvas = Canvas(size)
    picture(canvas)
    return canvas


def draw(number, size):
    return draw_with(ICONS[number][1], size)


def file_name(number):
    return "%02d-%s.ico" % (number, ICONS[number][0])


# Files ------------------------------------------------------------------------------------------

def ico_bytes(canvases):
    """An icon file: one 32-bit entry per canvas, with its AND mask."""
    images = []
    for c in canvases:
        n = c.size
        header = struct.pack("<IiiHHIIiiII", 40, n, n * 2, 1, 32, 0, n * n * 4, 0, 0, 0, 0)
        rows = []
        mask_rows = []
        for y in range(n - 1, -1, -1):
            row = bytearray()
            bits = 0
            mask = bytearray()
            for x in range(n):
                r, g, b, a = c.pixels[y * n + x]
                row += bytes((b, g, r, a)) if a else bytes(4)
                bits = (bits << 1) | (1 if a == 0 else 0)
                if x % 8 == 7:
                    mask.append(bits)
                    bits = 0
            while len(mask) % 4:
                mask.append(0)
            rows.append(bytes(row))
            mask_rows.append(bytes(mask))
        images.append(header + b"".join(rows) + b"".join(mask_rows))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for c, image in zip(canvases, images):
        out += struct.pack("<BBBBHHII", c.size % 256, c.size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def png_bytes(width, height, rgb):
    raw = b"".join(b"\0" + bytes(rgb[y * width * 3:(y + 1) * width * 3]) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


DIGITS = ["111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
          "111100111001111", "111100111101111", "111001001001001", "111101111101111", "111101111001111"]


def write_sheet(path, zoom=8):
    """Every icon at zoom on the window colour (left) and the button face (right), id below."""
    numbers = sorted(ICONS) + [45, 202]
    columns = 9
    cell_w, cell_h = (16 * zoom + 8) * 2 + 16, 16 * zoom + 30
    rows = (len(numbers) + columns - 1) // columns
    width, height = columns * cell_w, rows * cell_h
    sheet = bytearray([0x80] * (width * height * 3))

    def put(x, y, colour):
        i = (y * width + x) * 3
        sheet[i:i + 3] = bytes(colour)
    for index, number in enumerate(numbers):
        ox = (index % columns) * cell_w + 4
        oy = (index // columns) * cell_h + 4
        canvas = draw(43, 32) if number == 45 else draw_with(icon_print, 16) if number == 202 else draw(number, 16)
        scale = zoom // 2 if number == 45 else zoom
        for back_index, back in enumerate(((0xFF, 0xFF, 0xFF), (0xD4, 0xD0, 0xC8))):
            bx = ox + back_index * (16 * zoom + 8)
            for y in range(16 * zoom):
                for x in range(16 * zoom):
                    r, g, b, a = canvas.pixels[(y // scale) * canvas.size + x // scale]
                    f = a / 255.0
                    put(bx + x, oy + y, tuple(int(round(c * f + k * (1 - f))) for c, k in zip((r, g, b), back)))
        for d, digit in enumerate(str(number)):
            for bit, on in enumerate(DIGITS[int(digit)]):
                if on == "1":
                    for yy in range(3):
                        for xx in range(3):
                            put(ox + d * 14 + (bit % 3) * 3 + xx, oy + 16 * zoom + 4 + (bit // 3) * 3 + yy, (0, 0, 0))
    with open(path, "wb") as f:
        f.write(png_bytes(width, height, sheet))


def write_resource_file():
    lines = ["# The frame's resource library: its icons 1 to 44 (16 x 16; 43 also at 32 x 32), drawn by",
             "# draw_icons.py. The controls' icon table takes them by number.", ""]
    for number in sorted(ICONS):
        lines.append('ICON %d "%s\\%s"' % (number, FOLDER, file_name(number)))
    with open(os.path.join(HERE, "libCorvantResources_1.2.1.rc"), "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--sheet", help="also write a contact sheet PNG here")
    args = parser.parse_args()
    folder = os.path.join(HERE, FOLDER)
    os.makedirs(folder, exist_ok=True)
    for number in sorted(ICONS):
        with open(os.path.join(folder, file_name(number)), "wb") as f:
            f.write(ico_bytes([draw(number, size) for size in SIZES.get(number, (16,))]))
    write_resource_file()
    # The print button of the control libraries' toolbar, among their own pictures.
    with open(os.path.join(HERE, "..", "..", "controls", "res", "print.ico"), "wb") as f:
        f.write(ico_bytes([draw_with(icon_print, 16)]))
    if args.sheet:
        write_sheet(args.sheet)


if __name__ == "__main__":
    main()
