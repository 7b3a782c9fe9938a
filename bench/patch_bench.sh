#!/bin/bash
# Measures the configuration patch on big files (256 MiB by default, BIG_KIB to change) of five
# layouts, each against the plain operation that matches it: a copy forced to disk where the
# file is patched (and that copy put in place of the file, as the patch does), a plain read where
# it is left untouched. Then the first-line search against
# a plain ReadFile loop over the same file, side by side in one process; and the program's peak
# memory on a big file against a 1 KiB file. Medians of RUNS interleaved runs (default 5), files
# in the page cache. Prints figures; judges nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
big_kib=${BIG_KIB:-262144}
runs=${RUNS:-5}
. scripts/wine-lib.sh
. bench/stats.sh
build_tree
work=$(pwd)/build/bench-patch
rm -rf "$work"
mkdir -p "$work"
start_session "$work/session"
field() { sed -n "s/^$1: //p"; }

layouts=(start end none far-nul dense lone-cr)
declare -A describe=(
  [start]="entry near the start"
  [end]="entry in the last 26 bytes"
  [none]="no entry (left untouched)"
  [far-nul]="entry near the start, NUL 200 MiB later"
  [dense]="no entry, an N every 200 bytes"
  [lone-cr]="a character, lone CRs, the entry (untouched)"
)
declare -A baseline=([start]=flushed-copy [end]=flushed-copy [none]=read [far-nul]=flushed-copy [dense]=read
  [lone-cr]=read)
for layout in "${layouts[@]}"; do
  probe make-big-config "$(win "$work/$layout.pristine")" "$big_kib" "$layout"
done
sync

echo "configuration file: $((big_kib / 1024)) MiB, no line end; medians of $runs runs"
echo
printf '%-42s %9s %9s %13s %6s %9s %6s\n' "patch" "patch ms" "plain ms" "plain is" "ratio" "+replace" "ratio"
for layout in "${layouts[@]}"; do
  file=$work/$layout.cfg
  patch=() plain=() replace=()
  for _ in $(seq "$runs"); do
    cp "$work/$layout.pristine" "$file"
    sync  # nothing of the copy left to write back while the patch is timed
    patch+=("$(probe patch "$(win "$file")" | field "patch ms")")
    if [ "${baseline[$layout]}" = read ]; then
      cmp -s "$file" "$work/$layout.pristine" || { echo "the $layout file was changed"; exit 1; }
      plain+=("$(probe read "$(win "$file")" | field "read ms")")
    else
      cmp -s "$file" "$work/$layout.pristine" && { echo "the $layout file was not patched"; exit 1; }
      rm -f "$work/copy.cfg"
      sync
      plain+=("$(probe copy "$(win "$work/$layout.pristine")" "$(win "$work/copy.cfg")" --flush | field "copy ms")")
      rm -f "$work/copy.cfg"
      cp "$work/$layout.pristine" "$file"
      sync
      replace+=("$(probe copy "$(win "$work/$layout.pristine")" "$(win "$work/copy.cfg")" --flush --replace \
        "$(win "$file")" | field "copy ms")")
    fi
  done
  rm -f "$work/copy.cfg" "$file"
  p=$(printf '%s\n' "${patch[@]}" | median)
  q=$(printf '%s\n' "${plain[@]}" | median)
  r=$( ((${#replace[@]})) && printf '%s\n' "${replace[@]}" | median || echo 0)
  awk -v d="${describe[$layout]}" -v p="$p" -v q="$q" -v r="$r" -v b="${baseline[$layout]}" 'BEGIN {
    printf "%-42s %9.1f %9.1f %13s %6.2f", d, p, q, b, p / q
    if (r > 0) printf " %9.1f %6.2f", r, p / r
    printf "\n"
  }'
done

echo
printf '%-42s %9s %9s %13s %6s\n' "first-line search" "search ms" "read ms" "search MB/s" "ratio"
for layout in "${layouts[@]}"; do
  search=() read=()
  for _ in $(seq "$runs"); do
    report=$(probe search "$(win "$work/$layout.pristine")")
    search+=("$(field "search ms" <<<"$report")")
    read+=("$(field "read ms" <<<"$report")")
  done
  s=$(printf '%s\n' "${search[@]}" | median)
  r=$(printf '%s\n' "${read[@]}" | median)
  awk -v d="${describe[$layout]}" -v s="$s" -v r="$r" -v kib="$big_kib" \
    'BEGIN { printf "%-42s %9.1f %9.1f %13.0f %6.2f\n", d, s, r, kib / 1024 * 1.048576 / (s / 1000), s / r }'
done

# Peak memory of whole runs, on the big files and on a 1 KiB file.
for size in big lone-cr small; do
  mkdir -p "$work/$size"
  cp build/bin/engine_setup.exe "$work/$size/"
  probe make-sample "$(win "$work/$size")"
done
cp "$work/start.pristine" "$work/big/IDAPI32.cfg"
cp "$work/lone-cr.pristine" "$work/lone-cr/IDAPI32.cfg"
probe make-big-config "$(win "$work/small/IDAPI32.cfg")" 1
probe run "$(win "$work/small/engine_setup.exe")" >/dev/null
big_peak=$(probe run "$(win "$work/big/engine_setup.exe")" | field "peak working set bytes")
cr_peak=$(probe run "$(win "$work/lone-cr/engine_setup.exe")" | field "peak working set bytes")
small_peak=$(probe run "$(win "$work/small/engine_setup.exe")" | field "peak working set bytes")
echo
awk -v bp="$big_peak" -v cp="$cr_peak" -v sp="$small_peak" 'BEGIN {
  printf "peak working set of a whole run, 1 KiB file:      %6.1f MiB\n", sp / 1048576
  printf "peak working set of a whole run, big file:        %6.1f MiB\n", bp / 1048576
  printf "peak working set of a whole run, lone-CR file:    %6.1f MiB\n", cp / 1048576
  printf "peak memory big / small:                          %6.2f\n", bp / sp
  printf "peak memory lone-CR / small:                      %6.2f\n", cp / sp
}'
