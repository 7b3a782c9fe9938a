#!/bin/bash
# Builds the release package from scratch: engine_setup.exe and a read-me for end users, in a
# zip whose bytes depend on the commit alone. Prints the SHA-256 of both.
# Usage: release.sh [OUTPUT-FOLDER] (default dist/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$(mkdir -p "${1:-dist}" && cd "${1:-dist}" && pwd)
scripts/install-deps.sh zip

build=$out/build
rm -rf "$build"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target engine_setup -j "$(nproc)" >/dev/null

# Every file in the zip carries the commit's time, so the archive is as repeatable as the exe.
stamp=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 946684800)
package=$out/package
rm -rf "$package" "$out/engine_setup.zip"
mkdir -p "$package"
cp "$build/bin/engine_setup.exe" "$package/"
cp "$root/docs/READ-ME.txt" "$package/"
touch -d "@$stamp" "$package"/*
(cd "$package" && TZ=UTC zip -X -q -D "$out/engine_setup.zip" engine_setup.exe READ-ME.txt)
rm -rf "$build"

cp "$package/engine_setup.exe" "$out/engine_setup.exe"
rm -rf "$package"
(cd "$out" && sha256sum engine_setup.exe engine_setup.zip)
