#!/usr/bin/env bash
# packages_test.sh BUILD_DIR [LIBRARY_TARGET...]
# Whether the packages scripts/run installs (KORVANE_BUILD_PACKAGES of scripts/lib.sh) are enough
# for the normal build in BUILD_DIR and for scripts/run's main job on a fresh Debian machine.
#
# Every system header the build's dependency log (ninja -t deps) lists, every system library its
# link lines name and the tools it runs (compiler, linker, cmake, ninja, ccache) are mapped to the
# Debian package that owns them (one dpkg -S call for all of them); each such package must be in
# the list or be pulled in by it (apt-cache depends --recurse --installed, hard dependencies only:
# a machine that installs no recommended packages gets those too). The main job's run-time needs
# (the production line: unixODBC's driver manager, which the history layer loads, and ip for the
# private namespace) must be in the list by name: nothing in the build shows them.
#
# The targets built only where CMake finds an independent DDS implementation (KORVANE_PEER_PACKAGES:
# test peers and benchmark baselines) are no part of what the normal build needs: a target other
# than the middleware's own libraries (LIBRARY_TARGET..., the layers and the tests' support
# library) with a header of such a package is left out, objects and link line.
#
# KORVANE_CHECKED_PACKAGES (names separated by spaces) replaces the list, for trying the check.
# Fails naming each package that is missing; skips (77) without ninja, dpkg or apt-cache.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$here/scripts/lib.sh"
if [ $# -lt 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 BUILD_DIR [LIBRARY_TARGET...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
shift
library_targets=" $* "

for tool in ninja dpkg apt-cache realpath; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "Skipped: no $tool here (the check reads a Ninja build on Debian)"
    exit 77
  fi
done
if [ ! -f "$build/build.ninja" ] || [ ! -f "$build/.ninja_deps" ]; then
  echo "Skipped: $build is no built Ninja folder"
  exit 77
fi

# The project's own files: those under the build's source folder (and the build folder).
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" | head -n 1)
[ -n "$source_dir" ] || source_dir=$here

if [ -n "${KORVANE_CHECKED_PACKAGES:-}" ]; then
  read -r -a checked <<<"$KORVANE_CHECKED_PACKAGES"
else
  checked=("${KORVANE_BUILD_PACKAGES[@]}")
fi
# What scripts/run's main job runs or loads beside the build's own programs.
run_time_needs=(unixodbc iproute2)

work=$(mktemp -d "${TMPDIR:-/tmp}/packages_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0

# The installed packages that a list of packages pulls in, the list included: the top-level names
# of apt-cache's recursive listing (every package it reached) and the providers it names for a
# virtual package, without architecture qualifiers.
closure() {
  apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks \
      --no-replaces --no-enhances "$@" 2>/dev/null |
    awk '/^[^ ]/ { print } /^    [^ ]/ { print $1 }' | sed 's/:.*//; s/[<>]//g' | sort -u
}
# Both listings run while the build's own lists are read (a second each).
closure "${checked[@]}" >"$work/closure" &
listing_checked=$!
closure "${KORVANE_PEER_PACKAGES[@]}" >"$work/peer_closure" &
listing_peers=$!

# 1. System headers, per target, from the dependency log: "target<TAB>path". The log's paths are
# relative to the build folder for the project's own files; absolute ones under the source or the
# build folder are the project's too.
ninja -C "$build" -t deps 2>/dev/null | awk -v src="$source_dir/" -v bld="$build/" '
  /^[^ ]/ {
    target = "(other)"
    if (match($0, /CMakeFiles\/[^\/]+\.dir\//)) target = substr($0, RSTART + 11, RLENGTH - 16)
    next
  }
  /^    \// {
    p = $1
    if (index(p, src) == 1 || index(p, bld) == 1) next
    if (!((target, p) in seen)) { seen[target, p] = 1; print target "\t" p }
  }' >"$work/uses"

# 2. System libraries of the link lines (ninja -t commands: each line one command), per target: the
# target whose objects the line links; "-lNAME" is found as the compiler finds it.
cache_get() { sed -n "s/^CMAKE_$1:[A-Z]*=//p" "$build/CMakeCache.txt" | head -n 1; }
cxx=$(cache_get CXX_COMPILER)
[ -n "$cxx" ] || cxx=c++
ninja -C "$build" -t commands 2>/dev/null | grep -v -e ' -c ' | grep -e ' -o ' | awk -v src="$source_dir/" -v bld="$build/" '
  {
    line = $0
    cut = index(line, " && cd ")
    if (cut > 0) line = substr(line, 1, cut - 1)
    n = split(line, w, /[ \t]+/)
    # The target is the program or library the line writes, as CMake names its outputs.
    target = ""
    for (i = 1; i < n; i++) if (w[i] == "-o") target = w[i + 1]
    if (target == "") next
    sub(/.*\//, "", target)
    sub(/^lib/, "", target)
    sub(/\.so(\.[0-9.]+)?$/, "", target)
    for (i = 1; i <= n; i++) {
      if (w[i] ~ /^-l./) print target "\tlib:" substr(w[i], 3)
      else if (w[i] ~ /^\// && w[i] ~ /\.(so|a)(\.[0-9.]+)?$/ && index(w[i], src) != 1 && index(w[i], bld) != 1)
        print target "\t" w[i]
    }
  }' | sort -u >"$work/links.raw"
: >"$work/links"
declare -A found_lib=()
while IFS=$'\t' read -r target lib; do
  if [[ $lib == lib:* ]]; then
    name=${lib#lib:}
    if [ -z "${found_lib[$name]+set}" ]; then
      path=$("$cxx" -print-file-name="lib$name.so")
      [[ $path == /* ]] || path=$("$cxx" -print-file-name="lib$name.a")
      [[ $path == /* ]] || path="unfound:-l$name"
      found_lib[$name]=$path
    fi
    lib=${found_lib[$name]}
  fi
  printf '%s\t%s\n' "$target" "$lib"
done <"$work/links.raw" >>"$work/links"

# 3. The build's tools: compilers, the launcher, cmake, ninja, and gold where the link uses it.
{
  for key in CXX_COMPILER C_COMPILER CXX_COMPILER_LAUNCHER C_COMPILER_LAUNCHER MAKE_PROGRAM COMMAND AR; do
    v=$(cache_get "$key")
    [ -n "$v" ] || continue
    [[ $v == /* ]] || v=$(command -v "$v" 2>/dev/null) || continue
    printf '(build tools)\t%s\n' "$(readlink -f "$v")"
  done
  if grep -q -e '-fuse-ld=gold' "$build/CMakeCache.txt" && command -v ld.gold >/dev/null 2>&1; then
    printf '(build tools)\t%s\n' "$(readlink -f "$(command -v ld.gold)")"
  fi
} >"$work/tools"

cat "$work/uses" "$work/links" "$work/tools" | sort -u >"$work/all.raw"
# Paths as dpkg knows them: ".." taken out (gcc's own search paths hold them), symbolic links kept.
cut -f2 "$work/all.raw" | grep '^/' | sort -u >"$work/paths.raw"
if [ -s "$work/paths.raw" ]; then
  tr '\n' '\0' <"$work/paths.raw" | xargs -0 realpath -m -s -- >"$work/paths.norm"
else
  : >"$work/paths.norm"
fi
paste "$work/paths.raw" "$work/paths.norm" >"$work/normal_of"
awk -F'\t' 'NR == FNR { n[$1] = $2; next } { p = ($2 in n) ? n[$2] : $2; print $1 "\t" p }' \
  "$work/normal_of" "$work/all.raw" | sort -u >"$work/all"

# 4. Owners, one dpkg -S call for every path ("pkg[:arch][, pkg...]: path"); a path it does not know
# is tried once more as its other /usr-merge form and fully resolved (a second call, for those only).
owners_of() {
  tr '\n' '\0' | xargs -0 -r dpkg -S 2>/dev/null |
    awk '/^diversion / { next } {
      i = index($0, ": "); if (i == 0) next
      pk = substr($0, 1, i - 1); p = substr($0, i + 2)
      gsub(/:[a-z0-9]+/, "", pk); gsub(/ /, "", pk)
      print p "\t" pk
    }'
}
cut -f2 "$work/all" | grep '^/' | sort -u >"$work/paths"
owners_of <"$work/paths" >"$work/owners"
cut -f1 "$work/owners" | sort -u >"$work/owned"
comm -23 "$work/paths" "$work/owned" >"$work/unowned"
if [ -s "$work/unowned" ]; then
  while IFS= read -r p; do
    case $p in
      /usr/lib/*|/usr/bin/*|/usr/sbin/*) alt=${p#/usr} ;;
      /lib/*|/bin/*|/sbin/*) alt=/usr$p ;;
      *) alt=$(readlink -f "$p") ;;
    esac
    printf '%s\t%s\n' "$p" "$alt"
    printf '%s\t%s\n' "$p" "$(readlink -f "$p")"
  done <"$work/unowned" | sort -u >"$work/alternatives"
  cut -f2 "$work/alternatives" | sort -u | owners_of >"$work/alt_owners"
  awk -F'\t' 'NR == FNR { o[$1] = $2; next } ($2 in o) { print $1 "\t" o[$2] }' \
    "$work/alt_owners" "$work/alternatives" | sort -u -t$'\t' -k1,1 >>"$work/owners"
fi

# 5. The targets of the independent implementations: not a library of the middleware, and a header
# of a package that only those implementations' packages pull in.
wait "$listing_checked" "$listing_peers"
comm -23 "$work/peer_closure" "$work/closure" >"$work/peer_packages"
awk -F'\t' -v libs="$library_targets" '
  FILENAME == ARGV[1] { peer[$1] = 1; next }
  FILENAME == ARGV[2] { n = split($2, pk, ","); for (i = 1; i <= n; i++) owner[$1] = owner[$1] " " pk[i]; next }
  {
    if (index(libs, " " $1 " ") > 0 || !($2 in owner)) next
    n = split(owner[$2], pk, " ")
    for (i = 1; i <= n; i++) if (pk[i] in peer) { print $1; break }
  }' "$work/peer_packages" "$work/owners" "$work/all" | sort -u >"$work/peer_targets"
if [ -s "$work/peer_targets" ]; then
  echo "left out, built only beside an independent DDS implementation: $(tr '\n' ' ' <"$work/peer_targets")"
fi

# 6. Each needed path whose owners are all outside the closure: the package(s), with one example.
awk -F'\t' '
  FILENAME == ARGV[1] { have[$1] = 1; next }
  FILENAME == ARGV[2] { skip[$1] = 1; next }
  FILENAME == ARGV[3] { owner[$1] = $2; next }
  {
    if ($1 in skip) next
    if ($2 !~ /^\//) { print "?\t" $1 "\t" $2; next }
    if (!($2 in owner)) { print "?\t" $1 "\t" $2; next }
    n = split(owner[$2], pk, ",")
    ok = 0
    for (i = 1; i <= n; i++) if (pk[i] in have) ok = 1
    if (!ok) print owner[$2] "\t" $1 "\t" $2
  }' "$work/closure" "$work/peer_targets" "$work/owners" "$work/all" |
  # The middleware's own libraries first among each package's uses: the example that names one.
  awk -F'\t' -v libs="$library_targets" '{ print (index(libs, " " $2 " ") > 0 ? 0 : 1) "\t" $0 }' |
  sort -t$'\t' -k2,2 -k1,1n -k3,3 | cut -f2- >"$work/missing"

checked_count=$(cut -f2 "$work/all" | sort -u | wc -l)
package_count=$(cut -f2 "$work/owners" | tr ',' '\n' | sort -u | wc -l)
echo "checked $checked_count system files of $(cut -f1 "$work/all" | sort -u | wc -l) targets, from $package_count packages"
if [ -s "$work/missing" ]; then
  status=1
  while IFS=$'\t' read -r pk target path; do
    if [ "$pk" = "?" ]; then
      echo "FAIL: $path (used by $target) comes from no Debian package"
    fi
  done < <(awk -F'\t' '$1 == "?"' "$work/missing" | sort -u -k3,3)
  awk -F'\t' '$1 != "?" && !seen[$1]++ { print }' "$work/missing" | while IFS=$'\t' read -r pk target path; do
    uses=$(awk -F'\t' -v pk="$pk" '$1 == pk' "$work/missing" | wc -l)
    echo "FAIL: package $pk is needed by the normal build and is not installed by scripts/run's list" \
         "or pulled in by it: $path (target $target; $uses such uses)"
  done
fi
for p in "${run_time_needs[@]}"; do
  if ! printf '%s\n' "${checked[@]}" | grep -qx -- "$p"; then
    echo "FAIL: package $p is needed by scripts/run's main job and is not in scripts/run's list"
    status=1
  fi
done
if [ $status -eq 0 ]; then
  echo "every package the normal build and the main job need is installed by scripts/run's list (${#checked[@]} names)"
fi
exit $status
