#!/bin/bash
# Takes pictures of the message boxes a user can meet, from the real program under Wine: missing
# files, success, registry failure, the error report, and a folder whose path is too long (no
# space in it, 245 characters: the box must still fit a 1024 x 768 screen). Fails when a box
# cannot be found or read. Usage: screenshots.sh [OUTPUT-FOLDER] (default docs/screenshots).
# Runs in the Wine session named by WINE_SESSION_DIR, or in one of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mkdir -p "${1:-docs/screenshots}" && cd "${1:-docs/screenshots}" && pwd)
bin=${BIN_DIR:-build/bin}
. scripts/wine-lib.sh
[ -n "${WINE_SESSION_DIR:-}" ] || start_session "$(pwd)/build/screenshots-session"

# The engine folder is C:\Engine\ of the prefix, so that the pictures show a plausible path.
. "$WINE_SESSION_DIR/env"
engine=$WINEPREFIX/drive_c/Engine
# cpath PATH: a path below the prefix's drive_c as the program sees it, on drive C:.
cpath() { printf 'C:\\%s' "${1#"$WINEPREFIX/drive_c/"}" | tr / '\\'; }

# shot NAME EXPECTED-ICON [PROBE-RUN-OPTIONS...] : runs the program and saves its box as NAME.png.
program=engine_setup.exe
shot() {
  local name=$1 icon=$2
  shift 2
  local report
  report=$(probe run --screenshot "$(win "$out/$name.png")" "$@" "$(cpath "$engine/$program")")
  if ! grep -qx "box icon: $icon" <<<"$report" || grep -qx "box text: " <<<"$report"; then
    echo "screenshots: $name: expected a box with text and the $icon icon, saw:" >&2
    echo "$report" >&2
    exit 1
  fi
  echo "$out/$name.png"
}

# fresh_engine [MISSING-FILE...] : a new engine folder with the program and all files but those named.
fresh_engine() {
  rm -rf "$WINEPREFIX/drive_c/Engine"
  mkdir -p "$engine"
  cp "$bin/engine_setup.exe" "$engine/$program"
  probe make-sample "$(cpath "$engine")" "$@"
  probe clear-registry
}

fresh_engine IDAPI32.dll Other.btl
shot missing-files warning
fresh_engine
shot success information
fresh_engine
probe volatile-key 'Software\Borland'
shot registry-failure warning
fresh_engine
shot error-report error --hold-config
# C:\Engine\, two names of 100 letters and one of 32 make a folder of 245 characters; the program
# is named s.exe there, as no program can be started by a path longer than 259 characters.
program=s.exe
engine=$engine/$(printf 'd%.0s' {1..100})/$(printf 'd%.0s' {1..100})/$(printf 'd%.0s' {1..32})
fresh_engine
shot path-too-long warning
probe clear-registry
rm -rf "$WINEPREFIX/drive_c/Engine"
