#!/usr/bin/env python3
"""Sub-menu screens as raw 80x24 text screens: a drawn block-letter header, a framed item list."""
FONT = {
 'A': [" ### ", "#   #", "#####", "#   #", "#   #"],
 'C': [" ####", "#    ", "#    ", "#    ", " ####"],
 'E': ["#####", "#    ", "#### ", "#    ", "#####"],
 'G': [" ####", "#    ", "#  ##", "#   #", " ####"],
 'H': ["#   #", "#   #", "#####", "#   #", "#   #"],
 'I': ["#####", "  #  ", "  #  ", "  #  ", "#####"],
 'L': ["#    ", "#    ", "#    ", "#    ", "#####"],
 'N': ["#   #", "##  #", "# # #", "#  ##", "#   #"],
 'O': [" ### ", "#   #", "#   #", "#   #", " ### "],
 'R': ["#### ", "#   #", "#### ", "#  # ", "#   #"],
 'S': [" ####", "#    ", " ### ", "    #", "#### "],
 'T': ["#####", "  #  ", "  #  ", "  #  ", "  #  "],
 'V': ["#   #", "#   #", "#   #", " # # ", "  #  "],
 'W': ["#   #", "#   #", "# # #", "## ##", "#   #"],
 'X': ["#   #", " # # ", "  #  ", " # # ", "#   #"],
 'Y': ["#   #", " # # ", "  #  ", "  #  ", "  #  "],
 'Z': ["#####", "   # ", "  #  ", " #   ", "#####"],
 'B': ["#### ", "#   #", "#### ", "#   #", "#### "],
 'U': ["#   #", "#   #", "#   #", "#   #", " ### "],
 'D': ["#### ", "#   #", "#   #", "#   #", "#### "],
 'P': ["#### ", "#   #", "#### ", "#    ", "#    "],
 'K': ["#   #", "#  # ", "###  ", "#  # ", "#   #"],
 'M': ["#   #", "## ##", "# # #", "#   #", "#   #"],
 'F': ["#####", "#    ", "#### ", "#    ", "#    "],
 ' ': ["   ", "   ", "   ", "   ", "   "],
}

class Screen:
    def __init__(self, rows=24):
        self.rows = rows
        self.cells = [[(32, 7) for _ in range(80)] for _ in range(rows)]
    def put(self, col, row, text, attr):  # 1-based
        for i, ch in enumerate(text):
            c = col - 1 + i
            if 0 <= c < 80: self.cells[row - 1][c] = (ch if isinstance(ch, int) else ch.encode('cp437')[0], attr)
    def bin(self):
        return bytes(b for row in self.cells for cell in row for b in cell)

def banner(scr, word, row, top_attr, low_attr, shadow_attr):
    """Block letters five dots high drawn with half blocks over three rows, a shadow one dot down-right."""
    glyphs = [FONT[ch] for ch in word]
    width = sum(len(g[0]) + 1 for g in glyphs) - 1
    px = [[0] * (width + 2) for _ in range(7)]
    x = 0
    for g in glyphs:
        for y in range(5):
            for dx, ch in enumerate(g[y]):
                if ch == '#': px[y][x + dx] = 2
        x += len(g[0]) + 1
    for y in range(5):
        for x in range(width):
            if px[y][x] == 2 and px[y + 1][x + 1] == 0: px[y + 1][x + 1] = 1
    col0 = 41 - (width + 1) // 2
    for r in range(3):
        for x in range(width + 1):
            up, down = px[2 * r][x], px[2 * r + 1][x]
            colour = {2: top_attr if r < 1 else low_attr, 1: shadow_attr, 0: 0}
            if up == 0 and down == 0: continue
            if up and down and colour[up] == colour[down]: scr.put(col0 + x, row + r, [0xDB], colour[up]); continue
            if up and not down: scr.put(col0 + x, row + r, [0xDF], colour[up]); continue
            if down and not up: scr.put(col0 + x, row + r, [0xDC], colour[down]); continue
            # two colours in one cell: the upper half as foreground, the lower as background
            fg, bg = colour[up] & 0x0F, colour[down] & 0x07
            scr.put(col0 + x, row + r, [0xDF], (bg << 4) | fg)

def stripes(scr, row, attr_a, attr_b):
    for c in range(1, 81):
        scr.put(c, row, [0xDB if (c // 3) % 2 == 0 else 0xB1], attr_a if (c // 3) % 2 == 0 else attr_b)

def menu(word, subtitle, items, first_row, left_x, width, footer, scheme):
    top, low, shadow, frame, key = scheme
    scr = Screen()
    stripes(scr, 2, 0x0F, 0x08)
    banner(scr, word, 4, top, low, shadow)
    scr.put(41 - len(subtitle) // 2, min(8, first_row - 3), subtitle, 0x0E)
    box_top, box_bottom = first_row - 1, first_row + len(items)
    x0, x1 = left_x - 4, left_x + width + 1
    scr.put(x0, box_top, [0xDA] + [0xC4] * (x1 - x0 - 1) + [0xBF], frame)
    scr.put(x0, box_bottom, [0xC0] + [0xC4] * (x1 - x0 - 1) + [0xD9], frame)
    spaced = " " + " ".join(word) + " "
    scr.put(41 - len(spaced) // 2 - 1, box_top, [0xB4], frame)
    scr.put(41 - len(spaced) // 2, box_top, spaced, 0x0F)
    scr.put(41 - len(spaced) // 2 + len(spaced), box_top, [0xC3], frame)
    for r in range(box_top + 1, box_bottom):
        scr.put(x0, r, [0xB3], frame)
        scr.put(x1, r, [0xB3], frame)
    for n, (title, note) in enumerate(items):
        r = first_row + n
        scr.put(left_x, r, str(n + 1), key)
        scr.put(left_x + 1, r, [0xFA], 0x08)
        scr.put(left_x + 2, r, [0xFB], 0x00)
        scr.put(left_x + 4, r, title, 0x03)
        scr.put(left_x + 4 + len(title), r, [0xFF], 0x03)
        if note: scr.put(left_x + width - len(note) - 1, r, note, 0x08)
    scr.put(41 - len(footer) // 2, 22, footer, 0x08)
    stripes(scr, 24, 0x0F, 0x08)
    return scr
