#!/usr/bin/env python3
"""Draws the voting form (voting.ans) and writes its description (voting.toml) from one list, so every
box row of the description is the row its option stands on."""
import os, sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from ansi import convert

# The tune chart and the nine scene charts: what each form votes for goes into the charts of issue 30.
QUESTIONS = [
 ("The best tune of this issue: it goes into the next music chart", [
   "Zebra Crossing, by Mira", "Night Drive, by Ode", "Paper Moon, by Kestrel", "Modem Lullaby, by Finch",
   "Demo Party, by Ode", "Zebra Pulse (module), by Ode", "Neon Tide (module), by Kestrel",
   "Dial Tone (module), by Finch"]),
 ("Best demo", ["The Tunnel, by Lantern", "Drift, by Halfmoon", "Cold Start, by Brushfire",
   "Four Corners, by Four Rows", "Undertow, by Basement Lab"]),
 ("Best intro", ["Sixty-Four, by Vesper", "Pocket Sun, by Halfmoon", "Small Hours, by Lantern",
   "Eight Legs, by Four Rows", "Crumb, by Brushfire"]),
 ("Best group", ["Lantern", "Halfmoon", "Brushfire", "Four Rows", "Basement Lab"]),
 ("Best coder", ["Wick", "Vesper", "Sprocket", "Rivet", "Juniper"]),
 ("Best musician", ["Kestrel", "Ode", "Mira", "Finch", "Reed"]),
 ("Best ANSI artist", ["Pastel", "Gannet", "Moth", "Tick", "Sable"]),
 ("Best pixel artist", ["Ember", "Quince", "Pastel", "Sable", "Loam"]),
 ("Best board", ["Stripes and Dots", "Blue Noise", "The Quiet Room", "Long Wave", "Basement Lab",
   "The Night Owl"]),
 ("Best magazine", ["Zebrolux", "Carrier Lost", "Low Tide", "Sector Zero", "Owl Post"]),
]

band = "{1;30} ░{1;37}▓▓▓" + "".join("{1;30}░░░{1;37}▓▓▓" for _ in range(12)) + "{1;30}░░"
lines = [band,
 "{1;36}             ╔═══════════════════════════════════════════════════╗",
 "{1;36}             ║{}         {1;33}V O T E   F O R   I S S U E   2 9{}         {1;36}║",
 "{1;36}             ╚═══════════════════════════════════════════════════╝",
 "",
 "{}   Tick one box for each question. Esc opens the menu: F8 saves the form.",
 "{}   Your votes make the charts of issue 30, the music chart and the scene",
 "{}   charts; Tick counts every form, and the places of this issue's charts",
 "{}   are printed beside the new ones, so you see who climbed and who fell.",
 ""]
toml = ["# The voting form of ZEB-29. Format: docs/issue-format.md.",
        "# Written by make_voting.py together with voting.ans: each box row is the row of its option there.",
        None, "box_column = 6"]
for title, options in QUESTIONS:
    lines.append("  {1;33}" + title)
    rows = []
    for option in options:
        lines.append("{}    {36}[{1;37} {36}]{} " + option)
        rows.append(len(lines))
    lines.append("")
    toml += ["", "[[question]]", 'text = "%s"' % title, "options = [%s]" % ", ".join('"%s"' % o for o in options),
             "boxes = [%s]" % ", ".join(map(str, rows))]
lines += ["{}   Save it as VOTING.ZEB and leave it for the editors on Stripes and Dots,",
          "{}   555-0129. The results are in issue 30.", "", band]
toml[2] = 'screen = { file = "voting.ans", rows = %d }' % len(lines)
with open(os.path.join(HERE, "voting.ans"), "wb") as out: out.write(convert("\n".join(lines)))
with open(os.path.join(HERE, "voting.toml"), "w") as out: out.write("\n".join(toml) + "\n")
