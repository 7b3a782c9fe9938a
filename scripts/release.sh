#!/bin/bash
# Builds the release package from scratch: engine_setup.exe, engine_deploy.exe for deployment
# tools, a read-me for end users and SHA256SUMS, in a zip. Unsigned, its bytes depend on the
# commit alone. Prints the SHA-256 of the two exes and the zip.
# Usage: release.sh [OUTPUT-FOLDER] (default dist/).
#
# Signs both exes with Authenticode when given a code-signing certificate:
#   SIGN_CERT=cert.pem SIGN_KEY=key.pem          a certificate (chain) and its key, PEM or DER
#   SIGN_PKCS12=bundle.p12 [SIGN_PASSWORD=...]   or one PKCS#12 file and its password
#   SIGN_TIMESTAMP_URL=http://...                optional: a time-stamping server, so that the
#                                                signature outlives the certificate
# The password is handed to the signing tool in a file only this user can read, never on its
# command line.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$(mkdir -p "${1:-dist}" && cd "${1:-dist}" && pwd)
scripts/install-deps.sh zip osslsigncode

build=$out/build
rm -rf "$build"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
# The shipped build makes both programs.
cmake --build "$build" --target engine_setup -j "$(nproc)" >/dev/null

package=$out/package
rm -rf "$package" "$out/engine_setup.zip"
mkdir -p "$package"
# Notepad before Windows 10 (1809) shows a text with bare LF line ends as one line, and takes
# UTF-8 without a byte-order mark for the ANSI code page: the read-me ships with both.
{ printf '\xEF\xBB\xBF'; sed 's/\r\{0,1\}$/\r/' "$root/docs/READ-ME.txt"; } >"$package/READ-ME.txt"

sign() {
  local in=$1 target=$2
  local args=(sign -h sha256 -n "Database engine setup" -in "$in" -out "$target")
  if [ -n "${SIGN_PKCS12:-}" ]; then
    args+=(-pkcs12 "$SIGN_PKCS12")
    if [ -n "${SIGN_PASSWORD:-}" ]; then
      local secret
      secret=$(mktemp)
      chmod 600 "$secret"
      printf '%s' "$SIGN_PASSWORD" >"$secret"
      args+=(-readpass "$secret")
      # shellcheck disable=SC2064
      trap "rm -f '$secret'" RETURN
    fi
  else
    args+=(-certs "$SIGN_CERT" -key "$SIGN_KEY")
  fi
  [ -z "${SIGN_TIMESTAMP_URL:-}" ] || args+=(-ts "$SIGN_TIMESTAMP_URL")
  osslsigncode "${args[@]}" >/dev/null
}

exes=(engine_setup.exe engine_deploy.exe)
if [ -n "${SIGN_PKCS12:-}" ] || [ -n "${SIGN_CERT:-}" ]; then
  if [ -z "${SIGN_PKCS12:-}" ] && [ -z "${SIGN_KEY:-}" ]; then
    echo "release: SIGN_CERT needs SIGN_KEY" >&2
    exit 2
  fi
  for exe in "${exes[@]}"; do
    sign "$build/bin/$exe" "$package/$exe"
    echo "release: $exe signed"
  done
else
  for exe in "${exes[@]}"; do cp "$build/bin/$exe" "$package/"; done
fi
rm -rf "$build"

# Every file in the zip carries the commit's time, so the archive is as repeatable as the exe.
stamp=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 946684800)
# CR LF, so that Notepad on older Windows shows one line a file; sha256sum -c reads it as well.
(cd "$package" && sha256sum "${exes[@]}" READ-ME.txt | sed 's/$/\r/' >SHA256SUMS)
touch -d "@$stamp" "$package"/*
(cd "$package" && TZ=UTC zip -X -q -D "$out/engine_setup.zip" "${exes[@]}" READ-ME.txt SHA256SUMS)

for exe in "${exes[@]}"; do cp "$package/$exe" "$out/$exe"; done
rm -rf "$package"
(cd "$out" && sha256sum "${exes[@]}" engine_setup.zip)
