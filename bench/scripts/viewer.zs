# An article paged through, down and up, to its end and back.
until text "Press F1 for Options" within 60s
wait 1s
key A Enter
until text "CODING: FIXED POINT ARITHMETIC" within 10s
wait 2s
key PgDn
wait 1s
key PgDn
wait 1s
key PgDn
wait 1s
key PgDn
wait 1s
key PgUp
wait 1s
key PgUp
wait 1s
key End
wait 3s
key Home
wait 3s
