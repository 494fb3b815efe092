#!/usr/bin/env python3
"""Markup to ANSI art in code page 437: {1;33} sets colours (reset first), {} resets to grey on black.
A line of 80 visible cells gets no line end, since the art wraps there."""
import re, sys
def convert(text):
    out = bytearray(b"\x1b[0m\x1b[2J")
    for line in text.split("\n"):
        visible = 0
        for part in re.split(r"(\{[0-9;]*\})", line):
            if part.startswith("{") and part.endswith("}"):
                codes = part[1:-1]
                if not codes: codes = "37"
                if not re.search(r"(^|;)4[0-7]($|;)", codes): codes += ";40"
                out += ("\x1b[0;" + codes + "m").encode()
            else:
                out += part.encode("cp437"); visible += len(part)
        if visible > 80: sys.exit("line too long (%d): %s" % (visible, line))
        if visible < 80: out += b"\r\n"
    out += b"\x1b[0m"
    return bytes(out)
if __name__ == "__main__":
    src, dst = sys.argv[1], sys.argv[2]
    text = open(src, encoding="utf-8").read().rstrip("\n")
    open(dst, "wb").write(convert(text))
