#!/usr/bin/env bash
# From nothing to a passed test suite: dependencies, the format check, the build, every test (under
# Xvfb), the unit and integration tests again built with clang, under AddressSanitizer+UBSan and
# under ThreadSanitizer, then the fuzz targets for a bounded time. Every build treats warnings as
# errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-format.sh
jobs=$(nproc)

run_suite() { # preset, ctest label filter (empty: all)
  local preset=$1 labels=$2
  cmake --preset "$preset" -DRUNEVA_WERROR=ON >/dev/null
  cmake --build "build/$preset" -j "$jobs"
  local args=(--test-dir "build/$preset" --output-on-failure -j "$jobs" --timeout 600)
  [ -n "$labels" ] && args+=(-L "$labels")
  bash scripts/with-xvfb.sh ctest "${args[@]}"
}

run_suite default ""
run_suite clang 'unit|integration'
if [ "${RUNEVA_SKIP_SANITIZERS:-0}" != 1 ]; then
  ASAN_OPTIONS=detect_leaks=1 run_suite asan 'unit|integration'
  TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp" run_suite tsan 'unit|integration'
  bash scripts/fuzz.sh
fi
