#!/bin/bash
# object_api_demo_check.sh PROGRAM EXPECTED: runs the object interface's demonstration and compares
# its steps (the lines of "F:", "A:" and "B:", and its last line) with the committed ones. The
# program's own status comes first: 77 (skipped) and any failure are passed on as they are.
set -u
program=$1
expected=$2
output=$(mktemp)
trap 'rm -f "$output"' EXIT
"$program" >"$output" 2>&1
status=$?
cat "$output"
if [ "$status" -ne 0 ]; then
  exit "$status"
fi
if ! grep -E '^([FAB]: |demo: |FAILED: )' "$output" | diff -u "$expected" -; then
  echo "the demonstration's steps differ from $expected"
  exit 1
fi
