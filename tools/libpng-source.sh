# Sourced by the scripts that build libpng. fetch_libpng_source DEPS WORK fetches Debian's
# own libpng1.6 source package into DEPS/src/libpng-src (once: a later call reuses it),
# through a private apt configuration (the system's own sources turned into deb-src
# entries, so the system's apt set-up stays untouched); then unpacks its upstream tarball
# afresh into WORK and sets libpng_srcdir to the unpacked tree, with the prebuilt
# pnglibconf.h in place, and libpng_sources to the library's C files.
fetch_libpng_source() {
  local deps=$1 work=$2 root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  local fetch_dir=$deps/src/libpng-src
  local orig
  orig=$(ls "$fetch_dir"/libpng1.6_*.orig.tar.* 2>/dev/null | head -n 1 || true)
  if [ -z "$orig" ]; then
    local apt_dir=$deps/apt
    source "$root/tools/private-apt.sh"
    private_apt "$apt_dir"
    # deb-src entries from the system's own deb entries (deb822 and one-line formats).
    local out=$apt_dir/parts/sources.sources f
    : > "$out"
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      sed -e 's/^Types:.*deb\b.*/Types: deb-src/' "$f" >> "$out"
      echo >> "$out"
    done
    local src_list=$apt_dir/parts/sources.list
    : > "$src_list"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      grep -E '^deb ' "$f" | sed -e 's/^deb /deb-src /' >> "$src_list" || true
    done
    apt-get "${apt_opts[@]}" update >/dev/null
    rm -rf "$fetch_dir" && mkdir -p "$fetch_dir"
    # Newest version first; an update's source may be missing from the archive, so fall back.
    local versions v
    versions=$(apt-cache "${apt_opts[@]}" showsrc libpng1.6 2>/dev/null | awk '/^Version:/ {print $2}' | sort -Vr | uniq)
    for v in $versions; do
      if (cd "$fetch_dir" && apt-get "${apt_opts[@]}" source --download-only "libpng1.6=$v" >/dev/null 2>&1); then
        echo "libpng: fetched the source package $v"
        break
      fi
    done
    orig=$(ls "$fetch_dir"/libpng1.6_*.orig.tar.* 2>/dev/null | head -n 1 || true)
    if [ -z "$orig" ]; then
      echo "libpng: could not fetch the libpng1.6 source package" >&2
      return 1
    fi
  fi
  echo "libpng: building from $(basename "$orig")"
  rm -rf "$work" && mkdir -p "$work"
  tar -xf "$orig" -C "$work"
  libpng_srcdir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libpng-*' | head -n 1)
  cp "$libpng_srcdir/scripts/pnglibconf.h.prebuilt" "$libpng_srcdir/pnglibconf.h"
  libpng_sources=(png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c
                  pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c)
}
