# The root menu with its ticker, clock and music, left alone for five minutes.
until text "Press F1 for Options" within 60s
wait 300s
