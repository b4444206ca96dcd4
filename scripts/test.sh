#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
#   scripts/test.sh            the sanitizer trees (AddressSanitizer + UBSan, ThreadSanitizer), then Release
#   scripts/test.sh release    the Release tree only
#   scripts/test.sh sanitize   the AddressSanitizer + UBSan tree only
#   scripts/test.sh tsan       the ThreadSanitizer tree only
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-all}
jobs=${JOBS:-2}

bash "$root/scripts/install-deps.sh"

build_and_test() {
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# fontconfig leaks while it loads its configuration; nothing of ours is suppressed.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

case "$mode" in
  all|sanitize)
    build_and_test "$root/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DQUILLON_SANITIZE=ON -DQUILLON_BENCH=OFF
    ;;
esac
case "$mode" in
  all|tsan)
    build_and_test "$root/build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_TSAN=ON -DQUILLON_BENCH=OFF
    ;;
esac
case "$mode" in
  all|release)
    build_and_test "$root/build/release" -DCMAKE_BUILD_TYPE=Release
    ;;
esac
case "$mode" in
  all|release|sanitize|tsan) ;;
  *) echo "usage: scripts/test.sh [release|sanitize|tsan]" >&2; exit 2 ;;
esac
