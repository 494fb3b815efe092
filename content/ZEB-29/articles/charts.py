#!/usr/bin/env python3
"""Draws the charts (charts.ans): the music chart and the nine scene charts, voted by the readers of
issue 28, each entry beside its place in issue 28's charts. Every chart's votes add up to the 212 forms:
the named entries, the votes for others and the forms that left the question open."""
import os, sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from ansi import convert

FORMS = 212
# (place in issue 28's chart or None for a new entry)
MUSIC = [("Zebra Crossing", "Mira", 24, 2), ("Eight Bars of Rain", "Finch", 20, 1), ("Foghorn", "Ode", 16, None),
         ("Tunnel Vision", "Lantern", 13, None), ("Paper Boats", "Kestrel", 10, 4), ("Night Shift", "Ode", 8, 3),
         ("Static", "Mira", 5, 6), ("Last Call", "Finch", 4, 5)]
# Each chart: title, entries (name, of, votes, last place), votes for others, forms without a vote.
SCENE = [
    ("BEST DEMO", [("The Tunnel", "Lantern", 71, None), ("Drift", "Halfmoon", 38, 1),
                   ("Cold Start", "Brushfire", 27, 2), ("Four Corners", "Four Rows", 19, 3),
                   ("Undertow", "Basement Lab", 12, None)], 23, 22),
    ("BEST INTRO", [("Sixty-Four", "Vesper", 84, None), ("Pocket Sun", "Halfmoon", 33, 1),
                    ("Small Hours", "Lantern", 21, 2), ("Eight Legs", "Four Rows", 15, 4),
                    ("Crumb", "Brushfire", 10, 3)], 17, 32),
    ("BEST GROUP", [("Lantern", "", 66, 4), ("Halfmoon", "", 52, 1), ("Brushfire", "", 30, 2),
                    ("Four Rows", "", 22, 3), ("Basement Lab", "", 14, None)], 12, 16),
    ("BEST CODER", [("Wick", "Lantern", 58, 3), ("Vesper", "no group", 55, 5), ("Sprocket", "Zebrolux", 31, 1),
                    ("Rivet", "Basement Lab", 24, 2), ("Juniper", "Halfmoon", 17, 4)], 9, 18),
    ("BEST MUSICIAN", [("Kestrel", "Halfmoon", 49, 3), ("Ode", "Blue Noise", 47, 2), ("Mira", "Zebrolux", 40, 1),
                       ("Finch", "Halfmoon", 31, 4), ("Reed", "Lantern", 18, None)], 11, 16),
    ("BEST ANSI ARTIST", [("Pastel", "The Quiet Room", 74, 1), ("Gannet", "no group yet", 51, None),
                          ("Moth", "The Night Owl", 39, 2), ("Tick", "Zebrolux", 21, 3),
                          ("Sable", "Four Rows", 9, 4)], 8, 10),
    ("BEST PIXEL ARTIST", [("Ember", "Lantern", 63, 2), ("Quince", "Halfmoon", 41, 1),
                           ("Pastel", "The Quiet Room", 29, 3), ("Sable", "Four Rows", 22, 5),
                           ("Loam", "Brushfire", 15, 4)], 14, 28),
    ("BEST BOARD", [("Stripes and Dots", "Dot", 61, 1), ("Blue Noise", "Ode", 49, 3),
                    ("The Quiet Room", "Pastel", 38, 2), ("Long Wave", "Keeper", 27, 5),
                    ("Basement Lab", "Rivet", 20, 4)], 9, 8),
    ("BEST MAGAZINE", [("Zebrolux", "us", 88, 1), ("Carrier Lost", "Blue Noise", 47, 3),
                       ("Low Tide", "The Quiet Room", 31, 2), ("Sector Zero", "Basement Lab", 18, None),
                       ("Owl Post", "The Night Owl", 12, 4)], 6, 10),
]


def movement(place, last):
    if last is None: return "{1;32}new"
    if last == place: return "{1;30}same"
    return ("{1;36}up from %d" if last > place else "{31}down from %d") % last


lines = ["{31}" + "▄" * 80,
         "{1;37;41}" + "THE CHARTS".center(80),
         "{31}" + "▀" * 80,
         "{}    Voted by the 212 readers of issue 28 who sent in a form, counted by Tick.",
         "{}    Beside each entry: where it stood in the charts of issue 28.",
         "",
         "  {1;33}THE MUSIC CHART{}   each tune's share of the votes; the eight make 100",
         ""]
assert sum(m[2] for m in MUSIC) == 100
for place, (tune, by, share, last) in enumerate(MUSIC, 1):
    lines.append("     {1;33}%d.{} {1;37}%-19s{36}by %-9s{31}%-18s{} %3d%%  %s" %
                 (place, tune, by, "█" * (share * 3 // 4), share, movement(place, last)))
lines += ["",
          "{}    The number one is back by popular demand: \"Zebra Crossing\" is in this",
          "{}    issue, and you can play it any time: F1, then 3, Music Track.",
          "",
          "  {1;33}THE SCENE CHARTS{}   votes out of 212; a block for every four votes",
          ""]
for title, entries, others, blank in SCENE:
    assert sum(e[2] for e in entries) + others + blank == FORMS, title
    lines.append("  {1;35}" + title)
    for place, (name, of, votes, last) in enumerate(entries, 1):
        lines.append("     {1;33}%d.{} {1;37}%-17s{36}%-15s{31}%-22s{}%3d  %s" %
                     (place, name, of, "█" * (votes // 4), votes, movement(place, last)))
    lines.append("        {1;30}others %d, no vote %d" % (others, blank))
    lines.append("")
lines += ["{}    Vote for the next charts with the voting form in the Readers' corner",
          "{}    (H on the contents, then 2): every tune of this issue is on it, and",
          "{}    the nine scene charts too. The results, and who climbed, in issue 30.",
          "",
          "{1;35}" + " " * 76 + "Tick"]
with open(os.path.join(HERE, "charts.ans"), "wb") as out:
    out.write(convert("\n".join(lines)))
