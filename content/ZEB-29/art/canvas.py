"""A cell canvas for the gallery's ANSI pieces: half-block pixels of 16 colours, text, saved as ANSI."""
# The screen's colour numbers (blue 1, red 4) against ANSI's (red 1, blue 4).
ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


class Canvas:
    def __init__(self, rows):
        self.rows = rows
        self.px = [[0] * 80 for _ in range(rows * 2)]  # colour of each half-cell pixel
        self.text = {}                                  # (col, row) -> (char, attribute)

    def dot(self, x, y, colour):
        if 0 <= x < 80 and 0 <= y < self.rows * 2: self.px[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1): self.dot(x, y, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - 2 * r, cx + 2 * r + 1):
                if ((x - cx) / 2.0) ** 2 + (y - cy) ** 2 <= r * r + 0.5: self.dot(x, y, colour)

    # The shading steps of one cell between a dark background and a colour: the background alone, the
    # light, medium and dark shade, the full block.
    SHADES = [0x20, 0xB0, 0xB1, 0xB2, 0xDB]

    def shade(self, fill, fg, bg, level):
        """Shades the cells whose two halves are both of colour `fill`: level(col, row) gives the step
        (0..4, None to leave the cell) for each 1-based cell; bg must be one of the eight dark colours."""
        for row in range(1, self.rows + 1):
            for col in range(1, 81):
                if (col, row) in self.text: continue
                if self.px[2 * row - 2][col - 1] != fill or self.px[2 * row - 1][col - 1] != fill: continue
                step = level(col, row)
                if step is None: continue
                step = max(0, min(4, int(step)))
                self.text[(col, row)] = (self.SHADES[step], fg | (bg & 7) << 4)

    def write(self, col, row, s, attr):  # 1-based text cell over the pixels
        for i, ch in enumerate(s): self.text[(col + i, row)] = (ch.encode("cp437")[0], attr)

    def ansi(self):
        out = bytearray(b"\x1b[0m\x1b[2J")
        last = None
        for row in range(self.rows):
            for col in range(80):
                if (col + 1, row + 1) in self.text:
                    ch, attr = self.text[(col + 1, row + 1)]
                else:
                    up, down = self.px[2 * row][col], self.px[2 * row + 1][col]
                    if up == down: ch, attr = (0xDB, up) if up else (0x20, 7)
                    elif down < 8: ch, attr = 0xDF, up | (down << 4)
                    elif up < 8: ch, attr = 0xDC, down | (up << 4)
                    else: ch, attr = 0xDF, up | ((down & 7) << 4)  # two bright halves: the lower one dimmed
                if attr != last:
                    fg, bg = attr & 15, (attr >> 4) & 7
                    out += ("\x1b[0;%s%d;%dm" % ("1;" if fg > 7 else "", 30 + ANSI[fg & 7], 40 + ANSI[bg])).encode()
                    last = attr
                out.append(ch)
        out += b"\x1b[0m"
        return bytes(out)
