#!/usr/bin/env bash
# Builds static libpng for both mingw-w64 targets from Debian's own libpng1.6 source
# package (tools/libpng-source.sh fetches it), against Debian's zlib for mingw. Installs
# into build/deps/<triple>/{include,lib}.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps=${QX_DEPS_DIR:-$root/build/deps}
stamp_version=1
triples=(x86_64-w64-mingw32 i686-w64-mingw32)

done_all=1
for t in "${triples[@]}"; do
  [ -f "$deps/$t/lib/libpng.a" ] && [ "$(cat "$deps/$t/.stamp" 2>/dev/null)" = "$stamp_version" ] || done_all=0
done
if [ $done_all = 1 ]; then
  echo "libpng for mingw: already built"
  exit 0
fi

source "$root/tools/libpng-source.sh"
fetch_libpng_source "$deps" "$deps/src/libpng-mingw"
cd "$libpng_srcdir"

for t in "${triples[@]}"; do
  cc=$t-gcc-posix
  flags=(-O2 -DPNG_INTEL_SSE_OPT=0 -DPNG_ARM_NEON_OPT=0 -I. -I/usr/$t/include)
  [ "$t" = i686-w64-mingw32 ] && flags+=(-msse2 -mfpmath=sse)
  obj=build-$t
  rm -rf "$obj" && mkdir "$obj"
  for s in "${libpng_sources[@]}"; do
    "$cc" "${flags[@]}" -c "$s" -o "$obj/${s%.c}.o"
  done
  mkdir -p "$deps/$t/lib" "$deps/$t/include"
  rm -f "$deps/$t/lib/libpng.a"
  "$t-ar" rcs "$deps/$t/lib/libpng.a" "$obj"/*.o
  cp png.h pngconf.h pnglibconf.h "$deps/$t/include/"
  echo "$stamp_version" > "$deps/$t/.stamp"
done
echo "libpng for mingw: installed into $deps"
