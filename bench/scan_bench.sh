#!/bin/bash
# Times each first-line scan alone, with no read: over the first block of a file of each layout
# of the patch bench, in the processor's cache, as often as the search scans the blocks of a
# 256 MiB file. For telling one way of writing a scan from another; judges nothing, as the
# search's limits are on its whole time beside a read (bench/patch_bench.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-lib.sh
build_tree
work=$(pwd)/build/bench-scan
rm -rf "$work"
mkdir -p "$work"
start_session "$work/session"

layouts=(none dense lone-cr cr-every pairs first-cr near-miss n-every eof-64 eof-32 first-then-crs random)
printf '%-16s %10s %10s %10s\n' "layout" "avx2 ms" "ssse3 ms" "sse2 ms"
for layout in "${layouts[@]}"; do
  probe make-big-config "$(win "$work/$layout.cfg")" 1024 "$layout"
  report=$(probe scan-alone "$(win "$work/$layout.cfg")")
  field() { sed -n "s/^$1 ms: //p" <<<"$report"; }
  printf '%-16s %10s %10s %10s\n' "$layout" "$(field avx2)" "$(field ssse3)" "$(field sse2)"
done
