#!/bin/bash
# Times two builds of the plug-in's chain in one process, block for block in turn: the
# base commit's (A) against the working tree's (B), uncommitted changes included. Each is
# built as a shared object with every symbol hidden but a small C interface
# (tools/ab/ab_chain.cpp), and tools/ab/ab_driver.cpp loads both and prints, per case,
# their cycles a frame and B's time over A's as medians with their rounds' range, and
# whether the two outputs were the same on every block (it fails when not, and when a
# case's output is silent throughout, which would make the comparison empty).
#
#   tools/ab-chain.sh [BASE-COMMIT [ROUNDS [CASE-SUBSTRING]]]
#
# AB_CALLER_FLUSHES=1 calls the blocks with the denormal modes already on, as many hosts do.
#
# BASE-COMMIT defaults to where HEAD left main. Builds go to build/ab/ (the base's source
# is exported there from git, never checked out); -j4.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=${1:-$(git -C "$root" merge-base HEAD main)}
rounds=${2:-15}
filter=${3:-}
sha=$(git -C "$root" rev-parse --short=12 "$base^{commit}")
out=$root/build/ab
mkdir -p "$out"

# build_chain TREE BUILD-DIR: the tree's chain as BUILD-DIR/libqx_ab_chain.so.
build_chain() {
  local tree=$1 dir=$2
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root/tools/ab" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DQX_AB_TREE="$tree" -DQX_AB_TOOLS="$root" -DQX_DEPS_DIR="$root/build/deps" \
      ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} > "$dir.configure.log" 2>&1 ||
      { tail -n 30 "$dir.configure.log"; exit 1; }
  fi
  cmake --build "$dir" --target qx_ab_chain -j4 > "$dir.build.log" 2>&1 || { tail -n 30 "$dir.build.log"; exit 1; }
}

src=$out/src-$sha
if [ ! -d "$src" ]; then
  mkdir -p "$src.tmp"
  git -C "$root" archive "$sha" | tar -x -C "$src.tmp"
  mv "$src.tmp" "$src"
fi
echo "A: $sha; B: the working tree of $root"
build_chain "$src" "$out/base-$sha"
build_chain "$root" "$out/current"

driver=$out/ab_driver
if [ ! -x "$driver" ] || [ "$root/tools/ab/ab_driver.cpp" -nt "$driver" ] || [ "$root/tests/bench/CycleReference.h" -nt "$driver" ] ||
  [ "$root/core/DenormalScope.h" -nt "$driver" ]; then
  g++ -std=c++20 -O2 -Wall -Wextra -Werror -I "$root" -I "$root/tests" -o "$driver" "$root/tools/ab/ab_driver.cpp" -lbenchmark -ldl -lpthread
fi
exec "$driver" "$out/base-$sha/libqx_ab_chain.so" "$out/current/libqx_ab_chain.so" "$rounds" "$filter"
