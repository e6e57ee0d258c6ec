#!/usr/bin/env bash
# Installs everything (Debian 12, as root) and builds every flavour: the native libraries,
# tests and benchmarks, the Linux modules, and the two Windows flavours with their modules.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install-deps.sh
bash tools/build-libpng-mingw.sh
bash tools/fetch-vst3sdk.sh
for preset in native linux win64 win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
echo "build: done; the modules: build/win64/modules/Quarnix_v1_8_FREE.vst3 (Windows VST 3 bundle)," \
  "build/win32/modules/Quarnix_v1_8_FREE_x86.dll (Windows VST 2)," \
  "build/linux/modules/Quarnix_v1_8_FREE.vst3 (Linux VST 3 bundle), build/linux/modules/Quarnix_v1_8_FREE.so (Linux VST 2)"
