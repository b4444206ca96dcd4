#!/usr/bin/env bash
# The real program in its SDL window under Xvfb, connected and idle, in plain and inside TLS taking
# turns: its resident memory once it has joined a channel on a loopback server (bench/client_flood
# --serve, with no flood) and answered its PING, and what TLS adds. TLS is measured twice: with the
# test CA the server makes given by --tls-ca, and with the server's certificate pinned by
# --tls-fingerprint, which checks it without a CA file (the context the system's store serves).
#
#   bench/tls_memory.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR defaults to build/release (a Release tree with the benchmarks: quillon and
# bench/client_flood). ROUNDS of each kind default to 3. The programs are ended by their process ids.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
rounds=${2:-3}
for program in "$build/src/quillon" "$build/bench/client_flood"; do
  [[ -x $program ]] || { echo "tls_memory: $program is missing (build a Release tree with benchmarks)" >&2; exit 2; }
done
command -v xvfb-run >/dev/null || { echo "tls_memory: xvfb-run is missing (apt-get install xvfb xauth)" >&2; exit 2; }

export TM_QUILLON=$build/src/quillon TM_SERVER=$build/bench/client_flood TM_ROUNDS=$rounds
export MEASURE_TOOL=tls_memory MEASURE_LIB=$root/bench/process_measures.sh
exec xvfb-run -a -s "-screen 0 800x800x24" bash -c '
set -u
work=$(mktemp -d)
client= server=
trap "[[ -n \$client ]] && kill \$client 2>/dev/null; [[ -n \$server ]] && kill \$server 2>/dev/null; wait 2>/dev/null; rm -rf $work" EXIT
. "$MEASURE_LIB"
kb() { awk "/^$2:/ {print \$2}" /proc/$1/status; }
# The resident kB of the mappings of the shared libraries whose names hold the text.
mapped() { awk -v lib="$2" "/^[0-9a-f]+-[0-9a-f]+ / {m = index(\$0, lib) > 0} m && /^Rss:/ {n += \$2} END {print n + 0}" /proc/$1/smaps; }
idle() { # kind (plain, tls or pinned) round: connects, waits until idle, records the resident size
  local kind=$1 log=$work/server-$1-$2.log port=$((20000 + RANDOM % 20000))
  local serve=(--serve $port 0) tls=()
  if [[ $kind != plain ]]; then serve+=(--tls $work/certificates-$kind-$2); fi
  "$TM_SERVER" "${serve[@]}" > $log &
  server=$!
  wait_for $log "listening" 10
  case $kind in
    tls) tls=(--tls --tls-ca "$(awk "/^ca / {print \$2}" $log)") ;;
    pinned) tls=(--tls --tls-fingerprint "$(awk "/^fingerprint / {print \$2}" $log)") ;;
  esac
  mkdir -p $work/home-$kind-$2
  QUILLON_HOME=$work/home-$kind-$2 "$TM_QUILLON" --server 127.0.0.1:$port --nick bench --join "#bench" "${tls[@]}" &
  client=$!
  wait_for $log "flooded" 60
  settle $client
  local rss; rss=$(rss $client)
  echo "$rss" >> $work/$kind
  echo "  $kind, round $2: VmRSS $rss kB (RssAnon $(kb $client RssAnon) kB, RssFile $(kb $client RssFile) kB;" \
    "libssl $(mapped $client libssl.so) kB, libcrypto $(mapped $client libcrypto.so) kB)"
  if [[ $kind != plain ]] && ! grep -q "libssl" /proc/$client/maps; then
    echo "tls_memory: the program has not loaded libssl: was the connection plain?" >&2
    exit 1
  fi
  kill $client; wait $client 2>/dev/null || true
  wait $server 2>/dev/null || true
  client= server=
}
median() { sort -n "$1" | awk "{v[NR] = \$1} END {print v[int((NR + 1) / 2)]}"; }
for ((i = 1; i <= TM_ROUNDS; i++)); do
  idle plain $i
  idle tls $i
  idle pinned $i
done
plain=$(median $work/plain) tls=$(median $work/tls) pinned=$(median $work/pinned)
echo "connected, idle, median of $TM_ROUNDS: plain VmRSS $plain kB, TLS with --tls-ca $tls kB, TLS pinned $pinned kB"
echo "TLS adds $(awk "BEGIN {printf \"%.2f\", ($tls - $plain) / 1024}") MiB with --tls-ca," \
  "$(awk "BEGIN {printf \"%.2f\", ($pinned - $plain) / 1024}") MiB pinned"
'
