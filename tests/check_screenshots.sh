#!/bin/bash
# Takes the pictures of the boxes from the program as it is built now, and fails when one
# cannot be read, or when a picture in docs/screenshots no longer shows what the program shows.
# The error report's picture is left out of the comparison: its offset changes with every build.
# Usage: check_screenshots.sh OUTPUT-FOLDER
set -euo pipefail
out=${1:?output folder}
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/screenshots.sh" "$out" >/dev/null
for picture in missing-files success registry-failure path-too-long; do
  cmp -s "$out/$picture.png" "$root/docs/screenshots/$picture.png" ||
    { echo "docs/screenshots/$picture.png is stale: run scripts/screenshots.sh" >&2; exit 1; }
done
echo "the pictures of the notices show what the program shows"
