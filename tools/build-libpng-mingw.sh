#!/usr/bin/env bash
# Builds static libpng for both mingw-w64 targets from Debian's own libpng1.6 source
# package, against Debian's zlib for mingw. The source is fetched through a private apt
# configuration (the system's own sources turned into deb-src entries), so the system's
# apt set-up stays untouched. Installs into build/deps/<triple>/{include,lib}.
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

apt_dir=$deps/apt
source "$root/tools/private-apt.sh"
private_apt "$apt_dir"
mkdir -p "$deps/src"

# deb-src entries from the system's own deb entries (deb822 and one-line formats).
out=$apt_dir/parts/sources.sources
: > "$out"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed -e 's/^Types:.*deb\b.*/Types: deb-src/' "$f" >> "$out"
  echo >> "$out"
done
src_list=$apt_dir/parts/sources.list
: > "$src_list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  grep -E '^deb ' "$f" | sed -e 's/^deb /deb-src /' >> "$src_list" || true
done

apt-get "${apt_opts[@]}" update >/dev/null

cd "$deps/src"
rm -rf libpng-src && mkdir libpng-src && cd libpng-src
# Newest version first; an update's source may be missing from the archive, so fall back.
versions=$(apt-cache "${apt_opts[@]}" showsrc libpng1.6 2>/dev/null | awk '/^Version:/ {print $2}' | sort -Vr | uniq)
fetched=""
for v in $versions; do
  if apt-get "${apt_opts[@]}" source --download-only "libpng1.6=$v" >/dev/null 2>&1; then
    fetched=$v
    break
  fi
done
orig=$(ls libpng1.6_*.orig.tar.* 2>/dev/null | head -n 1 || true)
if [ -z "$orig" ]; then
  echo "build-libpng-mingw: could not fetch the libpng1.6 source package" >&2
  exit 1
fi
echo "libpng for mingw: building from $orig (${fetched:-unknown version})"
tar -xf "$orig"
srcdir=$(find . -maxdepth 1 -type d -name 'libpng-*' | head -n 1)
cd "$srcdir"
cp scripts/pnglibconf.h.prebuilt pnglibconf.h

sources=(png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c
         pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c)
for t in "${triples[@]}"; do
  cc=$t-gcc-posix
  flags=(-O2 -DPNG_INTEL_SSE_OPT=0 -DPNG_ARM_NEON_OPT=0 -I. -I/usr/$t/include)
  [ "$t" = i686-w64-mingw32 ] && flags+=(-msse2 -mfpmath=sse)
  obj=build-$t
  rm -rf "$obj" && mkdir "$obj"
  for s in "${sources[@]}"; do
    "$cc" "${flags[@]}" -c "$s" -o "$obj/${s%.c}.o"
  done
  mkdir -p "$deps/$t/lib" "$deps/$t/include"
  rm -f "$deps/$t/lib/libpng.a"
  "$t-ar" rcs "$deps/$t/lib/libpng.a" "$obj"/*.o
  cp png.h pngconf.h pnglibconf.h "$deps/$t/include/"
  echo "$stamp_version" > "$deps/$t/.stamp"
done
echo "libpng for mingw: installed into $deps"
