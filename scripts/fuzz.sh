#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UBSan) and runs each for a bounded time.
#   scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
dir="$root/build/fuzz"

bash "$root/scripts/install-deps.sh"

CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLON_FUZZ=ON -DQUILLON_TESTS=OFF -DQUILLON_BENCH=OFF
cmake --build "$dir" -j "${JOBS:-2}" --target fuzz_protocol fuzz_attributes fuzz_format fuzz_ident_query fuzz_irc_link fuzz_picture_header fuzz_dcc_request

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in "$dir"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$dir/corpus/$name"
  mkdir -p "$corpus"
  # New inputs go to the first folder; the committed seeds are only read.
  folders=("$corpus")
  seeds="$root/fuzz/seeds/${name#fuzz_}"
  [ -d "$seeds" ] && folders+=("$seeds")
  echo "== $name for ${seconds}s"
  # -timeout: one input may take at most 10 seconds; -rss_limit_mb bounds memory.
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$dir/$name-" "${folders[@]}" 2>"$dir/$name.log"; then
    echo "$name FAILED; the end of its log:"
    tail -n 40 "$dir/$name.log"
    status=1
  else
    grep -E '^stat::number_of_executed_units|^Done' "$dir/$name.log" || true
  fi
done
exit $status
