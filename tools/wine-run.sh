#!/usr/bin/env bash
# Runs one Windows program under Wine in the project's own prefix (ctest's emulator).
# tools/test.sh starts a persistent wineserver on the same prefix first, so each test
# process does not pay for a Wine start.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEARCH=${WINEARCH:-win64}
exec wine "$@"
