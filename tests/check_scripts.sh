#!/bin/bash
# Fails when shellcheck warns of one of the project's shell scripts (notes of style are left to the reader).
# Usage: check_scripts.sh [SOURCE-ROOT] (default: the project root).
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
find .ci cmake scripts tests bench -name '*.sh' -o -path .ci/run | sort | xargs shellcheck -x --severity=warning
echo "every shell script passes shellcheck"
