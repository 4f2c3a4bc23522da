#!/bin/sh
# Runs one step of the DOS build. Unless NIMBO_DOS_STRICT is set, a failing step only warns and
# leaves its output missing, so the host build goes on; the `dos` target then reports the failure.
output=$1
shift
if "$@"; then
  exit 0
fi
rm -f "$output"
echo "warning: DOS build step for $(basename "$output") failed" >&2
[ -n "$NIMBO_DOS_STRICT" ] && exit 1
exit 0
