#!/usr/bin/env bash
# Writes tests/data/plugin/factory_excerpts.txt, the stored excerpts of every factory
# program that test_quarnix_reference compares with. With a revision, the excerpts come
# from that revision's sound (built in a temporary worktree, with this tree's generator);
# without one, from this tree as it is. Regenerate only for a change meant to change the
# sound, and say in its commit which revision the data came from.
#   tools/factory-excerpts.sh [REVISION]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/tests/data/plugin/factory_excerpts.txt
generator=(tests/plugin/FactoryExcerpts.h tests/plugin/make_factory_excerpts.cpp)

src=$root
if [ $# -ge 1 ]; then
  mkdir -p "$root/build"
  tmp=$(mktemp -d "$root/build/excerpts.XXXXXX")
  cleanup() { git -C "$root" worktree remove --force "$tmp/src" >/dev/null 2>&1 || true; rm -rf "$tmp"; }
  trap cleanup EXIT
  git -C "$root" worktree add --detach "$tmp/src" "$1" >/dev/null
  src=$tmp/src
  for f in "${generator[@]}"; do cp "$root/$f" "$src/$f"; done
  if ! grep -q make_factory_excerpts "$src/tests/plugin/CMakeLists.txt"; then
    printf '%s\n' 'add_executable(make_factory_excerpts make_factory_excerpts.cpp)' \
      'target_link_libraries(make_factory_excerpts PRIVATE qx_quarnix_test)' >> "$src/tests/plugin/CMakeLists.txt"
  fi
  # The downloaded dependencies (SDK, libraries) of this tree serve the other one too.
  [ -d "$root/build/deps" ] && mkdir -p "$src/build" && ln -s "$root/build/deps" "$src/build/deps"
fi

cd "$src"
cmake --preset native >/dev/null
cmake --build build/native --target make_factory_excerpts -j "${JOBS:-4}" >/dev/null
mkdir -p "$(dirname "$out")"
build/native/tests/plugin/make_factory_excerpts "$out.tmp"
mv "$out.tmp" "$out"
if [ "$src" = "$root" ]; then
  echo "wrote $out from this tree ($(git -C "$root" rev-parse --short HEAD) and its uncommitted changes)"
else
  echo "wrote $out from $(git -C "$src" rev-parse --short HEAD)"
fi
