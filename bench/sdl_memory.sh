#!/usr/bin/env bash
# The resident memory of the platform demo in a real SDL window under Xvfb, once it has shown its
# first screen and settled.
#
#   bench/sdl_memory.sh [BUILD_DIR] [-- DEMO_ARGUMENTS...]
#
# BUILD_DIR defaults to build/release (use a Release tree: sanitizers multiply the figures). Prints
# VmRSS, VmHWM and the process's memory by kind (smaps_rollup); with SDL_MEMORY_DETAIL=1 also the
# largest mappings and every shared library mapped. The demo is ended by its process id.
# QUILLON_SDL_RENDERER=accelerated in the environment measures the OpenGL path instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
[[ $# -gt 0 ]] && shift
[[ ${1:-} == -- ]] && shift
demo=$build/tests/demo/shell_demo
if [[ ! -x $demo ]]; then
  echo "sdl_memory: no demo at $demo (build the shell_demo target first)" >&2
  exit 2
fi
command -v xvfb-run >/dev/null || { echo "sdl_memory: xvfb-run is missing (apt-get install xvfb xauth)" >&2; exit 2; }

# Everything below runs inside the virtual display, so the demo's process id is our own child's.
export SDL_MEMORY_DEMO=$demo SDL_MEMORY_DETAIL=${SDL_MEMORY_DETAIL:-0}
exec xvfb-run -a -s "-screen 0 800x800x24" bash -c '
set -u
"$SDL_MEMORY_DEMO" "$@" &
pid=$!
trap "kill $pid 2>/dev/null; wait $pid 2>/dev/null" EXIT
rss() { awk "/^VmRSS:/ {print \$2}" /proc/$pid/status 2>/dev/null; }

# Shown: the window is viewable (when xwininfo is there to tell), then the resident size has not
# moved for a second (ten polls in a row), within twenty seconds in all.
deadline=$((SECONDS + 20))
if command -v xwininfo >/dev/null; then
  until xwininfo -name Quillon 2>/dev/null | grep -q IsViewable; do
    kill -0 $pid 2>/dev/null || { echo "sdl_memory: the demo ended before it showed" >&2; exit 1; }
    (( SECONDS < deadline )) || { echo "sdl_memory: no window in time" >&2; exit 1; }
    sleep 0.1
  done
fi
last=0 steady=0
while (( steady < 10 )); do
  kill -0 $pid 2>/dev/null || { echo "sdl_memory: the demo ended before it settled" >&2; exit 1; }
  (( SECONDS < deadline )) || { echo "sdl_memory: it never settled" >&2; break; }
  now=$(rss)
  if [[ $now == "$last" ]]; then steady=$((steady + 1)); else steady=0 last=$now; fi
  sleep 0.1
done

grep -E "^(VmRSS|VmHWM|RssAnon|RssFile|RssShmem):" /proc/$pid/status
echo "--- smaps_rollup"
grep -E "^(Rss|Pss|Pss_Anon|Pss_File|Pss_Shmem|Anonymous):" /proc/$pid/smaps_rollup
if [[ $SDL_MEMORY_DETAIL == 1 ]]; then
  echo "--- resident kB by mapping (largest first)"
  awk "/^[0-9a-f]+-[0-9a-f]+ / {name = (NF >= 6 ? \$6 : \"[anonymous]\")} /^Rss:/ {rss[name] += \$2}
       END {for (n in rss) if (rss[n] > 0) printf \"%8d %s\n\", rss[n], n}" /proc/$pid/smaps | sort -rn | head -40
  echo "--- shared libraries mapped"
  awk "\$6 ~ /\\.so/ {print \$6}" /proc/$pid/maps | sort -u
fi
echo "VmRSS MiB: $(awk "BEGIN {printf \"%.1f\", $(rss) / 1024}")"
' sdl_memory "$@"
