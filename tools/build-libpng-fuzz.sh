#!/usr/bin/env bash
# Builds static libpng for the fuzz build from the same Debian source package as the
# Windows modules' (tools/libpng-source.sh), with clang and the fuzzer's instrumentation,
# so that the PNG fuzz target explores the decoder we ship rather than stopping at our
# wrapper. zlib stays the system's. Installs into build/deps/fuzz-clang/{include,lib}.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps=${QX_DEPS_DIR:-$root/build/deps}
out=$deps/fuzz-clang
flags=(-O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
       -DPNG_INTEL_SSE_OPT=0 -DPNG_ARM_NEON_OPT=0)
# The stamp names the flags, so that other flags build the library again.
stamp="1 ${flags[*]}"
if [ -f "$out/lib/libpng.a" ] && [ "$(cat "$out/.stamp" 2>/dev/null)" = "$stamp" ]; then
  echo "libpng for fuzzing: already built"
  exit 0
fi

source "$root/tools/libpng-source.sh"
fetch_libpng_source "$deps" "$deps/src/libpng-fuzz"
cd "$libpng_srcdir"
mkdir -p obj
for s in "${libpng_sources[@]}"; do
  clang "${flags[@]}" -I. -c "$s" -o "obj/${s%.c}.o"
done
mkdir -p "$out/lib" "$out/include"
rm -f "$out/lib/libpng.a"
ar rcs "$out/lib/libpng.a" obj/*.o
cp png.h pngconf.h pnglibconf.h "$out/include/"
echo "$stamp" > "$out/.stamp"
echo "libpng for fuzzing: installed into $out"
