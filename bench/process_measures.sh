# Shell functions the memory tools share, sourced inside their Xvfb session. MEASURE_TOOL names the
# tool in its complaints.
rss() { awk "/^VmRSS:/ {print \$2}" /proc/$1/status; }
wait_for() { # file text seconds
  local deadline=$((SECONDS + $3))
  until grep -q "$2" "$1"; do
    (( SECONDS < deadline )) || { echo "$MEASURE_TOOL: no \"$2\" in time" >&2; cat "$1" >&2; exit 1; }
    sleep 0.1
  done
}
settle() { # pid: until the resident size has not moved for three seconds (the program gives freed
  # memory back within two seconds of going idle)
  local last=0 steady=0 deadline=$((SECONDS + 30))
  while (( steady < 30 && SECONDS < deadline )); do
    local now; now=$(rss $1)
    if [[ $now == "$last" ]]; then steady=$((steady + 1)); else steady=0 last=$now; fi
    sleep 0.1
  done
}
