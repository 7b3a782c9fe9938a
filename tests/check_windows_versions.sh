#!/bin/bash
# Runs the program once on each Windows version that Wine can report (Vista, 7, 8, 8.1, 10), in a
# 64-bit and in a 32-bit Windows: each run must configure its sample folder, the NET DIR value
# and the registry included. Usage: check_windows_versions.sh WORK_DIR BIN_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mkdir -p "${1:?work folder}" && cd "$1" && pwd)
export BIN_DIR=${2:?folder of the built programs}
cd "$root"
. scripts/wine-lib.sh

# The locales of the test sessions of the same arch, whose finished prefixes these sessions share.
declare -A locale=([win64]=C.UTF-8 [win32]=ru_RU.UTF-8)
export WINE_TEMPLATES=${WINE_TEMPLATES:-$(dirname "$work")/wine-templates}
failures=0
for arch in win64 win32; do
  export WINE_SESSION_DIR=$work/session-$arch
  cmake/wine-session.sh start "$WINE_SESSION_DIR" "$arch" "${locale[$arch]}"
  for version in vista win7 win8 win81 win10; do
    cmake/wine-run.sh reg add 'HKCU\Software\Wine' /v Version /d "$version" /f >/dev/null 2>&1
    sample=$work/$arch-$version
    rm -rf "$sample"
    mkdir -p "$sample"
    cp "$BIN_DIR/engine_setup.exe" "$sample/"
    probe clear-registry >/dev/null
    probe make-sample "$(win "$sample")"
    output=$(probe run "$(win "$sample/engine_setup.exe")" | tr -d '\r')
    netdir=$(probe show-netdir "$(win "$sample/IDAPI32.cfg")" | tr -d '\r')
    registry=$(probe show-registry | tr -d '\r')
    # The information icon is the success notice's alone; its text is the program's to keep.
    if grep -q '^box icon: information$' <<<"$output" &&
       grep -q '^exit status: 0$' <<<"$output" &&
       grep -qF "$(win "$sample")" <<<"$netdir" &&
       grep -qF "DLLPATH" <<<"$registry"; then
      echo "$arch $version: configured"
    else
      echo "$arch $version: FAILED"
      printf '%s\n%s\n' "$output" "$netdir" | sed 's/^/  /'
      failures=$((failures + 1))
    fi
  done
  cmake/wine-session.sh stop "$WINE_SESSION_DIR"
done
echo "$((10 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
