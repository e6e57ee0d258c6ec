#!/usr/bin/env bash
# Runs a Windows test program under Wine at LogPixels 96, 144 and 192 (100, 150 and 200 %),
# telling it the DPI in QX_SCREEN_DPI. The DPI is a setting of the whole Wine prefix, so
# this uses a prefix of its own (made on the first run, kept for the next), never the
# project's, whose other tests are written for 96.
# usage: tools/wine-logpixels.sh PREFIX PROGRAM [ARGS...]
set -uo pipefail
prefix=${1:?usage: tools/wine-logpixels.sh PREFIX PROGRAM [ARGS...]}
shift
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
mkdir -p "$WINEPREFIX"
# One server for the three runs, detached and with its output away from ctest's pipes (as
# tools/test.sh starts the project's); it goes when this script ends.
setsid wineserver -p >/dev/null 2>&1 < /dev/null &
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
status=0
for dpi in 96 144 192; do
  if ! wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1; then
    echo "wine-logpixels: could not set LogPixels $dpi in $WINEPREFIX" >&2
    status=1
    continue
  fi
  echo "---- LogPixels $dpi"
  QX_SCREEN_DPI=$dpi wine "$@" || status=1
done
exit "$status"
