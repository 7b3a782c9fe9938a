#!/bin/bash
# Measures the configuration patch on a 256 MiB file: its cost against a plain copy of the same
# file, and the program's peak memory on it against a 1 KiB file. Prints figures; judges nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
big_kib=${BIG_KIB:-262144}
. scripts/wine-lib.sh
build_tree
work=$(pwd)/build/bench-patch
rm -rf "$work"
mkdir -p "$work/big" "$work/small"
start_session "$work/session"
field() { sed -n "s/^$1: //p"; }

for size in big small; do
  cp build/bin/engine_setup.exe "$work/$size/"
  probe make-sample "$(win "$work/$size")"
done
probe make-big-config "$(win "$work/big/IDAPI32.cfg")" "$big_kib"
probe make-big-config "$(win "$work/small/IDAPI32.cfg")" 1
cp "$work/big/IDAPI32.cfg" "$work/copy-source.cfg"
sync

copy_ms=$(probe copy "$(win "$work/copy-source.cfg")" "$(win "$work/copy-target.cfg")" | field "copy ms")
rm -f "$work/copy-target.cfg"
sync
flushed_ms=$(probe copy "$(win "$work/copy-source.cfg")" "$(win "$work/copy-target.cfg")" --flush | field "copy ms")
# The session's first window pays for Wine's font and display set-up; keep that out of the figures.
probe run "$(win "$work/small/engine_setup.exe")" >/dev/null
small=$(probe run "$(win "$work/small/engine_setup.exe")")
big=$(probe run "$(win "$work/big/engine_setup.exe")")
small_ms=$(field "elapsed ms" <<<"$small")
big_ms=$(field "elapsed ms" <<<"$big")
small_peak=$(field "peak working set bytes" <<<"$small")
big_peak=$(field "peak working set bytes" <<<"$big")
grep -q "box icon: information" <<<"$big" || { echo "the run on the big file did not succeed:"; echo "$big"; exit 1; }

awk -v kib="$big_kib" -v copy="$copy_ms" -v flushed="$flushed_ms" -v big="$big_ms" -v small="$small_ms" \
    -v bp="$big_peak" -v sp="$small_peak" 'BEGIN {
  patch = big - small
  printf "configuration file:           %d MiB, entry near the start, no line end\n", kib / 1024
  printf "plain copy (CopyFileA):       %8.1f ms\n", copy
  printf "copy forced to disk:          %8.1f ms\n", flushed
  printf "whole run, 1 KiB file:        %8.1f ms\n", small
  printf "whole run, big file:          %8.1f ms\n", big
  printf "patch cost (difference):      %8.1f ms\n", patch
  printf "patch / plain copy:           %8.2f\n", patch / copy
  printf "patch / copy forced to disk:  %8.2f\n", patch / flushed
  printf "peak working set, 1 KiB file: %8.1f MiB\n", sp / 1048576
  printf "peak working set, big file:   %8.1f MiB\n", bp / 1048576
  printf "peak memory big / small:      %8.2f\n", bp / sp
}'
