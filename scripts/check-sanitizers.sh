#!/usr/bin/env bash
# Runs the unit and end-to-end tests of a build made with ASan and UBSan (BUILD, default
# build-sanitize). The DOS tests are left out: DOSBox runs the DOS build, which no sanitizer sees.
# A finding aborts the process, so that a test sees it as a crash or a wrong exit code.
set -euo pipefail
build_dir=${1:-build-sanitize}
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
cd "$build_dir"
exec ctest --output-on-failure --timeout 600 -j "${JOBS:-$(nproc)}" -E '^dos\.'
