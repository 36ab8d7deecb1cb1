#!/usr/bin/env bash
# The package check of scripts.packages on a small build of its own: a library "korvane_demo" whose
# source includes the ODBC interface header <sql.h> (unixodbc-dev), and a test program beside an
# independent DDS implementation, "demo_peer_test", whose source includes <dds/dds.h>
# (cyclonedds-dev, one of KORVANE_PEER_PACKAGES). With the package list the check is given:
#   - without unixodbc-dev: fails and names unixodbc-dev;
#   - with it: passes, the peer test left out (cyclonedds-dev is in no list it is given);
#   - the peer program counted as a library of the middleware: fails and names cyclonedds-dev;
#   - without one of the main job's run-time packages (iproute2): fails and names it.
# Skips (77) where the headers, dpkg or a Ninja build are not there.
set -uo pipefail
cd "$(dirname "$0")/../.."
for need in /usr/include/sql.h /usr/include/dds/dds.h; do
  if [ ! -f "$need" ]; then
    echo "Skipped: $need is not installed here"
    exit 77
  fi
done
for tool in cmake ninja dpkg apt-cache; do
  command -v "$tool" >/dev/null 2>&1 || { echo "Skipped: no $tool here"; exit 77; }
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/packages_check_test.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/src"
cat >"$dir/src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(PackagesCheckDemo LANGUAGES CXX)
add_library(korvane_demo STATIC odbc_user.cpp)
add_executable(demo_peer_test peer_user.cpp)
target_link_libraries(demo_peer_test PRIVATE korvane_demo)
CMAKE
cat >"$dir/src/odbc_user.cpp" <<'CPP'
#include <sql.h>
int demoOdbcHandleSize() { return static_cast<int>(sizeof(SQLHANDLE)); }
CPP
cat >"$dir/src/peer_user.cpp" <<'CPP'
#include <dds/dds.h>
int demoOdbcHandleSize();
int main() { return demoOdbcHandleSize() == static_cast<int>(sizeof(dds_entity_t)) ? 1 : 0; }
CPP
if ! cmake -S "$dir/src" -B "$dir/build" -G Ninja >"$dir/configure.log" 2>&1 ||
   ! cmake --build "$dir/build" >"$dir/build.log" 2>&1; then
  cat "$dir/configure.log" "$dir/build.log"
  echo "FAIL: the small build did not build"
  exit 1
fi

base="build-essential cmake ninja-build ccache libgtest-dev libgmock-dev libbenchmark-dev libexpat1-dev unixodbc"
runtime="iproute2"
failed=0
# check NAME EXPECTED_STATUS "PACKAGES" "LIBRARY TARGETS" [TEXT THE OUTPUT MUST HOLD] [TEXT IT MUST NOT HOLD]
check() {
  local name=$1 expected=$2 packages=$3 libraries=$4 holds=${5:-} lacks=${6:-}
  local out status
  # shellcheck disable=SC2086
  out=$(KORVANE_CHECKED_PACKAGES=$packages bash scripts/tests/packages_test.sh "$dir/build" $libraries 2>&1)
  status=$?
  local verdict=PASS
  if [ "$status" != "$expected" ]; then
    verdict="FAIL (status $status, expected $expected)"
  elif [ -n "$holds" ] && ! grep -qF -- "$holds" <<<"$out"; then
    verdict="FAIL (no \"$holds\" in the output)"
  elif [ -n "$lacks" ] && grep -qF -- "$lacks" <<<"$out"; then
    verdict="FAIL (\"$lacks\" in the output)"
  fi
  echo "$verdict  $name"
  if [ "$verdict" != PASS ]; then
    sed 's/^/    /' <<<"$out"
    failed=1
  fi
}
check "a library's header from a package outside the list is named" 1 "$base $runtime" korvane_demo \
  "FAIL: package unixodbc-dev is needed" "cyclonedds-dev"
check "with the package in the list the build passes, the peer test left out" 0 "$base unixodbc-dev $runtime" \
  korvane_demo "left out, built only beside an independent DDS implementation: demo_peer_test"
check "the same header in a library of the middleware is named" 1 "$base unixodbc-dev $runtime" \
  "korvane_demo demo_peer_test" "FAIL: package cyclonedds-dev is needed"
check "a run-time package of the main job must be in the list by name" 1 \
  "$base unixodbc-dev" korvane_demo \
  "FAIL: package iproute2 is needed by scripts/run's main job"
exit $failed
