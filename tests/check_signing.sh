#!/bin/bash
# Signs a release with a throwaway self-signed code-signing certificate and checks that the
# signature verifies against it, that a tampered copy does not, and that signing changed nothing
# but the signature (step "sign"); then that the signed program still runs and shows its success
# notice (step "run", in the Wine session of WINE_SESSION_DIR). The steps are apart so that the
# long builds of the first do not hold the display and the engine's keys from other tests.
# Usage: check_signing.sh sign|run WORK-FOLDER BIN-FOLDER
set -euo pipefail
step=${1:?sign or run}
work=${2:?work folder}
bin=${3:?folder of the built probe}
root=$(cd "$(dirname "$0")/.." && pwd)

run_signed() {
  cd "$root"
  # shellcheck source=scripts/wine-lib.sh
  . scripts/wine-lib.sh
  export BIN_DIR=$bin
  cd "$work"
  rm -rf engine
  mkdir -p engine
  cp signed/engine_setup.exe engine/
  probe make-sample "$(win "$work/engine")"
  local report
  report=$(probe run "$(win "$work/engine/engine_setup.exe")")
  probe clear-registry
  # The information icon is the success notice's alone; its text is the program's to keep.
  grep -qx "box icon: information" <<<"$report" && grep -qx "exit status: 0" <<<"$report" ||
    { echo "$report"; echo "FAIL: the signed exe did not show its success notice"; exit 1; }
  echo "the signed exe runs and shows its success notice"
}
[ "$step" = run ] && { run_signed; exit 0; }

rm -rf "$work"
mkdir -p "$work"
cd "$work"

openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 -subj "/CN=Engine Setup Test Signer" \
  -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" 2>/dev/null
openssl pkcs12 -export -inkey key.pem -in cert.pem -out bundle.p12 -passout pass:test-password 2>/dev/null

"$root/scripts/release.sh" "$work/unsigned" >/dev/null
SIGN_CERT=$work/cert.pem SIGN_KEY=$work/key.pem "$root/scripts/release.sh" "$work/signed" >/dev/null
SIGN_PKCS12=$work/bundle.p12 SIGN_PASSWORD=test-password "$root/scripts/release.sh" "$work/signed-p12" >/dev/null

for signed in signed signed-p12; do
  for exe in engine_setup.exe engine_deploy.exe; do
    osslsigncode verify -CAfile cert.pem -in "$signed/$exe" >"$signed.verify" 2>&1 ||
      { cat "$signed.verify"; echo "FAIL: the $signed $exe does not verify"; exit 1; }
    osslsigncode remove-signature -in "$signed/$exe" -out "$signed-stripped-$exe" >/dev/null
    cmp "$signed-stripped-$exe" "unsigned/$exe" ||
      { echo "FAIL: signing the $signed $exe changed more than its signature"; exit 1; }
  done
  unzip -p "$signed/engine_setup.zip" SHA256SUMS >"$signed.sums"
  (mkdir -p "$signed.unzipped" && cd "$signed.unzipped" && unzip -q "../$signed/engine_setup.zip" && sha256sum -c --quiet SHA256SUMS) ||
    { echo "FAIL: the $signed package's SHA256SUMS do not match its files"; exit 1; }
done
echo "the signed exes verify against the certificate, and each is the unsigned build plus its signature"

# One byte of the code changed.
cp signed/engine_setup.exe tampered.exe
byte=$(od -An -tu1 -j 4096 -N 1 tampered.exe | tr -d ' ')
printf "\\$(printf '%03o' $(((byte + 1) % 256)))" | dd of=tampered.exe bs=1 seek=4096 conv=notrunc status=none
cmp -s tampered.exe signed/engine_setup.exe && { echo "FAIL: the copy was not changed"; exit 1; }
if osslsigncode verify -CAfile cert.pem -in tampered.exe >tampered.verify 2>&1; then
  echo "FAIL: a tampered exe still verifies"
  exit 1
fi
echo "a tampered copy fails verification"
