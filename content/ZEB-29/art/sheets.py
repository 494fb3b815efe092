#!/usr/bin/env python3
"""Draws the gallery's logo sheet (logos.ans), the party invitation (spring-thaw.ans) and the board's ad
(long-wave.ans): block letters five dots high in half blocks, their shadows and frames in the three shade
characters. Run it after changing a piece."""
import math, os, sys
from canvas import Canvas

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from menugen import FONT

FULL, DARK, MEDIUM, LIGHT = 0xDB, 0xB2, 0xB1, 0xB0


def scale_for(word):
    """Two dots for every font dot where the word fits the screen that way, else one."""
    return 2 if width(word, 2) <= 78 else 1


def width(word, scale):
    return sum(scale * (len(FONT[ch][0]) + 1) for ch in word) - scale


def letters(c, word, y, top, bottom, shadow=8):
    """Block letters centred on the screen from dot row y, shaded from `top` to `bottom` on the lower
    rows; a shadow one dot down and one right, drawn first. Returns the columns they take."""
    s = scale_for(word)
    x0 = (80 - width(word, s)) // 2
    for pass_ in (0, 1):
        cx = x0
        for ch in word:
            glyph = FONT[ch]
            for gy, line in enumerate(glyph):
                for gx, mark in enumerate(line):
                    if mark != '#': continue
                    for dx in range(s):
                        for dy in range(s):
                            px, py = cx + s * gx + dx, y + s * gy + dy
                            if pass_ == 0: c.dot(px + 1, py + 1, shadow)
                            else: c.dot(px, py, top if gy < 3 else bottom)
            cx += s * (len(glyph[0]) + 1)
    return x0 + 1, x0 + width(word, s)


def shade_row(c, row, col0, col1, fg, bg, steps):
    """A band of one text row, its cells stepping through `steps` (characters) from left to right."""
    for col in range(col0, col1 + 1):
        ch = steps[(col - col0) * len(steps) // (col1 - col0 + 1)]
        c.text[(col, row)] = (ch, fg | bg << 4)


def frame(c, col0, row0, col1, row1, fg, bg):
    """A frame of shade characters: dark on the lit top and left, light on the shadowed bottom and right."""
    for col in range(col0, col1 + 1):
        c.text[(col, row0)] = (DARK, fg | bg << 4)
        c.text[(col, row1)] = (LIGHT, fg | bg << 4)
    for row in range(row0, row1 + 1):
        c.text[(col0, row)] = (DARK, fg | bg << 4)
        c.text[(col1, row)] = (LIGHT, fg | bg << 4)


def logos():
    c = Canvas(44)
    c.write(2, 1, "LOGO SHEET", 0x0F)
    c.write(13, 1, "by Moth", 0x0B)
    c.write(52, 1, "logos drawn to order, ask him", 0x08)
    groups = [("LANTERN", 14, 6, "the tunnel makers"), ("HALFMOON", 11, 3, "games and music"),
              ("BRUSHFIRE", 12, 4, "tools that draw"), ("FOUR ROWS", 13, 5, "now three of them"),
              ("ZEBROLUX", 15, 7, "the magazine on a disk")]
    for k, (name, top, bottom, motto) in enumerate(groups):
        y = 6 + k * 16
        col0, col1 = letters(c, name, y, top, bottom)
        row = (y + 5 * scale_for(name)) // 2 + 2  # the row below the letters' shadow
        shade_row(c, row, col0, col1, bottom & 7, 0, [LIGHT, MEDIUM, DARK, MEDIUM, LIGHT])
        c.write(41 - len(motto) // 2, row + 1, motto, 0x08)
    c.write(70, 44, "m0th", 0x05)
    return c


def spring_thaw():
    c = Canvas(25)
    c.rect(0, 0, 79, 49, 2)                      # the green of spring behind everything
    y = 8
    letters(c, "SPRING", y - 2, 15, 10, 0)
    letters(c, "THAW", y + 10, 14, 6, 0)
    for col in range(2, 80):                     # the thaw: drops running down from the top
        if col % 7 == 3:
            for row in range(1, 1 + col % 5):
                if c.px[2 * row - 2][col - 1] == 2 and c.px[2 * row - 1][col - 1] == 2:
                    c.text[(col, row)] = (MEDIUM, 0x1B)
    # The green fades from the light at the top into the dark at the foot, around the letters.
    c.shade(2, 2, 0, lambda col, row: 4 - (row - 1) // 4)
    lines = [("three days in a youth centre, at the first warm weekend", 0x0F),
             ("demo, music and ANSI compos  -  200 places  -  bring a sleeping bag", 0x07),
             ("organised by the callers of Blue Noise, 555-0171, 20:00 - 07:00", 0x0B),
             ("every machine welcome; the compo machine is published with this", 0x07)]
    frame(c, 5, 15, 76, 22, 0x0A, 0)
    for row in range(16, 22):
        for col in range(6, 76): c.text[(col, row)] = (0x20, 0x07)
    for k, (text, attr) in enumerate(lines):
        c.write(41 - len(text) // 2, 17 + k, text, attr)
    c.write(69, 25, "by Pastel", 0x0D)
    return c


def long_wave():
    c = Canvas(16)
    c.rect(0, 0, 79, 31, 0)
    for row in range(2, 9):                      # the long wave itself, a swell of shades
        for col in range(1, 81):
            h = 5.5 + 2.5 * math.sin(col / 80 * 2 * math.pi * 1.5)
            d = row - h
            if d < -1: continue
            c.text[(col, row)] = ([LIGHT, MEDIUM, DARK, FULL][min(3, int(d + 1))], 0x09 if d < 1 else 0x01)
    letters(c, "LONG WAVE", 17, 15, 9, 1)
    frame(c, 1, 1, 80, 16, 0x08, 0)
    c.write(22, 14, "555-0188  -  two nodes  -  all day", 0x0F)
    c.write(14, 15, "the biggest file area this side of the Gathering, sysop Keeper", 0x07)
    c.write(72, 1, "AD", 0x0E)
    return c


for name, piece in [("logos", logos), ("spring-thaw", spring_thaw), ("long-wave", long_wave)]:
    with open(os.path.join(HERE, name + ".ans"), "wb") as out:
        out.write(piece().ansi())
