#!/usr/bin/env bash
# The fuzz phase of scripts/test with stand-in fuzz targets: each records when it runs and with
# what arguments, and runs for a second. Seven of them with room for two at once: never more than
# two run together, two do run together, each gets its time and its corpus, every one is run and
# replayed, and the one that fails is reported as failed (and fails the phase) while the others
# pass. The last one listed has a time factor of three: it gets three times the time, and starts
# first.
set -uo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib.sh

dir=$(mktemp -d "${TMPDIR:-/tmp}/fuzz_pool_test.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/corpus" "$dir/running"
: >"$dir/fuzzers.txt"
for i in 1 2 3 4 5 6 7; do
  cat >"$dir/target$i" <<TARGET
#!/usr/bin/env bash
# A fuzzing run is told its time; a replay its runs.
case " \$* " in
  *" -runs=0 "*) echo "replay target$i \$*" >>"$dir/calls"; exit 0 ;;
esac
echo "fuzz target$i \$*" >>"$dir/calls"
touch "$dir/running/target$i"
ls "$dir/running" | wc -l >>"$dir/at-once"
sleep 1
rm -f "$dir/running/target$i"
[ $i != 4 ]
TARGET
  chmod +x "$dir/target$i"
  if [ $i = 7 ]; then
    echo "target$i|$dir/corpus|$dir/none.dict|3" >>"$dir/fuzzers.txt"
  else
    echo "target$i|$dir/corpus|$dir/none.dict" >>"$dir/fuzzers.txt"
  fi
done

korvane_run_fuzzers "$dir" 7 2 >"$dir/output" 2>&1
phase=$?
failed=0
fail() { echo "$*"; failed=1; }

[ "$phase" -ne 0 ] || fail "the phase passed though target4 failed"
most=$(sort -n "$dir/at-once" | tail -1)
[ "${most:-0}" -le 2 ] || fail "$most targets ran at once, more than the two allowed"
[ "${most:-0}" -ge 2 ] || fail "the targets ran one after another, not two at once"
for i in 1 2 3 4 5 6 7; do
  secs=7
  [ $i = 7 ] && secs=21
  grep -q "^fuzz target$i -max_total_time=$secs .* $dir/corpus\$" "$dir/calls" ||
    fail "target$i was not fuzzed for $secs s on its corpus"
  grep -q "^replay target$i -runs=0 $dir/corpus\$" "$dir/calls" || fail "target$i's corpus was not replayed"
  if [ $i = 4 ]; then
    grep -q "^FAIL  fuzz target4: see $dir/target4.log\$" "$dir/fuzz-summary.txt" || fail "target4's failure not reported"
  else
    grep -q "^PASS  fuzz target$i (${secs}s)\$" "$dir/fuzz-summary.txt" || fail "target$i's pass not reported"
  fi
done
[ "$(grep -c '^fuzz ' "$dir/calls")" = 7 ] || fail "not each target fuzzed exactly once"
# The order the pool started them in (the runs' own records race with each other).
first=$(grep -m1 '^== fuzz target' "$dir/output" | cut -d' ' -f3)
[ "$first" = target7 ] || fail "$first started first, not target7 with the longest time"

if [ $failed != 0 ]; then
  echo "--- the phase's output"; cat "$dir/output"
  echo "--- the summary"; cat "$dir/fuzz-summary.txt"
  echo "--- the calls"; cat "$dir/calls"
  exit 1
fi
echo "seven targets, at most $most at once, the longest first; target4's failure reported, the others passed"
