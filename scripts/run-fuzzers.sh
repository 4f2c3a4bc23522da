#!/usr/bin/env bash
# Runs every fuzz harness (one per folder of tests/fuzz/corpus/) for SECONDS each, in BUILD
# configured with clang and NIMBO_FUZZ=ON. New inputs go to BUILD/fuzz/NAME/corpus, not to the
# repository; an input that fails is kept in BUILD/fuzz/NAME/ and should become a regression.
set -uo pipefail
build_dir=${1:-build-fuzz}
seconds=${2:-30}
corpora=tests/fuzz/corpus
names=()
for folder in "$corpora"/*/; do names+=("$(basename "$folder")"); done
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}" --target "${names[@]/#/fuzz_}" || exit 1
failed=()
for name in "${names[@]}"; do
  work="$build_dir/fuzz/$name"
  mkdir -p "$work/corpus"
  echo "== $name: $seconds s"
  if ! "$build_dir/fuzz_$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
       -artifact_prefix="$work/" "$work/corpus" "$corpora/$name" 2>"$work/log"; then
    tail -n 40 "$work/log"
    echo "$name failed: keep the input above in tests/fuzz/regressions/$name/ with the fix" >&2
    failed+=("$name")
  fi
  grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$work/log" | tail -n 2
done
[ ${#failed[@]} -eq 0 ] || { echo "Failed: ${failed[*]}" >&2; exit 1; }
