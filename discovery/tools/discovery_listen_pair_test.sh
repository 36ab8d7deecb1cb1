#!/usr/bin/env bash
# Two discovery_listen programs on one domain, on its default ports: each must print the other as a
# discovered participant of vendor 0x0f01. The default ports are shared by the whole host, so this
# runs only inside the tests' private network namespace (elsewhere it is skipped, and says why).
# Usage: discovery_listen_pair_test.sh <discovery_listen> [domain id] [seconds]
set -uo pipefail
program=$1
domain=${2:-0}
seconds=${3:-6}
if [ "${KORVANE_TEST_NETNS:-}" != 1 ]; then
  echo "skipped: the domain's default ports are the host's; this runs only in the tests' private namespace"
  exit 77
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/discovery_listen_pair.XXXXXX")
trap 'rm -rf "$dir"' EXIT
"$program" "$domain" "$seconds" >"$dir/first" 2>&1 &
first=$!
# The second once the first has its ports (each takes the first free participant index).
for _ in $(seq 100); do
  grep -q '^discovery_listen: participant ' "$dir/first" 2>/dev/null && break
  sleep 0.1
done
"$program" "$domain" "$seconds" >"$dir/second" 2>&1 &
second=$!
wait $first; first_status=$?
wait $second; second_status=$?
for name in first second; do
  echo "--- $name"
  cat "$dir/$name"
done
prefix() { sed -n 's/^discovery_listen: participant \([0-9a-f.]*\) .*/\1/p' "$1" | head -1; }
first_prefix=$(prefix "$dir/first")
second_prefix=$(prefix "$dir/second")
failed=0
[ "$first_status" = 0 ] || { echo "the first program ended with $first_status"; failed=1; }
[ "$second_status" = 0 ] || { echo "the second program ended with $second_status"; failed=1; }
if [ -z "$first_prefix" ] || [ -z "$second_prefix" ]; then
  echo "a program did not say which participant it is"
  exit 1
fi
grep -q "^participant discovered $second_prefix vendor 0x0f01$" "$dir/first" ||
  { echo "the first did not discover the second ($second_prefix)"; failed=1; }
grep -q "^participant discovered $first_prefix vendor 0x0f01$" "$dir/second" ||
  { echo "the second did not discover the first ($first_prefix)"; failed=1; }
[ $failed = 0 ] && echo "each discovered the other"
exit $failed
