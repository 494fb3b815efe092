#!/usr/bin/env python3
"""Draws the block game's three backgrounds (the PNG files beside this script): the zebra's stripes, the
zebra itself and its crossing, light parts kept mid-grey so the game's white text stays readable on
them. The builder fits them into the upper 128 colours; run this after a change."""
import math, os, struct, zlib

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 320, 200

def png(name, pixel):
    rows = b"".join(b"\x00" + bytes(c for x in range(W) for c in pixel(x, y)) for y in range(H))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as out: out.write(data)

def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))

def stripes(x, y):
    # Zebra stripes that bend like a hide, lit from the top left.
    wave = math.sin(y / 23.0) * 14 + math.sin(x / 41.0) * 9
    dark = int((x + wave + y * 0.35) / 18) % 2 == 0
    light = 1.0 - (x + y) / 700.0
    return mix((20, 18, 24), (60, 55, 70), 0.3 * light) if dark else mix((95, 90, 85), (140, 134, 124), light)

def zebra(x, y):
    # A zebra's head against an evening sky over the grass.
    sky = mix((250, 170, 80), (70, 40, 110), y / 130.0)
    if y > 150: sky = mix((90, 110, 40), (40, 60, 20), (y - 150) / 50.0)
    cx, cy = 230, 105
    dx, dy = (x - cx) / 48.0, (y - cy) / 78.0
    head = dx * dx + dy * dy < 1.0 and y < 185
    ear = (abs(x - 205 + (y - 25) * 0.3) < 9 and 12 < y < 45) or (abs(x - 255 - (y - 25) * 0.3) < 9 and 12 < y < 45)
    for ex in (208, 252):                          # the eyes, each with its glint
        if (x - ex) ** 2 + (y - 88) ** 2 < 40: return (250, 250, 240) if (x - ex + 2) ** 2 + (y - 86) ** 2 < 4 else (10, 8, 12)
    for nx in (218, 242):                          # the nostrils
        if (x - nx) ** 2 / 2 + (y - 172) ** 2 < 14: return (15, 12, 15)
    if abs(x - cx) < 10 and 18 < y < 40: return (15, 12, 15)  # the mane between the ears
    if head or ear:
        stripe = int((y + math.sin(x / 9.0) * 6) / 11) % 2 == 0
        if y > 160 and head: return (60, 55, 60)  # the muzzle
        return (25, 22, 28) if stripe else (150, 146, 138)
    return sky

def crossing(x, y):
    # The crossing from above: grey road, white bars, a kerb each side.
    if x < 24 or x > 295: return mix((110, 140, 70), (70, 100, 45), ((x * 7 + y * 13) % 17) / 17.0)
    if x < 30 or x > 289: return (170, 165, 155)
    bar = 40 < y < 160 and (x - 30) % 36 < 20
    grain = ((x * 31 + y * 17) % 23) / 230.0
    return mix((150, 150, 144), (136, 136, 130), grain) if bar else mix((70, 72, 78), (55, 57, 62), grain * 4)

for name, pixel in [("stripes.png", stripes), ("zebra.png", zebra), ("crossing.png", crossing)]:
    png(name, pixel)
