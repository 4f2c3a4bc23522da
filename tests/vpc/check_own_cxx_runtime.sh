#!/usr/bin/env bash
# The programs and modules carry their own C++ run-time library: none of them needs the shared
# libstdc++ or libgcc_s, and a module shows nothing but its entries, so that its copy is never
# bound to another's.
# Usage: check_own_cxx_runtime.sh --programs PROGRAM... --modules MODULE...
set -uo pipefail
status=0
kind=
for file in "$@"; do
  case $file in
    --programs|--modules) kind=$file; continue ;;
  esac
  needed=$(readelf -d "$file" | grep -E 'NEEDED.*\[(libstdc\+\+|libgcc_s)\.so')
  if [ -n "$needed" ]; then
    echo "$file needs a shared C++ run-time library:" >&2
    printf '%s\n' "$needed" >&2
    status=1
  fi
  if [ "$kind" = --modules ]; then
    shown=$(nm -D --defined-only "$file" | awk '{print $3}' | grep -v '^Nimbo')
    if [ -n "$shown" ]; then
      echo "$file shows more than its entries:" >&2
      printf '%s\n' "$shown" | head -5 >&2
      status=1
    fi
  fi
done
exit $status
