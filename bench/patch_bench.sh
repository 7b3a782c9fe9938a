#!/bin/bash
# Measures the configuration patch on big files (256 MiB by default, BIG_KIB to change) of fifteen
# layouts, among them first lines chosen to be hard for the search, each against the plain
# operation that matches it: a copy forced to disk and put in place of the file where the file is
# patched, a plain read where it is left untouched. Then the first-line search against a plain
# ReadFile loop over the same file, side by side in one process, by the scan of this processor
# and by the SSSE3 and the SSE2 scan; the program's peak memory on big files against a 1 KiB file; and the
# exe's size. Medians of RUNS
# interleaved runs (default 5), files in the page cache. Each figure is printed as a ratio
# against its yardstick measured in the same run, and that against its limit; no test is timed.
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

layouts=(start end none far-nul dense lone-cr cr-every pairs first-cr near-miss n-every eof-64 eof-32 first-then-crs
  random)
declare -A describe=(
  [start]="entry near the start"
  [end]="entry in the last 26 bytes"
  [none]="no entry (left untouched)"
  [far-nul]="entry near the start, NUL 200 MiB later"
  [dense]="no entry, an N every 200 bytes"
  [lone-cr]="a character, lone CRs, the entry (untouched)"
  [cr-every]="a CR after every character, the entry"
  [pairs]="\"NE\" repeated"
  [first-cr]="\"N\" and a CR repeated"
  [near-miss]="\"NET DI\" repeated"
  [n-every]="\"N\" repeated"
  [eof-64]="a 0x1A every 64 bytes"
  [eof-32]="a 0x1A every 32 bytes"
  [first-then-crs]="\"N\", then only CRs"
  [random]="random bytes, no NUL, LF or 0x1A"
)
declare -A baseline=([start]=flushed-copy [end]=flushed-copy [none]=read [far-nul]=flushed-copy [dense]=read
  [lone-cr]=read [cr-every]=read [pairs]=read [first-cr]=read [near-miss]=read [n-every]=read [eof-64]=read
  [eof-32]=read [first-then-crs]=read [random]=read)
# The limits: a whole run that leaves the file untouched costs at most 1.4 plain reads of it; a
# search at most 1.5 plain ReadFile loops, by the scan of this processor and by the SSSE3 scan
# that processors without AVX2 take, 2 by the SSE2 scan of the few that lack SSSE3 too (it looks
# nothing up: pshufb came with SSSE3); a big file no more memory than 1.25 times a 1 KiB one.
run_limit=1.40
search_limit=1.50
sse2_limit=2.00
memory_limit=1.25
for layout in "${layouts[@]}"; do
  probe make-big-config "$(win "$work/$layout.pristine")" "$big_kib" "$layout"
done
sync

# ratios A B: the medians of A and B, and the median and range of the ratios A/B of each run.
ratios() {
  local each
  each=$(paste -d' ' <(tr ' ' '\n' <<<"$1") <(tr ' ' '\n' <<<"$2") | awk '{ print $1 / $2 }' | sort -g)
  printf '%.1f %.1f %.2f %.2f %.2f\n' "$(tr ' ' '\n' <<<"$1" | median)" "$(tr ' ' '\n' <<<"$2" | median)" \
    "$(median <<<"$each")" "$(head -1 <<<"$each")" "$(tail -1 <<<"$each")"
}
# verdict RATIO LIMIT: the ratio as a share of its limit, and whether it keeps to it.
verdict() { awk -v r="$1" -v l="$2" 'BEGIN { printf "%5.2f %-4s", r / l, (r <= l) ? "ok" : "OVER" }'; }

echo "configuration file: $((big_kib / 1024)) MiB, no line end; medians of $runs interleaved runs, ratios with their range"
echo "(of the limit: the ratio divided by its limit, measured in this run; 1.00 or less keeps to it)"
echo
printf '%-42s %9s %9s %13s %17s %6s %s\n' "whole run" "run ms" "plain ms" "plain is" "ratio (range)" "limit" "of the limit"
for layout in "${layouts[@]}"; do
  file=$work/$layout.cfg
  patch=() plain=()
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
      plain+=("$(probe copy "$(win "$work/$layout.pristine")" "$(win "$work/copy.cfg")" --flush --replace \
        "$(win "$file")" | field "copy ms")")
      rm -f "$work/copy.cfg"
    fi
  done
  rm -f "$work/copy.cfg" "$file"
  read -r p q r lo hi < <(ratios "${patch[*]}" "${plain[*]}")
  printf '%-42s %9.1f %9.1f %13s %6.2f (%.2f-%.2f) ' "${describe[$layout]}" "$p" "$q" \
    "${baseline[$layout]/flushed-copy/copy+replace}" "$r" "$lo" "$hi"
  if [ "${baseline[$layout]}" = read ]; then
    printf '%6.2f %s\n' "$run_limit" "$(verdict "$r" "$run_limit")"
  else
    printf '%6s %s\n' "-" "(a patched file: the copy forced to disk is the yardstick, no limit)"
  fi
