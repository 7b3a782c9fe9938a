#!/bin/bash
# Installs, as root on Debian 12, what building and testing need; does nothing when all is there.
set -euo pipefail
packages=(cmake make mingw-w64 googletest wine wine32 wine64 xvfb "$@")

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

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
