#!/bin/bash
# Installs the build into a temporary prefix, then configures and builds, outside the source tree,
# the program of apps/tests/install/ against the installed CMake package alone, and runs it.
#   install_test.sh <build dir> <cmake> <C++ compiler> <generator> [compile and link flags]
set -euo pipefail
build=$1 cmake=$2 cxx=$3 generator=$4 flags=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/korvane-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
for f in lib/libkorvane_api.a lib/libkorvane_object_api.a lib/cmake/Korvane/KorvaneConfig.cmake \
         include/korvane/dds.h src/Config/base_profile_multicast.xml src/Config/base_profile_no_multicast.xml \
         src/Config/recipe_profiles_multicast.xml src/Config/recipe_profiles_no_multicast.xml bin/keldrane bin/ordovant; do
  if [[ ! -e $prefix/$f && ! -e $prefix/${f%.a}.so ]]; then
    echo "not installed: $f"
    exit 1
  fi
done
for header in "$here"/../../api/include/korvane/*.h "$here"/../../object_api/include/korvane/*.h; do
  if [[ ! -e $prefix/include/korvane/$(basename "$header") ]]; then
    echo "header not installed: $(basename "$header")"
    exit 1
  fi
done

# The program's project is copied out of the tree, so nothing of the source folders can reach it.
cp -r "$here/install" "$work/src"
"$cmake" -S "$work/src" -B "$work/build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
         -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$work/configure.log" 2>&1 \
  || { cat "$work/configure.log"; exit 1; }
"$cmake" --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
# Its include path and link line hold nothing but the prefix.
if grep -R -l -e "$(cd "$here/../.." && pwd)" -e "$(cd "$build" && pwd)" "$work/build/build.ninja" \
     "$work/build/Makefile" "$work/build/CMakeFiles/installed_exchange.dir" 2>/dev/null; then
  echo "the program's build names the source or build tree"
  exit 1
fi

cd "$work"
"$work/build/installed_exchange" "$prefix" | tee "$work/run.log"
grep -qx "done" "$work/run.log"
