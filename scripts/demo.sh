#!/bin/bash
# Builds the program and runs it once under Wine on a generated sample engine folder, printing
# what it showed and what it changed: the "NET DIR" value before and after, and the registry.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install-deps.sh
cmake --preset windows-x86 >/dev/null
cmake --build --preset windows-x86 -j "$(nproc)" >/dev/null

session=$root/build/demo-session
sample=$root/build/demo-engine
cmake/wine-session.sh start "$session"
trap 'cmake/wine-session.sh stop "$session"' EXIT
export WINE_SESSION_DIR=$session
probe() { cmake/wine-run.sh build/bin/probe.exe "$@"; }
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

rm -rf "$sample"
mkdir -p "$sample"
cp build/bin/engine_setup.exe "$sample/"
probe clear-registry
probe make-sample "$(windows_path "$sample")"

echo "Sample engine folder: $sample"
echo "Before:  $(probe show-netdir "$(windows_path "$sample/IDAPI32.cfg")")"
echo
echo "Running engine_setup.exe:"
probe run "$(windows_path "$sample/engine_setup.exe")" | sed 's/^/  /'
echo
echo "After:   $(probe show-netdir "$(windows_path "$sample/IDAPI32.cfg")")"
echo
echo "Registry values written (32-bit view):"
probe show-registry | sed 's/^/  /'
