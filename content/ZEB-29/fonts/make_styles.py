#!/usr/bin/env python3
"""Draws the twelve text fonts of the options menu from the machine's own 8x16 glyphs.

Each style is a few pixel operations on the glyph pictures of pc/fonts (bold, thin, slant, serifs,
heavy bars); the line and block characters B0h-DFh stay as they are so menu frames still join. The
result is one glyph sheet per font, in the same picture form, which the issue builder reads. Run it
again after changing a style: python3 make_styles.py (from this folder).
"""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
SHEETS = [os.path.join(ROOT, "pc/chips/vga/fonts/font8x16_lower.cpp"), os.path.join(ROOT, "pc/chips/vga/fonts/font8x16_upper.cpp")]


def read_sheet(path):
    text = open(path, encoding="utf-8").read()
    body = text[text.index('R"(') + 3:text.index(')"')]
    rows = [l for l in body.split("\n") if l and l[0] in ".#"]
    glyphs = [[0] * 16 for _ in range(len(rows) // 16 * 8)]
    for i, line in enumerate(rows):
        band, y = divmod(i, 16)
        for g in range(8):
            bits = 0
            for x in range(8):
                if line[g * 9 + x] == "#":
                    bits |= 0x80 >> x
            glyphs[band * 8 + g][y] = bits
    return glyphs


def labels(path):
    text = open(path, encoding="utf-8").read()
    body = text[text.index('R"(') + 3:text.index(')"')]
    return [l for l in body.split("\n") if l and l[0] not in ".#"]


def bold(g):
    return [(r | (r >> 1)) & 0xFF for r in g]


def heavy_bars(g):
    return [r | (g[y - 1] if y > 0 else 0) for y, r in enumerate(g)]


def thin(g, keep_left=True):
    out = []
    for r in g:
        o, x = 0, 0
        while x < 8:
            if r & (0x80 >> x):
                start = x
                while x < 8 and r & (0x80 >> x):
                    x += 1
                end = x - 1
                if end - start >= 3:  # a bar stays a bar
                    for k in range(start, end + 1):
                        o |= 0x80 >> k
                else:
                    o |= 0x80 >> (start if keep_left else end)
            else:
                x += 1
        out.append(o)
    return out


def slant(g, direction=1):
    # Rows move right only, so nothing is pushed off the left edge: the tops for a forward slant,
    # the feet for a backward one.
    out = []
    for y, r in enumerate(g):
        shift = max(0, (11 - y) // 4) if direction > 0 else max(0, min(2, (y - 4) // 4))
        out.append((r >> shift) & 0xFF)
    return out


def serifs(g):
    px = lambda x, y: 0 <= x < 8 and 0 <= y < 16 and bool(g[y] & (0x80 >> x))
    out = list(g)
    for y in range(16):
        for x in range(8):
            if not px(x, y):
                continue
            top = px(x, y + 1) and px(x, y + 2) and not px(x, y - 1)
            foot = px(x, y - 1) and px(x, y - 2) and not px(x, y + 1)
            if (top or foot) and not px(x - 1, y) and not px(x + 1, y):
                for dx in (-1, 1):
                    if 0 <= x + dx < 8:
                        out[y] |= 0x80 >> (x + dx)
    return out


def notch(g):
    # Broken pen strokes: every stroke's top-left pixel is cut away, as a broad nib leaves it.
    out = list(g)
    for y in range(1, 16):
        for x in range(8):
            bit = 0x80 >> x
            if g[y] & bit and not g[y - 1] & bit and not (x > 0 and g[y] & (bit << 1)) and g[y] & (bit >> 1):
                out[y] &= ~bit & 0xFF
    return out


STYLES = [
    ("antique", lambda g: serifs(slant(g))),
    ("brodway", lambda g: bold(bold(thin(g)))),
    ("courier", lambda g: serifs(thin(g))),
    ("lite", lambda g: thin(g, keep_left=False)),
    ("medieval", lambda g: notch(serifs(bold(thin(g))))),
    ("modern", lambda g: heavy_bars(thin(g))),
    ("roman", lambda g: serifs(g)),
    ("sans", lambda g: bold(thin(g))),
    ("scrawl", lambda g: slant(thin(g), direction=-1)),
    ("script", lambda g: slant(thin(g))),
    ("standard", lambda g: list(g)),
    ("thin", lambda g: thin(g)),
]


def kept(code):
    # Blanks, the frame and block characters, and the small dots the menus draw their fields with.
    return code <= 0x20 or 0xB0 <= code <= 0xDF or code in (0xF9, 0xFA, 0xFF)


def write(name, glyphs, label_lines):
    lines = [f"; The {name.capitalize()} text font: 256 glyphs of 8x16, '#' lit, bit 7 leftmost.",
             "; Drawn by make_styles.py; edit a glyph here or its style there."]
    for band in range(32):
        lines.append(label_lines[band])
        for y in range(16):
            row = []
            for g in range(8):
                bits = glyphs[band * 8 + g][y]
                row.append("".join("#" if bits & (0x80 >> x) else "." for x in range(8)))
            lines.append(" ".join(row))
    open(os.path.join(HERE, name + ".font"), "w", encoding="utf-8").write("\n".join(lines) + "\n")


def main():
    base = read_sheet(SHEETS[0]) + read_sheet(SHEETS[1])
    label_lines = labels(SHEETS[0]) + labels(SHEETS[1])
    assert len(base) == 256 and len(label_lines) == 32
    for name, style in STYLES:
        glyphs = [g if kept(code) else style(g) for code, g in enumerate(base)]
        write(name, glyphs, label_lines)


if __name__ == "__main__":
    main()
