#!/bin/bash
# Times whole successful runs of the program (start until its notice can be closed, and exit)
# against a no-op GUI program that only shows one message box, once with the program's own
# manifest (common controls 6, whose loading inside the first box is not the program's work)
# and once without, in one Wine session and display; and against the least that a run which
# patches the sample's configuration file durably must do (the file copied, the copy forced to
# disk and put in its place, then one box, with the same manifest), which the program may take
# at most 1.05 times as long as. Prints the medians, the ratios and the exe's size.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-15}
. scripts/wine-lib.sh
. bench/stats.sh
build_tree
work=$(pwd)/build/bench-run
rm -rf "$work"
mkdir -p "$work/engine" "$work/noop" "$work/durable"
start_session "$work/session"
elapsed() { sed -n 's/^elapsed ms: //p'; }

cp build/bin/engine_setup.exe "$work/engine/"
cp build/bin/noop_box.exe build/bin/noop_box_manifest.exe "$work/noop/"
probe make-sample "$(win "$work/engine")"
# The durable no-op copies a configuration file of the sample's own size and layout.
probe make-sample "$(win "$work/durable")"
cp build/bin/durable_noop_box.exe "$work/durable/"
# The session's first window pays for Wine's font and display set-up.
probe run "$(win "$work/noop/noop_box.exe")" >/dev/null

program=() noop=() noop_manifest=() durable=()
# One timed run of each kind. A program run right after the setup program takes about 15 ms longer
# than after another no-op (Wine is still busy with what the run left), so that the order of the
# runs is turned by one every round: each kind follows each other kind equally often.
run_kind() {
  local report
  case $1 in
    program)
      report=$(probe run "$(win "$work/engine/engine_setup.exe")")
      grep -q "box icon: information" <<<"$report" || { echo "a run did not succeed:"; echo "$report"; exit 1; }
      program+=("$(elapsed <<<"$report")")
      # Each run of the program patches a fresh sample, as a deployer's first run would.
      probe make-sample "$(win "$work/engine")" >/dev/null
      ;;
    noop_manifest) noop_manifest+=("$(probe run "$(win "$work/noop/noop_box_manifest.exe")" | elapsed)") ;;
    noop) noop+=("$(probe run "$(win "$work/noop/noop_box.exe")" | elapsed)") ;;
    durable)
      report=$(probe run "$(win "$work/durable/durable_noop_box.exe")")
      grep -q "box icon: information" <<<"$report" || { echo "the durable no-op did not succeed:"; echo "$report"; exit 1; }
      durable+=("$(elapsed <<<"$report")")
      ;;
  esac
}
kinds=(program noop_manifest noop durable)
for round in $(seq 0 $((runs - 1))); do
  for k in 0 1 2 3; do
    run_kind "${kinds[$(((round + k) % 4))]}"
  done
done
program_ms=$(printf '%s\n' "${program[@]}" | median)
noop_ms=$(printf '%s\n' "${noop[@]}" | median)
noop_manifest_ms=$(printf '%s\n' "${noop_manifest[@]}" | median)
durable_ms=$(printf '%s\n' "${durable[@]}" | median)
size=$(stat -c %s build/bin/engine_setup.exe)
awk -v p="$program_ms" -v n="$noop_ms" -v m="$noop_manifest_ms" -v d="$durable_ms" -v runs="$runs" -v size="$size" 'BEGIN {
  printf "runs of each:                              %d (interleaved, medians below)\n", runs
  printf "whole run of engine_setup.exe:             %8.1f ms\n", p
  printf "no-op GUI program, one box, same manifest: %8.1f ms\n", m
  printf "no-op GUI program, one box, no manifest:   %8.1f ms\n", n
  printf "durable no-op (copy, flush, replace, box): %8.1f ms\n", d
  printf "ratio to the no-op with the manifest:      %8.2f\n", p / m
  printf "ratio to the no-op without a manifest:     %8.2f\n", p / n
  printf "ratio to the durable no-op:                %8.2f   limit 1.05 %s\n", p / d, (p / d <= 1.05) ? "ok" : "OVER"
  printf "engine_setup.exe size:                     %8d bytes (%.0f KiB)\n", size, size / 1024
}'
