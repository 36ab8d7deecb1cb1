# Shared by scripts/run and scripts/test. Source it from the repository root.

KORVANE_PACKAGES=(build-essential cmake ninja-build ccache clang-14 libclang-rt-14-dev libgtest-dev
  libgmock-dev libbenchmark-dev libexpat1-dev unixodbc unixodbc-dev libsqliteodbc iproute2)

korvane_jobs() {
  nproc 2>/dev/null || echo 4
}

# Installs the Debian packages that are missing (apt-get update first, sudo when not root).
korvane_install_missing() {
  local missing=()
  for p in "${KORVANE_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "== installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}

# korvane_build DIR COMPILER SANITIZE [extra cmake arguments...]
korvane_build() {
  local dir=$1 cxx=$2 san=$3
  shift 3
  local cc=gcc
  if [ "$cxx" = "clang++-14" ]; then
    cc=clang-14
  fi
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  echo "== configure $dir ($cxx${san:+, sanitize=$san})"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DKORVANE_SANITIZE="$san" \
    "${launcher[@]}" "$@" >/dev/null
  echo "== build $dir"
  cmake --build "$dir" -j "$(korvane_jobs)"
}

# True when this process may make a private network and mount namespace for the tests.
korvane_can_unshare() {
  [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null 2>&1 && unshare -n -m true 2>/dev/null
}

# Runs a command inside a private network and mount namespace: loopback up with multicast and a
# route for 224.0.0.0/4, a fresh tmpfs on /dev/shm. Outside root, runs it as it is: the tests then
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
      export KORVANE_TEST_NETNS=1
      exec "$@"' korvane-ns "$@"
  else
    echo "   (no private namespace here: tests keep to loopback and skip multicast)"
    "$@"
  fi
}
