#!/usr/bin/env bash
# The real program in its SDL window under Xvfb, connected to a loopback flood server: its resident
# memory once connected and idle, after a flood of channel lines into its shown channel, and how
# often its threads wake while connected and idle.
#
#   bench/program_memory.sh [BUILD_DIR] [LINES] [IDLE_SECONDS]
#
# BUILD_DIR defaults to build/release (a Release tree with the benchmarks: quillon and
# bench/client_flood). LINES defaults to 100000, IDLE_SECONDS to 60. The programs are ended by
# their process ids.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
lines=${2:-100000}
idle=${3:-60}
for program in "$build/src/quillon" "$build/bench/client_flood"; do
  [[ -x $program ]] || { echo "program_memory: $program is missing (build a Release tree with benchmarks)" >&2; exit 2; }
done
command -v xvfb-run >/dev/null || { echo "program_memory: xvfb-run is missing (apt-get install xvfb xauth)" >&2; exit 2; }

export PM_QUILLON=$build/src/quillon PM_SERVER=$build/bench/client_flood PM_LINES=$lines PM_IDLE=$idle
export MEASURE_TOOL=program_memory MEASURE_LIB=$root/bench/process_measures.sh
exec xvfb-run -a -s "-screen 0 800x800x24" bash -c '
set -u
work=$(mktemp -d)
trap "kill \$client \$server 2>/dev/null; wait 2>/dev/null; rm -rf $work" EXIT
. "$MEASURE_LIB"
# Every context switch of every thread of the process: each is a wake-up.
switches() { cat /proc/$1/task/*/status | awk "/ctxt_switches/ {n += \$2} END {print n}"; }
run() { # lines: starts the server and the client, waits for the flood to be answered
  port=$((20000 + RANDOM % 20000))
  "$PM_SERVER" --serve $port $1 > $work/server.log &
  server=$!
  wait_for $work/server.log "listening" 10
  QUILLON_HOME=$work/home-$1 "$PM_QUILLON" --server 127.0.0.1:$port --nick bench --join "#bench" &
  client=$!
  wait_for $work/server.log "flooded" 120
  settle $client
}
mkdir -p $work/home-0 $work/home-$PM_LINES

run 0
echo "connected, idle: VmRSS $(rss $client) kB"
before=$(switches $client)
sleep $PM_IDLE
after=$(switches $client)
echo "wake-ups while connected and idle: $((after - before)) in ${PM_IDLE} s"
echo "after ${PM_IDLE} s idle: VmRSS $(rss $client) kB"
kill $client; wait $client 2>/dev/null || true; wait $server 2>/dev/null || true

run $PM_LINES
grep flooded $work/server.log
echo "after the flood: VmRSS $(rss $client) kB (peak VmHWM $(awk "/^VmHWM:/ {print \$2}" /proc/$client/status) kB)"
'
