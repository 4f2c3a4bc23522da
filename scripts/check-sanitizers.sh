#!/usr/bin/env bash
# Runs the unit and end-to-end tests of a build made with ASan and UBSan (BUILD, default
# build-sanitize). The DOS tests are left out: DOSBox runs the DOS build, which no sanitizer sees.
# A finding aborts the process, so that a test sees it as a crash or a wrong exit code.
set -euo pipefail
build_dir=${1:-build-sanitize}
jobs=${JOBS:-$(nproc)}
options=halt_on_error=1:abort_on_error=1
export UBSAN_OPTIONS=$options:print_stacktrace=1
# The picture window's libraries (SDL's X11 and D-Bus modules) leak and are unloaded before the
# leak check, so that no suppression can name them: that test runs without the leak check.
window='^vpc\.terminal\.picture\.Window$'
cd "$build_dir"
ASAN_OPTIONS=$options:detect_leaks=1 ctest --output-on-failure --timeout 600 -j "$jobs" -E "^dos\.|$window"
ASAN_OPTIONS=$options:detect_leaks=0 ctest --output-on-failure --timeout 600 -R "$window"
