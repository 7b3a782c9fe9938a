#!/bin/bash
# Fails when an include crosses a layer the wrong way. The layers, top to bottom: app/ and deploy/
# (the two programs, side by side), engine_config/, rtl/; a file may include its own layer and
# those below it, never one above nor the other program.
# Usage: check_layers.sh [SOURCE-ROOT] (default: the project root).
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"
status=0
# check FOLDER FORBIDDEN-FOLDER...
check() {
  local folder=$1
  shift
  for above in "$@"; do
    while IFS= read -r hit; do
      echo "layer violation: $hit (${folder}/ must not include ${above}/)"
      status=1
    done < <(grep -HnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"${above}/" -r "$folder" --include='*.h' --include='*.cpp' --include='*.rc' || true)
  done
}
check rtl engine_config app deploy
check engine_config app deploy
check app deploy
check deploy app
[ "$status" -eq 0 ] && echo "layers: app or deploy -> engine_config -> rtl, no include against the grain"
exit "$status"
