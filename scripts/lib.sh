# Shared by scripts/run and scripts/test. Source it from the repository root.

# What the normal build and scripts/run's main job need (scripts/run; scripts.packages checks it
# against the build), and what all builds and tests need (scripts/test). The main job, the
# production line, needs at run time the ODBC driver manager (unixodbc, whose interface headers
# are unixodbc-dev) and ip for the private namespace (iproute2). For the tests: the SQLite ODBC
# driver and the sqlite3 shell serve the durable-history tests and milestone M5, tshark (with
# dumpcap) reads the captured traffic of the protocol tests, nftables drops a share of datagrams
# in the loss tests, and the independent DDS implementations
# (cyclonedds-tools brings ddsperf; cyclonedds-dev and libfastrtps-dev build the peer programs of
# the interoperability tests) are wire peers and benchmark baselines.
KORVANE_BUILD_PACKAGES=(build-essential cmake ninja-build ccache libgtest-dev libgmock-dev libbenchmark-dev
  libexpat1-dev unixodbc unixodbc-dev iproute2)
KORVANE_PACKAGES=("${KORVANE_BUILD_PACKAGES[@]}" libsqliteodbc sqlite3 clang-14 libclang-rt-14-dev postgresql
  odbc-postgresql tshark nftables cyclonedds-tools cyclonedds-dev libfastrtps-dev)
# The independent DDS implementations' development packages: the test peers and benchmark
# baselines that use them are built only where CMake finds them; the normal build never needs them.
KORVANE_PEER_PACKAGES=(libfastrtps-dev cyclonedds-dev)

# How many compile jobs a build runs: KORVANE_JOBS when set, else one per processor.
korvane_jobs() {
  if [ -n "${KORVANE_JOBS:-}" ]; then
    echo "$KORVANE_JOBS"
  else
    nproc 2>/dev/null || echo 4
  fi
}

