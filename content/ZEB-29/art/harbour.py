#!/usr/bin/env python3
"""Draws "Harbour at Dawn" (harbour.png), the pixel compo's winner that the gallery shows as a picture."""
import math, os, random, struct, zlib

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 320, 200

def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))

random.seed(30)
boats = [(40 + i * 55 + random.randrange(20), 128 + random.randrange(8), random.choice([(170, 50, 40), (40, 70, 140), (200, 170, 60)])) for i in range(5)]

def pixel(x, y):
    horizon = 120
    if y < horizon:
        colour = mix((255, 190, 120), (60, 70, 140), (horizon - y) / 120.0)
        if (x - 230) ** 2 + (y - 108) ** 2 < 180: colour = (255, 235, 170)          # the sun
        if 55 < x < 63 and 50 < y < horizon: colour = (230, 230, 225) if (y // 8) % 2 else (190, 40, 40)  # lighthouse
        if 52 < x < 66 and 44 < y < 51: colour = (255, 240, 150)
        return colour
    sea = mix((200, 140, 110), (30, 50, 90), (y - horizon) / 80.0)
    if abs(x - 230) < 12 - (y - horizon) * 0.05 and (x + y * 3) % 5 < 2: sea = (250, 210, 150)  # the sun on the water
    for bx, by, hull in boats:
        if by <= y < by + 6 and bx - 12 + (y - by) < x < bx + 12 - (y - by): return hull
        if bx - 1 <= x <= bx and by - 22 < y < by: return (60, 40, 30)               # mast
        if bx < x < bx + 12 and by - 20 < y < by - 4 and x - bx < (y - by + 20) * 0.7: return (240, 235, 220)  # sail
    if y > 175 and (x < 120): return mix((90, 80, 70), (60, 50, 45), (x % 16) / 16.0)  # the quay
    return sea

rows = b"".join(b"\x00" + bytes(c for x in range(W) for c in pixel(x, y)) for y in range(H))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
with open(os.path.join(HERE, "harbour.png"), "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) +
              chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
