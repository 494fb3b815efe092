#!/usr/bin/env python3
"""Draws the voting form (voting.ans) and writes its description (voting.toml) from one list, so every
box row of the description is the row its option stands on."""
import os, sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from ansi import convert

QUESTIONS = [
 ("The best article of this issue", [
   "the editorial", "the news: releases, rumours, classifieds", "the party diary", "ten years of parties",
   "the sysop's night", "the issues 27 and 28 in brief", "the ANSI tutorial", "the character chart",
   "smooth scrolling in text mode", "your first AdLib tune", "building an issue", "the interview with Vesper",
   "the letters", "why we still use DOS", "the Bug Hunter", "the humour page", "the hardware corner",
   "FM synthesis", "fixed point arithmetic", "the music charts", "the party report", "the short story",
   "the bulletin boards", "the next issue"]),
 ("The best review", ["Star Orchard", "The Tunnel", "Dabbler 3", "Rowmaker 2.1", "Floppy Nurse"]),
 ("The best tune of this issue: it goes into the next charts", [
   "Zebra Crossing, by Mira", "Night Drive, by Ode", "Paper Moon, by Kestrel", "Modem Lullaby, by Finch",
   "Demo Party, by Ode", "Zebra Pulse (module), by Ode", "Neon Tide (module), by Kestrel"]),
 ("The best piece in the art gallery", ["The Hall, by Pastel", "Lighthouse, by Gannet", "Night Owl, by Moth",
   "Harbour at Dawn, by Ember"]),
 ("Your sound card", ["an AdLib", "a Sound Blaster", "none, I read in silence"]),
 ("How you get Zebrolux", ["from a bulletin board", "from a friend's disk", "by post"]),
 ("More of the quiz?", ["yes, every issue", "only with a prize", "no, thank you"]),
]

band = "{1;30} ░{1;37}▓▓▓" + "".join("{1;30}░░░{1;37}▓▓▓" for _ in range(12)) + "{1;30}░░"
lines = [band,
 "{1;36}             ╔═══════════════════════════════════════════════════╗",
 "{1;36}             ║{}         {1;33}V O T E   F O R   I S S U E   2 9{}         {1;36}║",
 "{1;36}             ╚═══════════════════════════════════════════════════╝",
 "",
 "{}   Tick one box for each question. Esc opens the menu: F8 saves the form.",
 "{}   Your votes make the charts of issue 30; Tick counts every form.",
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
