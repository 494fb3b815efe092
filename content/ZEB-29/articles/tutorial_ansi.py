#!/usr/bin/env python3
"""Draws the shading tutorial (tutorial-ansi.ans): its text, the five-step ramp it teaches and the sphere
it sets as homework, lit from the top left, in the block and the three shade characters."""
import math, os

HERE = os.path.dirname(os.path.abspath(__file__))
ANSI = [0, 4, 2, 6, 1, 5, 3, 7]  # the screen's colour numbers against ANSI's
FULL, DARK, MEDIUM, LIGHT = 0xDB, 0xB2, 0xB1, 0xB0
# Darkest to brightest: background alone, then light, medium and dark shade of the letter colour, then
# the full block. Each step is (character, foreground, background).
def steps(fg, bg):
    return [(0x20, fg, bg), (LIGHT, fg, bg), (MEDIUM, fg, bg), (DARK, fg, bg), (FULL, fg, bg)]

rows = []  # each row: a list of (char, attribute) cells


def text(s, attr=0x07):
    rows.append([(c, attr) for c in s.encode("cp437")])


def cells(row):
    rows.append(row)


def ramp_row(label, fg, bg):
    row = [(c, 0x07) for c in ("    " + label.ljust(22)).encode("cp437")]
    for ch, f, b in steps(fg, bg):
        row += [(ch, f | b << 4)] * 6 + [(0x20, 0x07)] * 2
    cells(row)


def sphere(width=20, height=10, indent=30):
    # A 20 by 10 cell sphere (cells are twice as tall as wide), lit from the top left: each cell takes the
    # ramp step of its brightness; the step below the darkest is the background alone, so the rim sinks
    # into the screen.
    ramp = steps(0x0B, 0x01)[1:] + [(FULL, 0x0F, 0x01)]
    ramp = [(0x20, 0x01, 0x01)] + ramp
    light = (-0.42, -0.48, 0.77)
    for y in range(height):
        row = [(0x20, 0x07)] * indent
        for x in range(width):
            nx, ny = (x + 0.5 - width / 2) / (width / 2), (y + 0.5 - height / 2) / (height / 2)
            d = nx * nx + ny * ny
            if d > 1:
                row.append((0x20, 0x07))
                continue
            nz = math.sqrt(1 - d)
            lit = max(0.0, nx * light[0] + ny * light[1] + nz * light[2])
            step = 0 if lit < 0.08 else 1 + int(lit ** 1.6 * (len(ramp) - 1))
            ch, fg, bg = ramp[min(len(ramp) - 1, step)]
            row.append((ch, fg | bg << 4))
        cells(row)


def ansi():
    out = bytearray()
    for row in rows:
        last = None
        for ch, attr in row:
            if attr != last:
                fg, bg = attr & 15, (attr >> 4) & 7
                out += ("\x1b[0;%s%d;%dm" % ("1;" if fg > 7 else "", 30 + ANSI[fg & 7], 40 + ANSI[bg])).encode()
                last = attr
            out.append(ch)
        out += b"\x1b[0m\r\n"
    return bytes(out)


H, T, N = 0x0E, 0x0A, 0x07
text(" TUTORIAL: DRAWING IN ANSI, PART 3 - SHADING", H)
text(" " + "\u2550" * 77, 0x02)
text("Outlines and fills, part three of four, by Pastel", 0x03)
text("")
text("Last time we drew outlines. This time we fill them.", N)
text("")
text("The text screen gives you sixteen colours for the letters and eight for the", N)
text("background, and four characters that matter more than all the others:", N)
text("")
cells([(c, N) for c in b"    "] + [(FULL, 0x0F), (0x20, N)] + [(c, N) for c in b"the full block   "] +
      [(DARK, 0x0F), (0x20, N)] + [(c, N) for c in b"dark shade   "] + [(MEDIUM, 0x0F), (0x20, N)] +
      [(c, N) for c in b"medium shade   "] + [(LIGHT, 0x0F), (0x20, N)] + [(c, N) for c in b"light shade"])
text("")
text("With those four and two colours you can make five steps of brightness in", N)
text("one cell: background only, light shade, medium shade, dark shade and full", N)
text("block. Here they are, darkest first, on three pairs of colours:", N)
text("")
ramp_row("cyan on dark blue", 0x0B, 0x01)
text("")
ramp_row("yellow on brown", 0x0E, 0x06)
text("")
ramp_row("white on dark grey", 0x0F, 0x00)
text("")
text("Put a dark blue background behind a bright cyan shade and you get a", N)
text("gradient that looks far smoother than the sixteen colours suggest. Where", N)
text("two ramps meet, let the dark end of the bright one touch the bright end of", N)
text("the dark one, and the eye sees one long ramp.", N)
text("")
text("Three rules we learned the hard way:", N)
text("")
text("1. Shade in one direction. Decide where the light comes from, top left is", N)
text("   the habit, and keep every object consistent with it.", N)
text("")
text("2. Do not use every step. Three shades across a surface read better than", N)
text("   five; the eye fills in the rest.", N)
text("")
text("3. Mind the blink. A bright background colour blinks on most screens unless", N)
text("   the program turns blinking off. Our magazine does not, so keep your", N)
text("   backgrounds in the dark eight colours.", N)
text("")
text("Here is the homework, done once by us: a sphere of 20 by 10 cells, light", N)
text("from the top left. The full block sits where the light hits, the shades", N)
text("step down around it, and the rim sinks into the blue background.", N)
text("")
sphere()
text("")
text("Homework for next issue: draw your own sphere in a 20 by 10 cell area, light", N)
text("from the top left, and send it to us. The best three will be printed.", N)
text("")
text(" " * 74 + "Pastel", 0x0D)

with open(os.path.join(HERE, "tutorial-ansi.ans"), "wb") as f:
    f.write(ansi())
