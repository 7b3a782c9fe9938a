#!/bin/bash
# Builds the release package twice in two folders and fails unless both give the same bytes.
set -euo pipefail
work=${1:?work folder}
root=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work"
"$root/scripts/release.sh" "$work/first"
"$root/scripts/release.sh" "$work/second"
cmp "$work/first/engine_setup.exe" "$work/second/engine_setup.exe"
cmp "$work/first/engine_deploy.exe" "$work/second/engine_deploy.exe"
cmp "$work/first/engine_setup.zip" "$work/second/engine_setup.zip"
echo "both builds gave the same engine_setup.exe, engine_deploy.exe and engine_setup.zip"

# The read-me as Notepad on any Windows shows it: UTF-8 with a byte-order mark, CR LF line ends,
# the Russian part first and the English one after it.
readme=$work/READ-ME.txt
unzip -p "$work/first/engine_setup.zip" READ-ME.txt >"$readme"
[ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' \n')" = efbbbf ] || { echo "READ-ME.txt has no UTF-8 byte-order mark" >&2; exit 1; }
iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null || { echo "READ-ME.txt is not UTF-8" >&2; exit 1; }
lines=$(wc -l <"$readme")
crlf=$(grep -c $'\r$' "$readme" || true)
[ "$lines" -gt 0 ] && [ "$crlf" -eq "$lines" ] || { echo "READ-ME.txt: $crlf of $lines lines end in CR LF" >&2; exit 1; }
[ "$(tail -c 2 "$readme" | od -An -tx1 | tr -d ' \n')" = 0d0a ] || { echo "READ-ME.txt does not end with CR LF" >&2; exit 1; }
russian=$(grep -n 'Что делает программа' "$readme" | head -1 | cut -d: -f1)
english=$(grep -n 'What it does' "$readme" | head -1 | cut -d: -f1)
[ -n "$russian" ] && [ -n "$english" ] && [ "$russian" -lt "$english" ] ||
  { echo "READ-ME.txt must hold the Russian part first, then the English one" >&2; exit 1; }
grep -q 'certutil -hashfile engine_setup.zip SHA256' "$readme" || { echo "READ-ME.txt does not say how to check the package" >&2; exit 1; }
echo "READ-ME.txt: UTF-8 with a byte-order mark, $lines lines in CR LF, Russian first"

# SHA256SUMS in CR LF, for Notepad on older Windows, and still read by sha256sum -c.
sums=$work/sums
rm -rf "$sums" && mkdir -p "$sums"
(cd "$sums" && unzip -q "$work/first/engine_setup.zip")
[ "$(grep -c $'\r$' "$sums/SHA256SUMS")" -eq 3 ] || { echo "SHA256SUMS does not end its lines in CR LF" >&2; exit 1; }
(cd "$sums" && sha256sum -c --quiet SHA256SUMS) || { echo "SHA256SUMS does not check" >&2; exit 1; }
echo "SHA256SUMS: CR LF, and it checks"

# The package holds the two programs, the read-me and the sums, nothing else.
listed=$(cd "$sums" && ls | tr '\n' ' ')
[ "$listed" = "READ-ME.txt SHA256SUMS engine_deploy.exe engine_setup.exe " ] ||
  { echo "the package holds: $listed" >&2; exit 1; }
echo "the package: engine_setup.exe, engine_deploy.exe, READ-ME.txt, SHA256SUMS"
