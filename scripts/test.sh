#!/bin/bash
# Installs what is needed, builds everything from scratch in build/ and runs every test under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh zip unzip osslsigncode openssl clang-format shellcheck
rm -rf build
cmake --preset windows-x86
cmake --build --preset windows-x86 -j "$(nproc)"
if ctest --preset windows-x86; then
  exit 0
fi

# The first pass failed. A single failed test is run once more, so that a fault outside the
# project (Wine's, the machine's) cannot alone fail a run; the rerun is always named below, and
# two failures, or one that fails again, fail the command.
testing=build/Testing
cp "$testing/Temporary/LastTest.log" "$testing/first-pass.log"
mapfile -t failed < <(sed 's/^[0-9]*://' "$testing/Temporary/LastTestsFailed.log")
echo
echo "test.sh: the first pass failed ${#failed[@]} test(s); their output is in $testing/first-pass.log:"
printf '  %s\n' "${failed[@]}"
if [ "${#failed[@]}" -ne 1 ]; then
  echo "test.sh: FAILED (more than one test failed; nothing was run again)"
  exit 1
fi
if ctest --preset windows-x86 --rerun-failed; then
  echo
  echo "test.sh: PASSED ONLY ON A RERUN: ${failed[0]} failed on the first pass and passed when run again"
  echo "test.sh: see $testing/first-pass.log for the first failure"
  exit 0
fi
echo
echo "test.sh: FAILED (${failed[0]} failed twice)"
exit 1
