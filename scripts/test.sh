#!/bin/bash
# Installs what is needed, builds everything from scratch in build/ and runs every test under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh zip unzip osslsigncode openssl clang-format shellcheck
rm -rf build
cmake --preset windows-x86
cmake --build --preset windows-x86 -j "$(nproc)"
# Under load, Wine now and then crashes a test program as it exits after its test has passed, or
# stalls a box (about one full run in five here). A test that fails is run once more, and the
# run fails if it fails again; the first failure stays in the log above.
if ! ctest --preset windows-x86; then
  echo "test.sh: a test failed; running the failed tests once more"
  ctest --preset windows-x86 --rerun-failed
fi
