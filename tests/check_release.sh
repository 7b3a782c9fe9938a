#!/bin/bash
# Builds the release package twice in two folders and fails unless both give the same bytes.
set -euo pipefail
work=${1:?work folder}
root=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work"
"$root/scripts/release.sh" "$work/first"
"$root/scripts/release.sh" "$work/second"
cmp "$work/first/engine_setup.exe" "$work/second/engine_setup.exe"
cmp "$work/first/engine_setup.zip" "$work/second/engine_setup.zip"
echo "both builds gave the same engine_setup.exe and engine_setup.zip"
