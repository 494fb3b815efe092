#!/usr/bin/env python3
"""Draws the gallery's pieces (the *.ans files beside this script); run it after changing a piece."""
import math, os, random
from canvas import Canvas

HERE = os.path.dirname(os.path.abspath(__file__))

def caption(c, row, title, artist, place):
    c.write(2, row, title, 0x0F)
    c.write(3 + len(title), row, "by " + artist, 0x0B)
    c.write(80 - len(place) - 1, row, place, 0x08)

def the_hall():
    c = Canvas(30)
    caption(c, 1, "THE HALL", "Pastel", "1st place, ANSI compo, Winter Gathering")
    c.rect(0, 2, 79, 21, 1)                      # the back wall in the dark
    for x in range(4, 80, 12): c.rect(x, 3, x + 2, 3, 14)  # ceiling lamps
    c.rect(22, 6, 57, 19, 8)                      # the big screen's frame
    c.rect(23, 7, 56, 18, 0)
    for r in range(7, 0, -1):                     # the tunnel on the big screen
        colour = [0, 1, 9, 3, 11, 7, 15, 15][r]
        c.rect(40 - r * 2, 13 - r // 1 + 0, 39 + r * 2, 12 + r, colour)
        c.rect(40 - r * 2 + 2, 13 - r + 1, 39 + r * 2 - 2, 12 + r - 1, 0)
    c.rect(0, 22, 79, 59, 8)                      # the floor
    for y in range(22, 60, 2):
        for x in range(0, 80, 7): c.dot(x + (y // 2) % 7, y, 7)
    random.seed(29)
    for row, y in enumerate(range(26, 58, 8)):    # tables, monitors, people
        c.rect(2, y + 3, 77, y + 4, 6)
        for x in range(4, 76, 9):
            c.rect(x, y, x + 3, y + 2, 7)
            c.rect(x + 1, y + 1, x + 2, y + 1, random.choice([3, 11, 9, 10, 13]))
            c.dot(x + 6, y + 1, random.choice([12, 14, 13, 10]))
            c.dot(x + 6, y + 2, 4)
    for i in range(8):                            # the zebra flag on our table
        c.rect(60 + i, 20, 60 + i, 25, 15 if i % 2 == 0 else 0)
    c.write(55, 30, "the zebra table", 0x08)
    # The light of the big screen on the wall: bright cyan shade near the frame, dark blue far off.
    def wall(col, row):
        d = max(abs(col - 40.5) / 2.2, abs(row - 7.5))
        if d < 12: return None if d < 9.5 else 4 - int(d - 9.5)
        return 4 if row > 3 else 1 + row - 2
    c.shade(1, 1, 0, wall)
    c.shade(1, 3, 1, lambda col, row: 1 + int(3 - max(abs(col - 40.5) / 2.2, abs(row - 7.5)) + 12) if
            max(abs(col - 40.5) / 2.2, abs(row - 7.5)) < 12 and max(abs(col - 40.5) / 2.2, abs(row - 7.5)) >= 9.5 else None)
    c.shade(8, 8, 0, lambda col, row: 2 + (row - 12) // 2 if row < 16 else None)   # the floor out of the dark
    c.write(66, 30, "░▒▓ pastel/tqr", 0x0D)                # her tag and her board's
    return c

def lighthouse():
    c = Canvas(28)
    caption(c, 1, "LIGHTHOUSE", "Gannet", "2nd place, ANSI compo, Winter Gathering")
    c.rect(0, 2, 79, 37, 1)
    random.seed(7)
    for _ in range(40): c.dot(random.randrange(80), random.randrange(2, 30), random.choice([15, 7, 11]))
    for i in range(1, 30):                        # the beams
        for w in range(-(i // 8), i // 8 + 1):
            c.dot(44 + i, 12 + w - i // 5, 14 if i < 18 else 7)
            c.dot(36 - i, 12 + w - i // 5, 14 if i < 18 else 7)
    c.rect(38, 9, 42, 14, 14)                     # the lamp room
    c.rect(37, 8, 43, 8, 4)
    c.rect(39, 7, 41, 7, 4)
    for y in range(15, 44):                       # the tower, red and white
        half = 3 + (y - 15) // 8
        c.rect(40 - half, y, 40 + half, y, 15 if ((y - 15) // 5) % 2 == 0 else 12)
    c.rect(28, 42, 54, 45, 8)                     # the rocks
    c.rect(24, 45, 58, 47, 8)
    for y in range(38, 56):                       # the sea
        for x in range(80):
            if c.px[y][x] in (1, 0) or y > 47:
                wave = (x + y * 3) % 11
                c.dot(x, y, 9 if wave < 2 else (3 if wave < 4 else 1))
    c.shade(1, 1, 0, lambda col, row: 1 + (row - 2) // 2 if row < 9 else None)     # the sky into the dark
    c.shade(1, 3, 1, lambda col, row: 1 + (col * 7 + row * 3) % 3 if row >= 24 else None)  # the swell
    c.write(2, 28, "gannet ▓▒░", 0x0F)
    return c

def night_owl():
    c = Canvas(26)
    caption(c, 1, "NIGHT OWL", "Moth", "3rd place, ANSI compo, Winter Gathering")
    c.rect(0, 2, 79, 51, 0)
    c.disc(62, 14, 9, 14)                         # the moon
    c.disc(66, 12, 7, 0)
    c.rect(0, 40, 79, 42, 6)                      # the branch
    for x in range(0, 80, 5): c.dot(x, 43, 6)
    c.disc(28, 27, 11, 8)                         # the body
    c.disc(28, 16, 7, 8)                          # the head
    c.rect(18, 8, 19, 11, 8); c.rect(37, 8, 38, 11, 8)   # the ears
    for ex in (22, 34):                           # the eyes
        c.disc(ex, 15, 3, 14)
        c.rect(ex, 14, ex + 1, 16, 0)
    c.rect(27, 19, 29, 21, 6)                     # the beak
    for y in range(26, 38, 3):
        for x in range(20, 38, 4): c.dot(x + (y % 2) * 2, y, 7)
    def glow(col, row):  # outside the moon's disc only, fading over a third of its radius
        e = math.hypot((col - 63) / 18.0, (row - 7.5) / 4.5)
        return 3 - int((e - 1.0) * 9) if 1.0 <= e < 1.33 else None
    c.shade(0, 14, 0, glow)
    def lit(col, row):  # darker away from the moon, on the owl's left
        return 1 + (col - 12) // 5
    c.shade(8, 7, 0, lit)
    c.write(44, 20, "T H E   N I G H T   O W L", 0x0E)
    c.write(48, 22, "555-0117  22:00 - 07:00", 0x07)
    c.write(50, 23, "two nodes, sysop Nightjar", 0x08)
    c.write(71, 26, "░▒▓ m0th", 0x05)
    return c

def moth_unreleased():
    c = Canvas(25)
    caption(c, 1, "CROSSING", "Moth", "never shown before: the cellar only")
    c.rect(0, 2, 79, 49, 2)
    for x in range(0, 80):                        # the road and the crossing
        c.rect(x, 36, x, 49, 8)
    for x in range(6, 80, 10): c.rect(x, 38, x + 5, 47, 15)
    # the zebra, in stripes, walking over its own crossing
    c.rect(24, 20, 52, 33, 15)                    # body
    c.rect(50, 10, 58, 24, 15)                    # neck and head
    c.rect(56, 10, 64, 17, 15)
    c.rect(26, 33, 28, 45, 15); c.rect(32, 33, 34, 44, 15)
    c.rect(44, 33, 46, 45, 15); c.rect(49, 33, 51, 44, 15)
    for x in range(24, 65, 4):                    # the stripes
        for y in range(8, 46):
            if c.px[y][x] == 15 and c.px[y][x + 1] == 15: c.dot(x, y, 0); c.dot(x + 1, y, 0)
    c.rect(50, 8, 56, 10, 0)                      # mane
    c.dot(61, 12, 12)                             # eye
    c.rect(20, 21, 23, 23, 0)                     # tail
    return c

for name, piece in [("the-hall", the_hall), ("lighthouse", lighthouse), ("night-owl", night_owl),
                    ("moth-unreleased", moth_unreleased)]:
    with open(os.path.join(HERE, name + ".ans"), "wb") as out:
        out.write(piece().ansi())
