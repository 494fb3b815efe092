#!/usr/bin/env python3
"""Writes night-drive.tune, Ode's arrangement: an intro on pads, two verses and choruses, a breakdown on
bells, and an outro, 20 patterns (about two and a half minutes) before the tune goes back to its first
verse. The instruments are the header of the existing file, kept as they are."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
PATH = os.path.join(HERE, "night-drive.tune")
NAMES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]

def note(n):  # n: semitones from C-0
    return "%s%d" % (NAMES[n % 12], n // 12)

def n(name, octave):
    return NAMES.index(name) + 12 * octave

# Chords as root, third, fifth (semitones from C-0, octave 3).
CHORDS = {"Am": (n("A-", 3), n("C-", 4), n("E-", 4)), "F": (n("F-", 3), n("A-", 3), n("C-", 4)),
          "C": (n("C-", 4), n("E-", 4), n("G-", 4)), "G": (n("G-", 3), n("B-", 3), n("D-", 4)),
          "Em": (n("E-", 3), n("G-", 3), n("B-", 3)), "Dm": (n("D-", 3), n("F-", 3), n("A-", 3)),
          "E": (n("E-", 3), n("G#", 3), n("B-", 3))}
VERSE, CHORUS, BREAK = ["Am", "F", "C", "G"], ["F", "G", "Em", "Am"], ["Dm", "Am", "F", "E"]
# Melodies: (row within the chord's 16 rows, chord tone 0..2 or a scale step, octave up) per motif.
MOTIF_VERSE = [(0, 0, 2), (4, 1, 2), (6, 2, 2), (10, 1, 2), (12, 0, 2)]
MOTIF_VERSE_B = [(0, 2, 2), (3, 1, 2), (6, 0, 2), (8, 1, 2), (12, 2, 2), (14, 1, 2)]
MOTIF_CHORUS = [(0, 2, 2), (2, 0, 3), (4, 2, 2), (8, 1, 2), (10, 2, 2), (12, 0, 3)]
MOTIF_CHORUS_B = [(0, 0, 3), (4, 2, 2), (6, 1, 2), (8, 0, 3), (11, 1, 3), (14, 2, 2)]

# Channel plan: 0 bass, 1 kick, 2 snare and hat, 3 lead, 4 bells, 5 and 6 pad, 7 arpeggio, 8 lead's echo.
def pattern(chords, *, drums, bass, lead=None, bells=False, pad=True, arp=True, fade=False, fill=False):
    rows = {}
    def put(row, channel, cell):
        rows.setdefault(row, [""] * 9)[channel] = cell
    for k, name in enumerate(chords):
        chord = CHORDS[name]
        base = 16 * k
        if pad:
            put(base, 5, "%s 08 %s" % (note(chord[1] + 12), "C10" if fade else "..."))
            put(base, 6, "%s 08 %s" % (note(chord[2] + 12), "C10" if fade else "..."))
            if fade:
                put(base + 8, 5, "--- .. A02")
                put(base + 8, 6, "--- .. A02")
        if bass:
            for step in range(0, 16, 2):
                octave = 0 if step % 8 == 0 else 12
                put(base + step, 0, "%s 01 ..." % note(chord[0] - 12 + octave))
        if drums:
            for step in range(0, 16, 4):
                put(base + step, 1, "C-3 02 220")
            put(base + 4, 2, "C-5 03 ...")
            put(base + 12, 2, "C-5 03 ...")
            for step in (2, 6, 10, 14):
                put(base + step, 2, "G-7 04 ...")
            if fill and k == 3:
                for step in (9, 11, 13, 15):
                    put(base + step, 2, "C-5 03 ...")
        if arp:
            for step in range(0, 16, 2):
                put(base + step, 7, "%s 09 ..." % note(chord[step // 2 % 3] + 12 * (1 + step // 6 % 2)))
        if bells:
            for step, tone in ((0, 2), (6, 1), (8, 0), (12, 1)):
                put(base + step, 4, "%s 06 ..." % note(chord[tone] + 24))
        if lead:
            for step, tone, octave in lead:
                pitch = chord[tone] + 12 * (octave - 1)
                put(base + step, 3, "%s 05 ..." % note(pitch))
                if base + step + 3 < 64:
                    put(base + step + 3, 8, "%s 05 C14" % note(pitch))
    lines = []
    for row in sorted(rows):
        cells = rows[row]
        while cells and not cells[-1]:
            cells.pop()
        lines.append("%02d  " % row + " | ".join(c.ljust(10) for c in cells).rstrip())
    return lines

PATTERNS = [
    ("intro: the pads alone", dict(chords=VERSE, drums=False, bass=False, arp=False)),
    ("intro: the arpeggio comes in", dict(chords=VERSE, drums=False, bass=True, arp=True)),
    ("verse", dict(chords=VERSE, drums=True, bass=True, lead=MOTIF_VERSE)),
    ("verse, the answer", dict(chords=VERSE, drums=True, bass=True, lead=MOTIF_VERSE_B, fill=True)),
    ("chorus", dict(chords=CHORUS, drums=True, bass=True, lead=MOTIF_CHORUS, bells=True)),
    ("chorus, the answer", dict(chords=CHORUS, drums=True, bass=True, lead=MOTIF_CHORUS_B, bells=True, fill=True)),
    ("breakdown: bells and pads", dict(chords=BREAK, drums=False, bass=False, arp=False, bells=True)),
    ("breakdown: the bass returns", dict(chords=BREAK, drums=False, bass=True, bells=True, fill=True)),
    ("outro", dict(chords=VERSE, drums=True, bass=True, lead=MOTIF_VERSE, bells=True)),
    ("outro: the pads fade", dict(chords=VERSE, drums=False, bass=False, arp=True, fade=True)),
]
ORDER = [0, 1, 2, 3, 2, 3, 4, 5, 4, 5, 6, 7, 2, 3, 4, 5, 4, 5, 8, 9]

with open(PATH) as f:
    header = f.read().split("\norder ")[0].rstrip("\n")
header = header.replace("# Channels: 0 bass, 1 kick drum, 2 snare and hi-hat, 3 lead, 4 arpeggio, 5 to 7 chords, 8 echo.",
                        "# Channels: 0 bass, 1 kick, 2 snare and hat, 3 lead, 4 bells, 5 and 6 pad, 7 arpeggio, "
                        "8 the lead's echo.\n# Arranged by compose_night_drive.py: 20 patterns, then back to the verse.")
out = [header, "", "order " + " ".join(map(str, ORDER)) + " >2", ""]
for number, (title, args) in enumerate(PATTERNS):
    out.append("pattern %d  # %s" % (number, title))
    out += pattern(**args)
    out.append("")
with open(PATH, "w") as f:
    f.write("\n".join(out))
