#!/bin/bash
# The public headers compile each on its own, as an application's translation unit that includes
# only that header, with only the public include folders on the include path.
#
#   self_contained_check.sh --cxx COMPILER --root SOURCE_ROOT [--flag FLAG]... --include DIR...
#                           [--application-header HEADER] [--program SOURCE]... [--jobs N]
#                           [--check DIR]...
#
# Every DIR must be a public include folder (a folder named "include" that holds korvane/), never the
# source root or another folder of it, so that no internal header can be found. Every header under
# DIR/korvane/ is compiled alone (-fsyntax-only with the FLAGs). With --application-header, that
# header must include every other header of its own folder. Each --program is compiled the same way.
# With --check, only the headers under those DIRs (each also given with --include) are compiled.
# Every failure is named; the exit status is 1 when there was one.
set -u

cxx=""
root=""
flags=()
dirs=()
programs=()
checked=()
application_header=""
jobs=4
while [ $# -gt 0 ]; do
  case "$1" in
    --cxx) cxx=$2; shift 2 ;;
    --root) root=$2; shift 2 ;;
    --flag) flags+=("$2"); shift 2 ;;
    --include) dirs+=("$2"); shift 2 ;;
    --application-header) application_header=$2; shift 2 ;;
    --program) programs+=("$2"); shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --check) checked+=("$2"); shift 2 ;;
    *) echo "usage: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [ -z "$cxx" ] || [ -z "$root" ] || [ ${#dirs[@]} -eq 0 ]; then
  echo "usage: --cxx, --root and at least one --include are needed" >&2
  exit 2
fi
root=$(realpath "$root")

failed=0
includes=()
for d in "${dirs[@]}"; do
  real=$(realpath "$d" 2>/dev/null)
  if [ -z "$real" ] || [ ! -d "$real/korvane" ] || [ "$(basename "$real")" != include ] || [ "$real" = "$root" ]; then
    echo "FAIL: $d is not a public include folder (a folder named include holding korvane/)"
    failed=1
    continue
  fi
  includes+=("-I$real")
done
if [ $failed -ne 0 ]; then
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The headers, as an application names them (korvane/...).
: >"$work/headers"
if [ ${#checked[@]} -eq 0 ]; then
  checked=("${dirs[@]}")
fi
for d in "${checked[@]}"; do
  real=$(realpath "$d")
  (cd "$real" && find korvane -name '*.h' | sort) >>"$work/headers"
done
count=$(wc -l <"$work/headers")
if [ "$count" -eq 0 ]; then
  echo "FAIL: no public header found under ${dirs[*]}"
  exit 1
fi

# One compile per header, jobs at a time; each leaves its diagnostics in a file of its own.
compile_one() {
  local header=$1
  local log
  log="$work/$(echo "$header" | tr '/' '_').log"
  if printf '#include "%s"\n' "$header" | "$cxx" "${flags[@]}" -fsyntax-only "${includes[@]}" -x c++ - >"$log" 2>&1; then
    rm -f "$log"
  fi
}
export -f compile_one
export work cxx
export KORVANE_FLAGS="${flags[*]}" KORVANE_INCLUDES="${includes[*]}"
# Arrays do not cross into the child shells: rebuild them there from the exported words (neither a
# flag nor a folder of the build holds a blank).
xargs -P "$jobs" -I{} bash -c 'flags=($KORVANE_FLAGS); includes=($KORVANE_INCLUDES); compile_one "$1"' _ {} \
  <"$work/headers"

bad=0
while read -r header; do
  log="$work/$(echo "$header" | tr '/' '_').log"
  if [ -f "$log" ]; then
    echo "FAIL: $header does not compile alone:"
    grep -m 5 -E 'error|fatal' "$log" | sed 's/^/    /'
    bad=$((bad + 1))
  fi
done <"$work/headers"
echo "$((count - bad)) of $count public headers compile alone"
[ $bad -eq 0 ] || failed=1

if [ -n "$application_header" ]; then
  folder=$(dirname "$application_header")
  name=$(basename "$application_header")
  missing=0
  for h in "$folder"/*.h; do
    base=$(basename "$h")
    [ "$base" = "$name" ] && continue
    if ! grep -q "^#include \"korvane/$base\"" "$application_header"; then
      echo "FAIL: korvane/$name does not include korvane/$base"
      missing=1
    fi
  done
  [ $missing -eq 0 ] && echo "korvane/$name includes every other header of its folder"
  [ $missing -eq 0 ] || failed=1
fi

for p in "${programs[@]}"; do
  if "$cxx" "${flags[@]}" -fsyntax-only "${includes[@]}" "$p" >"$work/program.log" 2>&1; then
    echo "$(basename "$p") compiles with only the public include folders"
  else
    echo "FAIL: $p does not compile with only the public include folders:"
    grep -m 5 -E 'error|fatal' "$work/program.log" | sed 's/^/    /'
    failed=1
  fi
done

exit $failed
