#!/usr/bin/env bash
# Builds the whole tree with clang (tests and benchmarks included, every object instrumented for
# libFuzzer, AddressSanitizer + UBSan) and runs every fuzz target the build defines, each for a
# bounded time, JOBS (default 2) of them at once.
#   scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
dir="$root/build/fuzz"

bash "$root/scripts/install-deps.sh"

CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLON_FUZZ=ON -DQUILLON_TESTS=ON -DQUILLON_BENCH=ON
# `all` holds the fuzz targets as well as everything else.
start=$SECONDS
cmake --build "$dir" -j "${JOBS:-2}"
echo "== clang tree built in $((SECONDS - start))s"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
list="$dir/fuzz/fuzz-targets.txt"
# Targets run side by side, as many at a time as there are build jobs: each uses one core.
parallel=${JOBS:-2}

# Runs one target; its summary goes to $dir/<name>.summary, its log to $dir/<name>.log.
run_target() {
  local name=$1 target=$2
  local corpus="$dir/corpus/$name"
  mkdir -p "$corpus"
  # New inputs go to the first folder; the committed seeds are only read.
  local folders=("$corpus")
  local seeds="$root/fuzz/seeds/${name#fuzz_}"
  [ -d "$seeds" ] && folders+=("$seeds")
  # -timeout: one input may take at most 10 seconds; -rss_limit_mb bounds memory.
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$dir/$name-" "${folders[@]}" </dev/null 2>"$dir/$name.log"; then
    { echo "== $name for ${seconds}s"
      grep -E '^stat::number_of_executed_units|^Done' "$dir/$name.log" || true; } >"$dir/$name.summary"
  else
    { echo "== $name FAILED; the end of its log:"; tail -n 40 "$dir/$name.log"; } >"$dir/$name.summary"
    return 1
  fi
}

status=0
count=0
declare -A running=()
finish_one() {
  local done_pid
  if wait -n -p done_pid "${!running[@]}"; then :; else status=1; fi
  cat "$dir/${running[$done_pid]}.summary"
  unset "running[$done_pid]"
}
while read -r name target; do
  count=$((count + 1))
  while [ "${#running[@]}" -ge "$parallel" ]; do finish_one; done
  run_target "$name" "$target" &
  running[$!]=$name
done < "$list"
while [ "${#running[@]}" -gt 0 ]; do finish_one; done
echo "== $count fuzz targets, ${SECONDS}s in all"
if [ "$count" -eq 0 ]; then
  echo "no fuzz targets in $list" >&2
  exit 1
fi
exit $status
