# Start-up to the first moment a script runs: the reference the scenarios' ratios are read against.
wait 10ms
