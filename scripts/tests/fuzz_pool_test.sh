#!/usr/bin/env bash
# The fuzz phase of scripts/test with stand-in fuzz targets: each records when it runs and with
# what arguments, and runs for a second. Six of them with room for two at once: never more than
# two run together, two do run together, each gets its time and its corpus, every one is run and
# replayed, and the one that fails is reported as failed (and fails the phase) while the others
# pass.
set -uo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib.sh

dir=$(mktemp -d "${TMPDIR:-/tmp}/fuzz_pool_test.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/corpus" "$dir/running"
: >"$dir/fuzzers.txt"
for i in 1 2 3 4 5 6; do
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
  echo "target$i|$dir/corpus|$dir/none.dict" >>"$dir/fuzzers.txt"
done

korvane_run_fuzzers "$dir" 7 2 >"$dir/output" 2>&1
phase=$?
failed=0
fail() { echo "$*"; failed=1; }

[ "$phase" -ne 0 ] || fail "the phase passed though target4 failed"
most=$(sort -n "$dir/at-once" | tail -1)
[ "${most:-0}" -le 2 ] || fail "$most targets ran at once, more than the two allowed"
[ "${most:-0}" -ge 2 ] || fail "the targets ran one after another, not two at once"
for i in 1 2 3 4 5 6; do
  grep -q "^fuzz target$i -max_total_time=7 .* $dir/corpus\$" "$dir/calls" ||
    fail "target$i was not fuzzed for 7 s on its corpus"
  grep -q "^replay target$i -runs=0 $dir/corpus\$" "$dir/calls" || fail "target$i's corpus was not replayed"
  if [ $i = 4 ]; then
    grep -q "^FAIL  fuzz target4: see $dir/target4.log\$" "$dir/fuzz-summary.txt" || fail "target4's failure not reported"
  else
    grep -q "^PASS  fuzz target$i (7s)\$" "$dir/fuzz-summary.txt" || fail "target$i's pass not reported"
  fi
done
[ "$(grep -c '^fuzz ' "$dir/calls")" = 6 ] || fail "not each target fuzzed exactly once"

if [ $failed != 0 ]; then
  echo "--- the phase's output"; cat "$dir/output"
  echo "--- the summary"; cat "$dir/fuzz-summary.txt"
  echo "--- the calls"; cat "$dir/calls"
  exit 1
fi
echo "six targets, at most $most at once; target4's failure reported, the others passed"
