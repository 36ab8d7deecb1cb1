#!/bin/bash
# The check of the public headers finds what it is there to find: a header that reaches an internal
# header is named, the source root on the include path is refused, an application header that
# leaves out a header of its folder is named, and a folder of headers that stand alone passes.
#   self_contained_check_test.sh CHECK_SCRIPT COMPILER SOURCE_ROOT
set -u
check=$1
cxx=$2
root=$3
data=$(dirname "$0")/data
failed=0

# expect NAME STATUS PATTERN -- ARGUMENTS...: the check's exit status and a line of its output.
expect() {
  local name=$1 status=$2 pattern=$3
  shift 4
  local out rc
  out=$(bash "$check" --cxx "$cxx" --root "$root" --flag -std=c++20 "$@" 2>&1)
  rc=$?
  if [ "$rc" -ne "$status" ] || ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAIL: $name: status $rc (expected $status), output:"
    sed 's/^/    /' <<<"$out"
    failed=1
  else
    echo "ok: $name"
  fi
}

# The internal header is there to be found on the source root, but the check never puts it on the path.
expect "a header that includes an internal header is named" 1 \
  '^FAIL: korvane/reaches_inside.h does not compile alone' -- --include "$data/internal/include"
expect "the headers of that folder that stand alone are counted" 1 \
  '^1 of 2 public headers compile alone$' -- --include "$data/internal/include"
expect "the source root as an include folder is refused" 1 \
  "^FAIL: $root is not a public include folder" -- --include "$root"
expect "a layer folder as an include folder is refused" 1 \
  "is not a public include folder" -- --include "$root/cdr"
expect "an application header that leaves out a header is named" 1 \
  '^FAIL: korvane/all.h does not include korvane/second.h$' -- --include "$data/application/include" \
  --application-header "$data/application/include/korvane/all.h"
expect "a folder of headers that stand alone passes" 0 \
  '^3 of 3 public headers compile alone$' -- --include "$data/application/include"
exit $failed
