#!/bin/bash
# Takes pictures of the four message boxes a user can meet, from the real program under Wine:
# missing files, success, registry failure and the error report. Fails when a box cannot be
# found or read. Usage: screenshots.sh [OUTPUT-FOLDER] (default docs/screenshots).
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

# shot NAME EXPECTED-ICON [PROBE-RUN-OPTIONS...] : runs the program and saves its box as NAME.png.
shot() {
  local name=$1 icon=$2
  shift 2
  local report
  report=$(probe run --screenshot "$(win "$out/$name.png")" "$@" 'C:\Engine\engine_setup.exe')
  if ! grep -qx "box icon: $icon" <<<"$report" || grep -qx "box text: " <<<"$report"; then
    echo "screenshots: $name: expected a box with text and the $icon icon, saw:" >&2
    echo "$report" >&2
    exit 1
  fi
  echo "$out/$name.png"
}

# fresh_engine [MISSING-FILE...] : a new engine folder with the program and all files but those named.
fresh_engine() {
  rm -rf "$engine"
  mkdir -p "$engine"
  cp "$bin/engine_setup.exe" "$engine/"
  probe make-sample 'C:\Engine' "$@"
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
probe clear-registry
rm -rf "$engine"