# Installs the Debian packages that are missing of those named, or of KORVANE_PACKAGES without
# names (apt-get update first, sudo when not root). Without root and without sudo it says what to
# install and fails.
korvane_install_missing() {
  local wanted=("$@")
  if [ ${#wanted[@]} -eq 0 ]; then
    wanted=("${KORVANE_PACKAGES[@]}")
  fi
  local missing=()
  for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "== missing Debian packages: ${missing[*]}" >&2
      echo "   This is not root and there is no sudo here: install them as root, with" >&2
      echo "     apt-get update && apt-get install -y ${missing[*]}" >&2
      echo "   then run this script again." >&2
      return 1
    fi
    sudo="sudo"
  fi
  echo "== installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}

# korvane_build DIR COMPILER SANITIZE [extra cmake arguments...]
# Configures and builds every target, or only those KORVANE_BUILD_TARGETS names (separated by
# spaces) when it is set.
korvane_build() {
  local dir=$1 cxx=$2 san=$3
  shift 3
  local cc=gcc
  if [ "$cxx" = "clang++-14" ]; then
    cc=clang-14
  fi
  local launcher=() build_env=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # The test programs' precompiled headers: without these the compiler cache leaves every test
    # that uses one uncached.
    build_env=("CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros,include_file_mtime,include_file_ctime")
  fi
  # Line tables only (-g1): stack traces and sanitizer reports keep their file and line, and the
  # four builds' four hundred test programs stay a tenth of their size with full debug
  # information (a test program is ninety per cent debug information at -g). A build configured
  # by hand keeps CMake's RelWithDebInfo flags.
  local flags="-O2 -g1 -DNDEBUG"
  # The address build at -O1, as AddressSanitizer's own documentation advises: it finds the same,
  # and its test programs compile in about half the time they take at -O2 (the build's largest
  # cost). The thread build keeps -O2 (it gains a fifth, and its runs of the concurrency tests are
  # slow enough), as does the fuzzing build, whose runs are worth more executions per second.
  if [ "$san" = address ]; then
    flags="-O1 -g1 -DNDEBUG"
  fi
  # gold, binutils' second linker (build-essential brings it), where it is there: g++ and clang both
  # take it, and it links the builds' five hundred programs in about two thirds of the time.
  local linker=()
  if command -v ld.gold >/dev/null 2>&1; then
    linker=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=gold -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=gold
      -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=gold)
  fi
  echo "== configure $dir ($cxx${san:+, sanitize=$san})"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DKORVANE_SANITIZE="$san" \
    "${launcher[@]}" "${linker[@]}" "$@" >/dev/null
  local targets=()
  if [ -n "${KORVANE_BUILD_TARGETS:-}" ]; then
    read -r -a targets <<<"$KORVANE_BUILD_TARGETS"
    echo "== build $dir: ${targets[*]}"
    env "${build_env[@]}" cmake --build "$dir" -j "$(korvane_jobs)" --target "${targets[@]}"
  else
    echo "== build $dir"
    env "${build_env[@]}" cmake --build "$dir" -j "$(korvane_jobs)"
  fi
}

# True when this process may make a private network and mount namespace for the tests.
korvane_can_unshare() {
  [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null 2>&1 && unshare -n -m true 2>/dev/null
}

# Runs a command inside a private network and mount namespace: loopback up with multicast and a
# route for 224.0.0.0/4, a fresh tmpfs on /dev/shm, ephemeral ports from 40000 up. Outside root, runs it as it is: the tests then
# keep to 127.0.0.1 and skip what needs multicast.
korvane_in_test_namespace() {
  if korvane_can_unshare; then
    unshare -n -m bash -c '
      set -e
      ip link set lo up
      ip link set lo multicast on
      ip route add 224.0.0.0/4 dev lo 2>/dev/null || true
      ip -6 route add ff00::/8 dev lo table local 2>/dev/null || true
      mount -t tmpfs -o mode=1777 tmpfs /dev/shm
      # Ephemeral ports above the port blocks of the tests (all below 40000): a socket bound to port 0
      # by one test never takes a port another test process has claimed.
      echo "40000 60999" > /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
      export KORVANE_TEST_NETNS=1
      exec "$@"' korvane-ns "$@"
  else
    echo "   (no private namespace here: tests keep to loopback and skip multicast)"
    "$@"
  fi
}

# How many fuzz targets run at once: KORVANE_FUZZ_JOBS when set, else one per processor (at least
# one). Nothing else runs beside them, and CI's time is bounded: where two processors share a
# core each run makes fewer executions in its time, but the whole step takes half as long.
korvane_fuzz_jobs() {
  local n=${KORVANE_FUZZ_JOBS:-$(korvane_jobs)}
  [ "$n" -ge 1 ] 2>/dev/null || n=1
  echo "$n"
}

# korvane_run_fuzzers DIR SECONDS AT_ONCE
# Runs each fuzz target that DIR/fuzzers.txt lists ("program|corpus|dictionary|factor") in the
# tests' private namespace for SECONDS times its factor (1 when the line gives none), AT_ONCE of
# them side by side (the next one starts when one ends; those with the larger factor first, so
# that the long runs do not come last), each on a scratch copy of its corpus, its findings in
# DIR/findings; then replays each committed corpus once. Each outcome is a line of
# DIR/fuzz-summary.txt ("PASS  fuzz <program> (<seconds>s)", "FAIL  replay <program>: see <log>",
# ...). Fails when any run or replay failed.
korvane_run_fuzzers() {
  local dir=$1 secs=$2 at_once=$3
  local summary=$dir/fuzz-summary.txt
  local failed=0 running=0 prog corpus dict factor
  local -A names=() times=()
  local works=()
  : >"$summary"
  mkdir -p "$dir"/findings
  # Waits for one run to end and records its outcome (its own names: it sees the caller's). It
  # looks for an ended run by its process id and then takes that run's status with `wait <pid>`:
  # `wait -n` misses a run that ended while the shell waited for something else (a command
  # substitution of the pool's own), whose status bash has then already put aside.
  reap_one() {
    local finished="" rc=0 ended pid
    if [ ${#names[@]} -eq 0 ]; then
      running=0
      return 0
    fi
    while [ -z "$finished" ]; do
      for pid in "${!names[@]}"; do
        if ! kill -0 "$pid" 2>/dev/null; then
          finished=$pid
          break
        fi
      done
      # The sleep also lets the shell collect the runs that ended meanwhile.
      [ -n "$finished" ] || sleep 0.2
    done
    wait "$finished"
    rc=$?
    ended=${names[$finished]}
    unset "names[$finished]"
    local took=${times[$finished]}
    unset "times[$finished]"
    running=$((running - 1))
    if [ "$rc" -eq 0 ]; then
      echo "PASS  fuzz $ended (${took}s)" >>"$summary"
    else
      echo "FAIL  fuzz $ended: see $dir/$ended.log" >>"$summary"
      tail -n 40 "$dir/$ended.log"
      failed=1
    fi
  }
  # The list with each line's factor in front, the larger factors first, made before the first
  # run starts.
  local ordered=() line list
  list=$(awk -F'|' '$1 != "" { f = ($4 ~ /^[1-9][0-9]*$/) ? $4 : 1; print f "|" $1 "|" $2 "|" $3 }' \
           "$dir/fuzzers.txt" | sort -t'|' -k1,1nr -s)
  [ -z "$list" ] || mapfile -t ordered <<<"$list"
  echo "== fuzz each target for ${secs}s times its factor, $at_once at once"
  for line in "${ordered[@]}"; do
    IFS='|' read -r factor prog corpus dict <<<"$line"
    [ -n "$prog" ] || continue
    while [ "$running" -ge "$at_once" ]; do reap_one; done
    local work
    work=$(mktemp -d)
    works+=("$work")
    local args=(-max_total_time="$((secs * factor))" -print_final_stats=1 -artifact_prefix="$dir/findings/$prog-")
    [ -f "$dict" ] && args+=(-dict="$dict")
    echo "== fuzz $prog for $((secs * factor))s"
    korvane_in_test_namespace "$dir/$prog" "${args[@]}" "$work" "$corpus" </dev/null >"$dir/$prog.log" 2>&1 &
    names[$!]=$prog
    times[$!]=$((secs * factor))
    running=$((running + 1))
  done
  while [ "$running" -gt 0 ]; do reap_one; done
  unset -f reap_one
  # The inputs each run found beyond the corpus go with its work directory.
  [ ${#works[@]} -eq 0 ] || rm -rf "${works[@]}"
  # The committed corpus once more, under the fuzzing build's instrumentation.
  while IFS='|' read -r prog corpus dict factor; do
    [ -n "$prog" ] || continue
    if "$dir/$prog" -runs=0 "$corpus" </dev/null >"$dir/$prog.replay.log" 2>&1; then
      echo "PASS  replay $prog" >>"$summary"
    else
      echo "FAIL  replay $prog: see $dir/$prog.replay.log" >>"$summary"
      tail -n 40 "$dir/$prog.replay.log"
      failed=1
    fi
  done <"$dir/fuzzers.txt"
  return $failed
}