done

for scan in "" --ssse3 --sse2; do
  limit=$search_limit
  [ "$scan" = --sse2 ] && limit=$sse2_limit
  echo
  echo "first-line search${scan:+ by the ${scan#--} scan} against a ReadFile loop of 64 KiB blocks (the limit), and of the search's own blocks"
  printf '%-42s %9s %9s %13s %17s %6s %12s %9s %17s\n' "first-line search" "search ms" "read ms" "search MB/s" \
    "ratio (range)" "limit" "of the limit" "own ms" "ratio (range)"
  for layout in "${layouts[@]}"; do
    search=() read=() own=()
    for _ in $(seq "$runs"); do
      report=$(probe search "$(win "$work/$layout.pristine")" $scan)
      search+=("$(field "search ms" <<<"$report")")
      read+=("$(field "read ms" <<<"$report")")
      own+=("$(field "read in the search's blocks ms" <<<"$report")")
    done
    read -r s r m lo hi < <(ratios "${search[*]}" "${read[*]}")
    read -r _ b bm blo bhi < <(ratios "${search[*]}" "${own[*]}")
    printf '%-42s %9.1f %9.1f %13.0f %6.2f (%.2f-%.2f) %6.2f %-12s %9.1f %6.2f (%.2f-%.2f)\n' "${describe[$layout]}" \
      "$s" "$r" "$(awk -v s="$s" -v kib="$big_kib" 'BEGIN { print kib / 1024 * 1.048576 / (s / 1000) }')" "$m" "$lo" \
      "$hi" "$limit" "$(verdict "$m" "$limit")" "$b" "$bm" "$blo" "$bhi"
  done
done

# Peak memory of whole runs, on the big files and on a 1 KiB file.
for size in big lone-cr cr-every small; do
  mkdir -p "$work/$size"
  cp build/bin/engine_setup.exe "$work/$size/"
  probe make-sample "$(win "$work/$size")"
done
cp "$work/start.pristine" "$work/big/IDAPI32.cfg"
cp "$work/lone-cr.pristine" "$work/lone-cr/IDAPI32.cfg"
cp "$work/cr-every.pristine" "$work/cr-every/IDAPI32.cfg"
probe make-big-config "$(win "$work/small/IDAPI32.cfg")" 1
probe run "$(win "$work/small/engine_setup.exe")" >/dev/null
peak() { probe run "$(win "$work/$1/engine_setup.exe")" | field "peak working set bytes"; }
small_peak=$(peak small)
echo
printf '%-42s %9s %9s %6s %s\n' "peak working set of a whole run" "MiB" "ratio" "limit" "of the limit"
printf '%-42s %9.1f\n' "1 KiB file" "$(awk -v b="$small_peak" 'BEGIN { print b / 1048576 }')"
for size in big lone-cr cr-every; do
  bytes=$(peak "$size")
  ratio=$(awk -v b="$bytes" -v s="$small_peak" 'BEGIN { printf "%.2f", b / s }')
  printf '%-42s %9.1f %9.2f %6.2f %s\n' "${describe[${size/big/start}]}" \
    "$(awk -v b="$bytes" 'BEGIN { print b / 1048576 }')" "$ratio" "$memory_limit" "$(verdict "$ratio" "$memory_limit")"
done

# The big files are a gigabyte and more: nothing of them is left behind.
rm -rf "$work"/*.pristine "$work"/big "$work"/lone-cr "$work"/cr-every "$work"/small

# The exe's size, which the program keeps within 100 KiB.
exe_limit=102400
exe_bytes=$(stat -c %s build/bin/engine_setup.exe)
echo
printf '%-42s %9s %9s %s\n' "the exe" "bytes" "limit" "of the limit"
printf '%-42s %9d %9d %s\n' "engine_setup.exe" "$exe_bytes" "$exe_limit" "$(verdict "$exe_bytes" "$exe_limit")"
