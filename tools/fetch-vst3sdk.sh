#!/usr/bin/env bash
# Fetches the VST 3 SDK from Debian's source package vst3sdk (trixie, pinned upstream
# version, whichever Debian revision of it trixie carries) through a private apt
# configuration, so the system's apt set-up stays untouched, and
# unpacks its orig tarballs into build/deps/vst3sdk (base, pluginterfaces, public.sdk,
# cmake). apt checks the tarballs' sums against the signed Sources index.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps=${QX_DEPS_DIR:-$root/build/deps}
# The SDK's own version: the tarballs do not change with a Debian revision.
upstream=3.7.10.14+~4.13.3
sdk=$deps/vst3sdk

if [ -f "$sdk/.stamp" ] && [ "$(cat "$sdk/.stamp")" = "$upstream" ]; then
  echo "vst3sdk: $upstream already unpacked"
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
# The revisions of that version in the index, newest first. The .dsc and the Debian
# tarball may be missing from the archive: the orig tarballs are what counts, so a fetch
# is judged by what arrived.
revisions=$(apt-cache "${apt_opts[@]}" showsrc vst3sdk 2>/dev/null | awk '/^Version:/ {print $2}' |
  grep -F -- "$upstream-" | sort -Vr | uniq || true)
: > fetch.log
for v in $revisions; do
  apt-get "${apt_opts[@]}" source --download-only "vst3sdk=$v" >> fetch.log 2>&1 || true
  [ -s "vst3sdk_${upstream}.orig.tar.gz" ] && break
done
components=(base pluginterfaces public-sdk cmake)
for c in "" "${components[@]/#/-}"; do
  f=vst3sdk_${upstream}.orig${c}.tar.gz
  if [ ! -s "$f" ]; then
    echo "fetch-vst3sdk: $f was not fetched (revisions in the index: ${revisions:-none})" >&2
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
echo "$upstream" > "$sdk.new/.stamp"
# The editor library's tarball comes with the package; nothing here uses it.
rm -f vst3sdk_*.orig-vstgui4.tar.gz
rm -rf "$sdk" && mv "$sdk.new" "$sdk"
echo "vst3sdk: $upstream unpacked into $sdk"
