#!/usr/bin/env bash
# The real program in its SDL window under Xvfb, connected to a loopback server that floods it
# (bench/hostile_flood --serve): its resident memory once connected and idle, and after each flood
# once it has gone idle again: channel-list entries nobody asked for, a list that opens with a list
# start (cut at the list's limits), and private messages from many nicknames.
#
#   bench/flood_memory.sh [BUILD_DIR] [MEGABYTES] [NICKNAMES]
#
# BUILD_DIR defaults to build/release (a Release tree with the benchmarks: quillon and
# bench/hostile_flood). MEGABYTES of list entries default to 402, NICKNAMES to 20000. The programs
# are ended by their process ids.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
megabytes=${2:-402}
nicks=${3:-20000}
for program in "$build/src/quillon" "$build/bench/hostile_flood"; do
  [[ -x $program ]] || { echo "flood_memory: $program is missing (build a Release tree with benchmarks)" >&2; exit 2; }
done
command -v xvfb-run >/dev/null || { echo "flood_memory: xvfb-run is missing (apt-get install xvfb xauth)" >&2; exit 2; }

export FM_QUILLON=$build/src/quillon FM_SERVER=$build/bench/hostile_flood FM_MB=$megabytes FM_NICKS=$nicks
export MEASURE_TOOL=flood_memory MEASURE_LIB=$root/bench/process_measures.sh
exec xvfb-run -a -s "-screen 0 800x800x24" bash -c '
set -u
work=$(mktemp -d)
client= server=
trap "[[ -n \$client ]] && kill \$client 2>/dev/null; [[ -n \$server ]] && kill \$server 2>/dev/null; wait 2>/dev/null; rm -rf $work" EXIT
. "$MEASURE_LIB"
for kind in unsolicited list queries; do
  port=$((20000 + RANDOM % 20000))
  mkfifo $work/go-$kind
  "$FM_SERVER" --serve $kind $port $FM_MB $FM_NICKS < $work/go-$kind > $work/server-$kind.log &
  server=$!
  exec 3> $work/go-$kind
  wait_for $work/server-$kind.log "listening" 10
  mkdir -p $work/home-$kind
  QUILLON_HOME=$work/home-$kind "$FM_QUILLON" --server 127.0.0.1:$port --nick bench &
  client=$!
  sleep 2
  settle $client
  idle=$(rss $client)
  echo go >&3
  wait_for $work/server-$kind.log "flooded" 300
  settle $client
  after=$(rss $client)
  echo "$kind: $(grep flooded $work/server-$kind.log)"
  echo "  VmRSS idle $idle kB, after the flood $after kB, growth $(( (after - idle) / 1024 )) MiB (peak VmHWM $(awk "/^VmHWM:/ {print \$2}" /proc/$client/status) kB)"
  exec 3>&-
  kill $client; wait $client 2>/dev/null || true
  wait $server 2>/dev/null || true
  client= server=
done
'
