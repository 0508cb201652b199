#!/usr/bin/env bash
# Builds the programs and tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the whole test suite there. Any sanitizer report fails its test, and
# any failed test fails the script.
# Usage: tools/sanitize.sh          (CENTROVA_JOBS sets the parallel jobs, default: cores)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CENTROVA_JOBS:-$(nproc 2>/dev/null || echo 2)}
build=build-asan

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCENTROVA_SANITIZE=ON \
  -DCENTROVA_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$jobs"

export QT_QPA_PLATFORM=offscreen
# The leak checker needs ptrace, which not every sandbox allows; memory errors and undefined
# behaviour stop the test at the first report.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
ctest --output-on-failure --parallel "$jobs" --timeout 1200
