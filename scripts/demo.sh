#!/bin/bash
# Builds the program and runs it once under Wine on a generated sample engine folder, printing
# what it showed and what it changed: the "NET DIR" value before and after, and the registry.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-lib.sh
build_tree
sample=$(pwd)/build/demo-engine
start_session "$(pwd)/build/demo-session"

rm -rf "$sample"
mkdir -p "$sample"
cp build/bin/engine_setup.exe "$sample/"
probe clear-registry
probe make-sample "$(win "$sample")"

echo "Sample engine folder: $sample"
echo "Before:  $(probe show-netdir "$(win "$sample/IDAPI32.cfg")")"
echo
echo "Running engine_setup.exe:"
probe run "$(win "$sample/engine_setup.exe")" | sed 's/^/  /'
echo
echo "After:   $(probe show-netdir "$(win "$sample/IDAPI32.cfg")")"
echo
echo "Registry values written (32-bit view):"
probe show-registry | sed 's/^/  /'
