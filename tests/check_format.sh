#!/bin/bash
# Fails when a C++ source or header does not follow the project's .clang-format.
# Usage: check_format.sh [SOURCE-ROOT] (default: the project root).
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
find app deploy engine_config rtl tests bench -name '*.cpp' -o -name '*.h' | sort | xargs clang-format --dry-run --Werror
echo "every C++ file follows .clang-format"
