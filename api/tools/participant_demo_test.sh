#!/usr/bin/env bash
# participant_demo's tests.
#   golden:  the single-process demonstration (a participant of domain 0, participant index 1)
#            against the committed output, the GUID words masked; on domain 0's default ports, so
#            only inside the tests' private network namespace (elsewhere skipped, saying why).
# The two-process form ("participant_demo pair"): two participants of the profile in processes
# of their own, each of which must print the other's GUID prefix as a participant discovered
# with vendor 0x0f01.
#   ports:   on a block of test ports of their own with domain announcements off (unicast peers on
#            127.0.0.1 and shared memory): runs anywhere.
#   capture: the same over UDPv4 alone (the transport_builtin mask), its traffic captured and read
#            back by tshark: no malformed frame (skipped where tshark or capturing is not there).
#   domain0: on domain 0's default ports, with discovery_listen beside them, which must print both;
#            the default ports are the host's, so this runs only inside the tests' private network
#            namespace (elsewhere it is skipped, and says why).
# Usage: participant_demo_test.sh <participant_demo> <profile document> golden <expected output>
#        participant_demo_test.sh <participant_demo> <profile document> ports|capture|domain0 [<discovery_listen>]
set -uo pipefail
program=$(realpath "$1")
document=$(realpath "$2")
mode=$3
listen=${4:+$(realpath "$4")}
export ZOVA_QOS_PROFILES=$document
dir=$(mktemp -d "${TMPDIR:-/tmp}/participant_two_process.XXXXXX")
listener=
cleanup() {
  [ -n "$listener" ] && kill "$listener" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
case $mode in
  golden)
    if [ "${KORVANE_TEST_NETNS:-}" != 1 ]; then
      echo "skipped: domain 0's default ports are the host's; this runs only in the tests' private namespace"
      exit 77
    fi
    (cd "$dir" && "$program" 2>"$dir/log") >"$dir/out"
    status=$?
    sed -E 's/^GUID words: [0-9A-F]{8} [0-9A-F]{8} [0-9A-F]{8}/GUID words: HHHHHHHH AAAAAAAA IIIIIIII/' "$dir/out" |
      diff -u "$listen" -
    differs=$?
    [ $status = 0 ] || { echo "participant_demo ended with $status"; echo "--- log"; tail -40 "$dir/log"; exit 1; }
    exit $differs
    ;;
  ports)
    # A block of 16 ports above the range other tests claim, different for each run.
    base=$((45000 + ($$ % 600) * 16))
    "$program" pair "$base" 2>"$dir/log"
    status=$?
    [ $status = 0 ] || { echo "--- log"; tail -40 "$dir/log"; }
    exit $status
    ;;
  capture)
    # The pair over UDPv4 alone, captured and read back by tshark (skipped, 77, without it).
    base=$((46000 + ($$ % 500) * 16))
    "$program" capture "$base" 2>"$dir/log"
    status=$?
    [ $status = 0 ] || [ $status = 77 ] || { echo "--- log"; tail -40 "$dir/log"; }
    exit $status
    ;;
  domain0)
    if [ "${KORVANE_TEST_NETNS:-}" != 1 ]; then
      echo "skipped: domain 0's default ports are the host's; this runs only in the tests' private namespace"
      exit 77
    fi
    "$listen" 0 10 >"$dir/listen" 2>&1 &
    listener=$!
    for _ in $(seq 100); do
      grep -q '^discovery_listen: participant ' "$dir/listen" 2>/dev/null && break
      sleep 0.1
    done
    "$program" pair >"$dir/pair" 2>"$dir/log"
    status=$?
    wait "$listener"
    listen_status=$?
    listener=
    cat "$dir/pair"
    sed 's/^/listen: /' "$dir/listen"
    [ $status = 0 ] || { echo "the pair ended with $status"; echo "--- log"; tail -40 "$dir/log"; exit 1; }
    [ $listen_status = 0 ] || { echo "discovery_listen ended with $listen_status"; exit 1; }
    failed=0
    for side in A B; do
      prefix=$(sed -n "s/^$side: participant $side \([0-9a-f.]*\) index .*/\1/p" "$dir/pair" | head -1)
      if [ -z "$prefix" ]; then
        echo "$side did not say which participant it is"
        failed=1
      elif ! grep -q "^participant discovered $prefix vendor 0x0f01$" "$dir/listen"; then
        echo "discovery_listen did not discover $side ($prefix)"
        failed=1
      fi
    done
    [ $failed = 0 ] && echo "discovery_listen discovered both"
    exit $failed
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
