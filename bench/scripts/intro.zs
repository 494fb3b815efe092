# The introduction's scenes from the start.
wait 20s
