#!/usr/bin/env bash
# Runs Steinberg's VST 3 validator on a module (a .vst3 bundle folder or the module file
# itself) in one mode, under Wine when the validator is a Windows program: "normal" or "extensive". Passes only when the validator
# reports 0 failed tests and prints no ERROR line; prints its counts either way. The
# whole output stays in LOG (default: next to the validator).
set -euo pipefail
validator=$1 module=$2 mode=${3:-normal}
log=${LOG:-$(dirname "$validator")/validator-$mode.log}
here=$(cd "$(dirname "$0")" && pwd)

winpath() { printf 'Z:%s' "${1//\//\\}"; }

args=()
[ "$mode" = extensive ] && args+=(-e)
rc=0
if [[ $validator == *.exe ]]; then
  "$here/wine-run.sh" "$validator" "${args[@]}" "$(winpath "$module")" > "$log" 2>&1 || rc=$?
else
  "$validator" "${args[@]}" "$module" > "$log" 2>&1 || rc=$?
fi

result=$(grep -a -E 'Result: [0-9]+ tests passed, [0-9]+ tests failed' "$log" | tail -n 1 | tr -d '\r' || true)
errors=$(grep -a -c 'ERROR' "$log" || true)
echo "validator ($mode) on $(basename "$module"): ${result:-no result}, exit code $rc, $errors ERROR lines"
if [ -z "$result" ] || [ "$rc" != 0 ] || [ "$errors" != 0 ] || ! grep -q ' 0 tests failed' <<< "$result"; then
  grep -a -B3 -A3 -E 'ERROR|Failed|failed' "$log" | head -n 80 || true
  exit 1
fi
