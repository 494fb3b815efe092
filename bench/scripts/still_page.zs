# A viewer page the reader reads without touching anything.
until text "Press F1 for Options" within 60s
wait 1s
key A Enter
until text "CODING: FIXED POINT ARITHMETIC" within 10s
wait 120s
