#!/usr/bin/env python3
"""Draws the sub-menu screens of ZEB-29 (the *-menu.bin raw screens the manifest names) with menugen."""
import os
from menugen import menu

HERE = os.path.dirname(os.path.abspath(__file__))
YELLOW = (0x0E, 0x06, 0x08, 0x06, 0x0F)
CYAN = (0x0B, 0x03, 0x01, 0x03, 0x0F)
MAGENTA = (0x0D, 0x05, 0x08, 0x05, 0x0F)
GREEN = (0x0A, 0x02, 0x08, 0x02, 0x0F)
RED = (0x0C, 0x04, 0x08, 0x04, 0x0F)

BLUE = (0x09, 0x01, 0x08, 0x01, 0x0F)
WHITE = (0x0F, 0x07, 0x08, 0x07, 0x0F)

SCREENS = {
    "news-menu.bin": ("NEWS", "What happened, who was there, and four days of the Winter Gathering", [
        ("The latest news", ""), ("Party diary: Monday", "section"), ("Party diary: Tuesday", "section"),
        ("Party diary: Wednesday", "section"), ("Party diary: Thursday", "section"),
        ("Search the party diary", "search"), ("Feature: Ten years of parties", "feature"),
        ("The sysop's night", "feature"), ("Back to the contents", "")],
        10, 12, 56, "Esc or a right click goes back", BLUE),
    "tutorials-menu.bin": ("TUTORIALS", "Learn to draw, to scroll, and to make music on the chip and in a tracker", [
        ("Tutorial: ANSI art", ""), ("The character chart", "all 256"),
        ("How-to: smooth scrolling in text mode", ""), ("How-to: your first AdLib tune", ""),
        ("How-to: your first module", "tracking"), ("Back to the contents", "")],
        11, 12, 56, "Esc or a right click goes back", GREEN),
    "letters-menu.bin": ("LETTERS", "Your letters, our answers, an argument, the Bug Hunter and the humour page", [
        ("Letters", ""), ("More letters", ""), ("Opinion: why we still use DOS", ""),
        ("Argument: one machine for every demo?", "debate"), ("The Bug Hunter", "column"), ("Humour", ""),
        ("Back to the contents", "")],
        11, 12, 56, "Esc or a right click goes back", WHITE),
    "reviews-menu.bin": ("REVIEWS", "games, demos and the tools we made this issue with", [
        ("Review: Star Orchard", "game"), ("Review: The Tunnel", "demo"),
        ("Review: Dabbler 3", "drawing"), ("Review: Rowmaker 2.1", "music"),
        ("Review: Floppy Nurse", "disks"), ("Back to the contents", "")],
        11, 24, 34, "Esc or a right click goes back", YELLOW),
    "archive-menu.bin": ("ARCHIVE", "what earlier issues had to say", [
        ("Issue 27 in brief", ""), ("Issue 28 in brief", ""), ("Back to the contents", "")],
        11, 24, 34, "Esc or a right click goes back", CYAN),
    "gallery-menu.bin": ("GALLERY", "the graphics compos of the Winter Gathering", [
        ("1st: The Hall, by Pastel", ""), ("2nd: Lighthouse, by Gannet", ""),
        ("3rd: Night Owl, by Moth", ""),
        ("Pixels: Harbour, by Ember", ""), ("Logo sheet, by Moth", "logos"),
        ("Invitation: Spring Thaw", "party"), ("Ad: Long Wave", "board"), ("Back to the contents", "")],
        11, 24, 34, "Each piece scrolls: the arrows show all of it", MAGENTA),
    "extras-menu.bin": ("EXTRAS", "things to run, play and decipher", [
        ("Next issue", ""), ("Demo program", "run"), ("Stripes: the block game", "play"),
        ("The secret corner »", "locked"), ("The cipher", "key"), ("Back to the contents", "")],
        10, 24, 34, "Locked? Play the game. Scrambled? Read the ticker.", GREEN),
    "secret-menu.bin": ("SECRET", "the secret corner: you found the password", [
        ("Confessions of an editor", ""), ("Down in the cellar »", ""), ("Back to the extras", "")],
        11, 24, 34, "Well played.", RED),
    "cellar-menu.bin": ("CELLAR", "as deep as this issue goes", [
        ("A note on the wall", ""), ("Moth's screen nobody saw", "art"), ("Climb back up", "")],
        11, 24, 34, "Mind the stairs.", RED),
}

for name, args in SCREENS.items():
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(menu(*args).bin())
