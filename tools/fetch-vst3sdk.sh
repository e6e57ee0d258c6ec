#!/usr/bin/env bash
# Fetches the VST 3 SDK from Debian's source package vst3sdk (trixie, pinned version)
# through a private apt configuration, so the system's apt set-up stays untouched, and
# unpacks its orig tarballs into build/deps/vst3sdk (base, pluginterfaces, public.sdk,
# cmake). apt checks the tarballs' sums against the signed Sources index.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps=${QX_DEPS_DIR:-$root/build/deps}
version=3.7.10.14+~4.13.3-4
upstream=${version%-*}
sdk=$deps/vst3sdk
stamp=$version

if [ -f "$sdk/.stamp" ] && [ "$(cat "$sdk/.stamp")" = "$stamp" ]; then
  echo "vst3sdk: $version already unpacked"
  exit 0
fi

apt_dir=$deps/apt-vst3sdk
source "$root/tools/private-apt.sh"
private_apt "$apt_dir"
mkdir -p "$apt_dir/download"
cat > "$apt_dir/parts/trixie-src.sources" <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC

apt-get "${apt_opts[@]}" update >/dev/null

cd "$apt_dir/download"
# The .dsc and the Debian tarball may be missing from the archive: the orig tarballs are
# what counts, so a failed fetch is judged by what arrived.
apt-get "${apt_opts[@]}" source --download-only "vst3sdk=$version" > fetch.log 2>&1 || true
components=(base pluginterfaces public-sdk cmake)
for c in "" "${components[@]/#/-}"; do
  f=vst3sdk_${upstream}.orig${c}.tar.gz
  if [ ! -s "$f" ]; then
    echo "fetch-vst3sdk: $f was not fetched" >&2
    tail -n 20 fetch.log >&2
    exit 1
  fi
done

rm -rf "$sdk.new" && mkdir -p "$sdk.new"
tar -xzf "vst3sdk_${upstream}.orig.tar.gz" -C "$sdk.new" --strip-components=1
for c in "${components[@]}"; do
  dir=$c; [ "$c" = public-sdk ] && dir=public.sdk
  rm -rf "$sdk.new/$dir" && mkdir -p "$sdk.new/$dir"
  tar -xzf "vst3sdk_${upstream}.orig-$c.tar.gz" -C "$sdk.new/$dir" --strip-components=1
done
echo "$stamp" > "$sdk.new/.stamp"
# The editor library's tarball comes with the package; nothing here uses it.
rm -f vst3sdk_*.orig-vstgui4.tar.gz
rm -rf "$sdk" && mv "$sdk.new" "$sdk"
echo "vst3sdk: $version unpacked into $sdk"
