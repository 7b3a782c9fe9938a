#!/bin/bash
# Installs what is needed, builds everything from scratch in build/ and runs every test under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh zip unzip osslsigncode openssl clang-format shellcheck
rm -rf build
cmake --preset windows-x86
cmake --build --preset windows-x86 -j "$(nproc)"
ctest --preset windows-x86
