#!/bin/bash
# Installs, as root on Debian 12, what building and testing need; does nothing when all is there.
set -euo pipefail
# inotify-tools: a test's host program acts the moment the program opens a file, as an attacker's would.
packages=(cmake make mingw-w64 googletest wine wine32 wine64 xvfb locales inotify-tools "$@")

# The tests also run on a Russian Windows (code page 1251) and under the double-byte code page
# 932, which Wine takes from these host locales.
ensure_locale() {
  local name
  for name in ru_RU ja_JP; do
    locale -a 2>/dev/null | grep -qix "$name.utf8" && continue
    if [ "$(id -u)" -ne 0 ]; then
      echo "install-deps: the locale $name.UTF-8 is missing; run as root to generate it" >&2
      exit 1
    fi
    localedef -i "$name" -f UTF-8 "$name.UTF-8"
  done
}

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  ensure_locale
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing ${missing[*]}; run as root to install them" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}"
# wine32 is an i386 package.
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# With recommends: Wine draws and reads windows as tested only with its fonts and X libraries.
apt-get install -y -qq "${missing[@]}" >/dev/null
ensure_locale
