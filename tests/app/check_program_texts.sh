#!/usr/bin/env bash
# The texts the programs show are written once for the tests, in tests/support/program_texts.txt:
# a test or benchmark that quotes one again would be left behind when the text changes.
# Usage: check_program_texts.sh REPOSITORY_ROOT
set -uo pipefail
root=${1:?repository root}
cd "$root" || exit 2
texts=tests/support/program_texts.txt
status=0
while IFS= read -r line; do
  case $line in '' | '#'*) continue ;; esac
  name=${line%% = \"*}
  text=${line#* = \"}
  text=${text%\"}
  found=$(grep -rnIF --exclude="${texts##*/}" --exclude-dir=__pycache__ -- "\"$text" tests bench)
  if [ -n "$found" ]; then
    printf '%s\n' "$found" >&2
    echo "  ^ quotes a program text: look it up as ProgramText(\"$name\") or program_text(\"$name\")" >&2
    status=1
  fi
done < "$texts"
exit $status
