#!/usr/bin/env python3
"""Arranges the issue's five AdLib tunes: each tune keeps the instruments of its file's header and gets its
own key, speed, sections and channel plan from the table below. Run it after changing the table; it
rewrites the order list and the patterns of those files."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
NAMES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]

def note(n):  # n: semitones from C-0
    return "%s%d" % (NAMES[n % 12], n // 12)

def at(name, octave):
    return NAMES.index(name) + 12 * octave

# Chords as root, third and fifth around octave 3, before a tune's transposition.
CHORDS = {"Am": (at("A-", 3), at("C-", 4), at("E-", 4)), "F": (at("F-", 3), at("A-", 3), at("C-", 4)),
          "C": (at("C-", 4), at("E-", 4), at("G-", 4)), "G": (at("G-", 3), at("B-", 3), at("D-", 4)),
          "Em": (at("E-", 3), at("G-", 3), at("B-", 3)), "Dm": (at("D-", 3), at("F-", 3), at("A-", 3)),
          "E": (at("E-", 3), at("G#", 3), at("B-", 3))}
# A melody: (row within the chord's 16 rows, chord tone 0..2, octave above the chord).
MOTIFS = {
    "verse": [(0, 0, 2), (4, 1, 2), (6, 2, 2), (10, 1, 2), (12, 0, 2)],
    "verse answer": [(0, 2, 2), (3, 1, 2), (6, 0, 2), (8, 1, 2), (12, 2, 2), (14, 1, 2)],
    "chorus": [(0, 2, 2), (2, 0, 3), (4, 2, 2), (8, 1, 2), (10, 2, 2), (12, 0, 3)],
    "chorus answer": [(0, 0, 3), (4, 2, 2), (6, 1, 2), (8, 0, 3), (11, 1, 3), (14, 2, 2)],
    "busy": [(0, 0, 2), (2, 1, 2), (3, 2, 2), (6, 1, 2), (8, 2, 2), (10, 0, 3), (12, 2, 2), (14, 1, 2)],
    "long": [(0, 2, 2), (8, 1, 2)],
}

def pattern(tune, chords, drums=None, bass=False, lead=None, bells=False, pad=True, arp=True, fade=False, fill=False,
            bend=False, speed=None, glide=False, cut=None):
    """One 64-row pattern of four chords, each part on the channel the tune's plan gives it (a part the
    plan leaves out is not played)."""
    shift, bell, plan = tune["transpose"], tune["bell"], tune["channels"]
    rows = {}
    def put(row, part, cell):
        if part in plan: rows.setdefault(row, [""] * 9)[plan[part]] = cell
    for k, name in enumerate(chords):
        chord = [p + shift for p in CHORDS[name]]
        base = 16 * k
        if pad:
            for channel, tone in (("pad", 1), ("pad 2", 2)):
                put(base, channel, "%s 08 %s" % (note(chord[tone] + 12), "C10" if fade else "..."))
                if fade: put(base + 8, channel, "--- .. A02")
        if bass:
            for step in range(0, 16, tune["bass_step"]):
                put(base + step, "bass", "%s 01 ..." % note(chord[0] - 12 + (0 if step % 8 == 0 else 12)))
        if drums:
            kicks = range(0, 16, 4) if drums == "four" else (0, 10)
            for step in kicks: put(base + step, "kick", "C-3 02 220")
            for step in (4, 12): put(base + step, "snare", "C-5 03 ...")
            for step in (2, 6, 10, 14): put(base + step, "hat", "G-7 04 ...")
            if fill and k == 3:
                for step in (9, 11, 13, 15): put(base + step, "snare", "C-5 03 ...")
        if arp:
            for step in range(0, 16, 2):
                put(base + step, "arpeggio", "%s 09 ..." % note(chord[step // 2 % 3] + 12 * (1 + step // 6 % 2)))
        if bells:
            for step, tone in ((0, 2), (6, 1), (8, 0), (12, 1)):
                put(base + step, "bells", "%s %s ..." % (note(chord[tone] + 24), bell))
        for n, (step, tone, octave) in enumerate(MOTIFS.get(lead, [])):
            pitch = chord[tone] + 12 * (octave - 1)
            # Gliding, only the chord's first note is struck; the others slide to their pitch.
            put(base + step, "lead", "%s %s" % (note(pitch), "05 ..." if n == 0 or not glide else ".. 318"))
            if base + step + 3 < 64: put(base + step + 3, "echo", "%s 05 C14" % note(pitch))
    if bend and lead:  # the phrase's last note slides up into the next pattern
        last = max(r for r, cells in rows.items() if cells[plan["lead"]].endswith((" 05 ...", " .. 318")))
        rows[last][plan["lead"]] = rows[last][plan["lead"]][:-3] + "104"
    if speed:  # a change of pace, on row 0 of the first of the lead's or the echo's channels that is free
        rows.setdefault(0, [""] * 9)
        free = [plan[p] for p in ("lead", "echo") if p in plan and not rows[0][plan[p]]]
        assert free, "no free channel for the speed change"
        rows[0][free[0]] = "--- .. F%02X" % speed
    if cut:  # the pattern ends early: a break on the row before `cut`, on the last free channel
        rows = {r: c for r, c in rows.items() if r < cut}
        cells = rows.setdefault(cut - 1, [""] * 9)
        free = [c for c in sorted(plan.values(), reverse=True) if not cells[c]]
        cells[free[0]] = "--- .. D00"
    lines = []
    for row in sorted(rows):
        cells = rows[row]
        while cells and not cells[-1]: cells.pop()
        lines.append("%02d  " % row + " | ".join(c.ljust(10) for c in cells).rstrip())
    return lines

VERSE, CHORUS, BREAK = ["Am", "F", "C", "G"], ["F", "G", "Em", "Am"], ["Dm", "Am", "F", "E"]
MAJOR_VERSE, MAJOR_CHORUS, MAJOR_BREAK = ["C", "G", "Am", "F"], ["F", "G", "C", "Am"], ["Dm", "Em", "F", "G"]

TUNES = {
    "night-drive.tune": dict(
        transpose=0, bell="06", bass_step=2, speed=6, back_to=2,
        channels={"bass": 0, "kick": 1, "snare": 2, "hat": 2, "lead": 3, "bells": 4, "pad": 5, "pad 2": 6,
                  "arpeggio": 7, "echo": 8},
        sections=[
            ("intro: the pads alone", dict(chords=VERSE, arp=False)),
            ("intro: the arpeggio comes in", dict(chords=VERSE, bass=True)),
            ("verse", dict(chords=VERSE, drums="four", bass=True, lead="verse", speed=6)),
            ("verse, the answer", dict(chords=VERSE, drums="four", bass=True, lead="verse answer", fill=True)),
            ("chorus", dict(chords=CHORUS, drums="four", bass=True, lead="chorus", bells=True, bend=True)),
            ("chorus, the answer", dict(chords=CHORUS, drums="four", bass=True, lead="chorus answer", bells=True,
                                        fill=True)),
            ("breakdown: bells and pads", dict(chords=BREAK, arp=False, bells=True)),
            ("breakdown: the bass returns", dict(chords=BREAK, bass=True, bells=True)),
            ("outro", dict(chords=VERSE, drums="four", bass=True, lead="verse", bells=True)),
            ("outro: the pads fade, slower", dict(chords=VERSE, fade=True, speed=8))],
        order=[0, 1, 2, 3, 2, 3, 4, 5, 4, 5, 6, 7, 2, 3, 4, 5, 4, 5, 8, 9]),
    "zebra-crossing.tune": dict(
        transpose=0, bell="06", bass_step=2, speed=6, back_to=1,
        channels={"kick": 0, "snare": 1, "hat": 1, "bass": 2, "lead": 3, "echo": 4, "bells": 5, "arpeggio": 6,
                  "pad": 7, "pad 2": 8},
        sections=[
            ("intro", dict(chords=MAJOR_VERSE, bass=True, bells=True)),
            ("verse", dict(chords=MAJOR_VERSE, drums="four", bass=True, lead="verse")),
            ("verse, the answer", dict(chords=MAJOR_VERSE, drums="four", bass=True, lead="verse answer", fill=True)),
            ("chorus", dict(chords=MAJOR_CHORUS, drums="four", bass=True, lead="chorus", bells=True)),
            ("chorus, the answer", dict(chords=MAJOR_CHORUS, drums="four", bass=True, lead="chorus answer",
                                        bells=True, fill=True)),
            ("bridge", dict(chords=MAJOR_BREAK, drums="half", bass=True, lead="long", bells=True))],
        order=[0, 1, 2, 3, 4, 1, 2, 3, 4, 5, 5, 3, 4, 0]),
    "demo-party.tune": dict(
        transpose=7, bell="06", bass_step=1, speed=4, back_to=1,
        channels={"bass": 0, "kick": 1, "snare": 2, "hat": 3, "lead": 4, "echo": 5, "arpeggio": 6, "bells": 7,
                  "pad": 8},
        sections=[
            ("intro: drums first", dict(chords=VERSE, drums="four", pad=False, arp=False, fill=True)),
            ("verse", dict(chords=VERSE, drums="four", bass=True, lead="busy")),
            ("verse, with fills", dict(chords=VERSE, drums="four", bass=True, lead="verse answer", fill=True)),
            ("chorus", dict(chords=CHORUS, drums="four", bass=True, lead="chorus", bells=True, fill=True)),
            ("break", dict(chords=BREAK, drums="half", bass=True, arp=True, pad=False))],
        order=[0, 1, 2, 1, 2, 3, 3, 4, 1, 2, 3, 3, 4, 4, 3, 3]),
    "paper-moon.tune": dict(
        transpose=7, bell="06", bass_step=4, speed=5, back_to=2, timing="normal",
        channels={"bass": 0, "kick": 1, "snare": 2, "hat": 2, "pad": 3, "pad 2": 4, "lead": 5, "echo": 6,
                  "arpeggio": 7, "bells": 8},
        sections=[
            ("intro: bells over the pads", dict(chords=MAJOR_VERSE, arp=False, bells=True)),
            ("intro: the arpeggio and the bass", dict(chords=MAJOR_VERSE, bass=True)),
            ("verse: the lead glides", dict(chords=MAJOR_VERSE, drums="half", bass=True, lead="verse", glide=True,
                                            speed=5)),
            ("verse, the answer", dict(chords=MAJOR_VERSE, drums="half", bass=True, lead="verse answer", glide=True,
                                       fill=True)),
            ("chorus", dict(chords=MAJOR_CHORUS, drums="four", bass=True, lead="chorus", bells=True, bend=True)),
            ("chorus, the answer", dict(chords=MAJOR_CHORUS, drums="four", bass=True, lead="chorus answer",
                                        bells=True, fill=True)),
            ("bridge, three bars and a break", dict(chords=MAJOR_BREAK, bass=True, lead="long", bells=True,
                                                    glide=True, cut=48)),
            ("outro: the pads fade, slower", dict(chords=MAJOR_VERSE, fade=True, bells=True, speed=7))],
        order=[0, 1, 2, 3, 4, 5, 6, 2, 3, 4, 5, 6, 4, 5, 7]),
    "modem-lullaby.tune": dict(
        transpose=-2, bell="09", bass_step=8, speed=8, back_to=0,
        channels={"bass": 0, "pad": 1, "pad 2": 2, "lead": 3, "echo": 4, "bells": 5, "arpeggio": 6},
        sections=[
            ("the pads", dict(chords=VERSE, arp=False, bells=True)),
            ("the tune", dict(chords=VERSE, bass=True, lead="long", arp=True)),
            ("the tune again, higher", dict(chords=CHORUS, bass=True, lead="verse", bells=True)),
            ("goodnight", dict(chords=BREAK, lead="long", fade=True))],
        order=[0, 1, 2, 1, 2, 0, 3, 1, 2, 3]),
}

def channel_plan(plan):
    parts = {}
    for part, channel in plan.items(): parts.setdefault(channel, []).append(part)
    return "# Channels: " + ", ".join("%d %s" % (c, " and ".join(parts[c])) for c in sorted(parts)) + "."

for name, tune in TUNES.items():
    path = os.path.join(HERE, name)
    with open(path) as f:
        header = f.read().split("\norder ")[0].rstrip("\n").split("\n")
    header = [line for line in header if not line.startswith(("# Channels:", "# Arranged by"))]
    header = [("speed %d" % tune["speed"]) if line.startswith("speed ") else line for line in header]
    if "timing" in tune:
        header = [("timing " + tune["timing"]) if line.startswith("timing ") else line for line in header]
    seconds, speed = 0.0, tune["speed"]
    for number in tune["order"]:  # a pattern's speed change holds until the next one
        args = tune["sections"][number][1]
        speed = args.get("speed") or speed
        seconds += args.get("cut", 64) * speed / 50.0
    header[2:2] = [channel_plan(tune["channels"]), "# Arranged by compose.py: %d patterns played, %d seconds before it repeats." %
                   (len(tune["order"]), seconds)]
    out = header + ["", "order " + " ".join(map(str, tune["order"])) + " >%d" % tune["back_to"], ""]
    for number, (title, args) in enumerate(tune["sections"]):
        out.append("pattern %d  # %s" % (number, title))
        out += pattern(tune, **args)
        out.append("")
    with open(path, "w") as f:
        f.write("\n".join(out))
