#!/usr/bin/env bash
# outside_test_namespace_test.sh BUILD_DIR
# The tests that run a second process, run where a user or another tool would run them by hand: in
# a private network namespace that is not the tests' own (loopback up, no multicast route, and
# KORVANE_TEST_NETNS unset, so the tests keep to 127.0.0.1 and skip what needs the tests'
# namespace; CI unset too, since under CI a program that cannot run its check fails rather than
# skips). Each must pass or skip; none may fail, and a skip must not leave a failure behind (a
# child process left running, a child's status asked of a test that never started one). The
# namespace also gets a /dev/shm of its own, so that its shared-memory segments cannot meet those
# of tests that run beside it.
#
# Prints one line per row of the table ("PASS", "SKIP" or "FAIL", with the time), the output of
# each failed row, and fails when any row failed. Rows whose program this build does not have are
# listed as not built. Skips (77) where no private namespace can be made (not root).
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
if [ $# -lt 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)

if [ "${KORVANE_OUTSIDE_NAMESPACE_INNER:-}" != 1 ]; then
  if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null 2>&1 || ! unshare -n -m true 2>/dev/null; then
    echo "Skipped: no private network namespace can be made here (it needs root)"
    exit 77
  fi
  exec unshare -n -m env -u KORVANE_TEST_NETNS -u CI KORVANE_OUTSIDE_NAMESPACE_INNER=1 bash -c '
    set -e
    ip link set lo up
    mount -t tmpfs -o mode=1777 tmpfs /dev/shm
    exec bash "$0" "$1"' "$0" "$build"
fi

# The table: a kind, the program (relative to the build folder) and its arguments. "gtest" rows
# run the program with the filter given, "program" rows run it as it stands (77 is a skip).
rows=(
  "gtest|presentation_stream_flow_test|StreamBetweenProcesses.*"
  "gtest|presentation_process_pair_concurrency_test|ProcessPair*"
  "gtest|presentation/m1_demo|M1TwoProcesses.*"
  "gtest|presentation/m5_demo|M5Durable.AKilledWriterComesBackWithItsSamplesOnSqlite"
  "gtest|transports_shmem_concurrency_test|ShmemProcesses.*"
  "gtest|containers_concurrent_queue_concurrency_test|ConcurrentQueueProcesses.*"
  "gtest|discovery_two_process_discovery_concurrency_test|TwoProcessDiscoveryTest.*"
  "gtest|discovery_builtin_reliability_capture_test|BuiltinReliabilityCaptureTest.*"
  "gtest|discovery_independent_peer_test|IndependentPeer.*"
  "gtest|discovery_discovery_listen_test|DiscoveryListenProgram.*"
  "gtest|api_odbc_history_durable_writer_test|OdbcHistoryDurableWriter.*"
  "gtest|api/m2_demo|M2Demo.*"
  "gtest|api/m3_demo|M3Demo.*"
  "program|api/lot_exchange_check|$build/api/lot_exchange"
  "program|bash|$here/api/tools/participant_demo_test.sh $build/api/participant_demo $here/api/tests/data/participant_demo.xml ports"
  "program|bash|$here/api/tools/participant_demo_test.sh $build/api/participant_demo $here/api/tests/data/participant_demo.xml capture"
  "program|bash|$here/discovery/tools/discovery_listen_pair_test.sh $build/discovery/discovery_listen 0 6"
)

work=$(mktemp -d "${TMPDIR:-/tmp}/outside_test_namespace.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0 n=0
failedRows=()
for row in "${rows[@]}"; do
  IFS='|' read -r kind program args <<<"$row"
  n=$((n + 1))
  log=$work/$n.log
  label="$program ${args##*/}"
  if [ "$program" != bash ] && [ ! -x "$build/$program" ]; then
    printf 'SKIP  %-70s (not built here)\n' "$label"
    continue
  fi
  if [ "$program" = bash ]; then
    read -r -a words <<<"$args"
    [ -x "${words[1]}" ] || { printf 'SKIP  %-70s (not built here)\n' "$label"; continue; }
    command=(bash "${words[@]}")
    label="${words[0]##*/} ${words[*]: -1}"
  elif [ "$kind" = gtest ]; then
    command=("$build/$program" "--gtest_filter=$args")
    label="$program $args"
  else
    read -r -a words <<<"$args"
    command=("$build/$program" "${words[@]}")
    label=$program
  fi
  started=$SECONDS
  (cd "$work" && timeout 600 "${command[@]}") </dev/null >"$log" 2>&1
  rc=$?
  took=$((SECONDS - started))
  detail=""
  if [ $rc -eq 0 ]; then
    verdict=PASS
    skipped=$(grep -c -E '^\[  SKIPPED \] [A-Za-z].* \([0-9]+ ms\)$' "$log")
    [ "$skipped" -eq 0 ] || detail="($skipped skipped: $(grep -m1 -A1 ': Skipped$' "$log" | tail -n 1 | cut -c1-90))"
  elif [ $rc -eq 77 ] && [ "$kind" = program ]; then
    verdict=SKIP
    detail="($(grep -i -m1 'skip' "$log" | cut -c1-100))"
  else
    verdict=FAIL
    detail="(exit status $rc)"
    failed=1
  fi
  printf '%-5s %-70s %4ss %s\n' "$verdict" "$label" "$took" "$detail"
  [ "$verdict" = FAIL ] && failedRows+=("$n|$label")
done
# The failed rows' output after the table, so that the end of this test's output shows it.
for entry in "${failedRows[@]}"; do
  label=${entry#*|}
  echo "---- output of $label ----"
  grep -E -B2 -A12 'Failure|FAILED|rror' "$work/${entry%%|*}.log" | head -n 60
  echo "---- the end of the output of $label ----"
  tail -n 15 "$work/${entry%%|*}.log"
done
exit $failed
