#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: it does
# nothing but a quick check when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-private-dev libgl-dev
  libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server firebird-dev
  zlib1g-dev libdeflate-dev libjpeg62-turbo-dev libharfbuzz-dev libfreetype-dev libpng-dev
  libfontconfig-dev libfribidi-dev libmimalloc-dev unzip libxml2-utils
  fontconfig fonts-dejavu-core fonts-liberation fonts-opensymbol
  poppler-utils qpdf libcups2-dev cups-daemon cups-client cups-filters file
  xvfb openbox xdotool x11-utils x11-xkb-utils xclip imagemagick gdb procps
  libxcb-xtest0-dev libxcb-xkb-dev libxkbcommon-x11-dev
  libreoffice-calc-nogui libreoffice-writer-nogui libreoffice-draw-nogui
  clang-format clang libclang-rt-14-dev
  lua5.4 python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# The server package would otherwise start a system service; the tests start
# their own server process when they need one.
if [ ! -e /usr/sbin/policy-rc.d ] || grep -q orvek-setup /usr/sbin/policy-rc.d 2>/dev/null; then
  printf '#!/bin/sh\n# orvek-setup\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
  trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
fi
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
