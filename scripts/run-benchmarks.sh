#!/usr/bin/env bash
# Runs every benchmark the build made (executables or scripts named bench_* under BUILD/bench).
set -uo pipefail
build_dir=${1:-build}
status=0
while IFS= read -r bench; do
  echo "== ${bench#"$build_dir"/}"
  "$bench" || status=1
done < <(find "$build_dir/bench" -name 'bench_*' -type f -perm -u+x | sort)
exit $status
