#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need.
# Idempotent: installs only what is missing. Run as root on Debian 12.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev
  juce-modules-source libjack-jackd2-dev libasound2-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
  libfreetype-dev libfontconfig1-dev
  libvorbis-dev libogg-dev libflac-dev
  fonts-lato fonts-dejavu-core xvfb xauth jackd2
  x11-utils x11-apps xdotool
  clang-14 libclang-rt-14-dev clang-format
  locales
  ardour
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The value-text tests run under a German number locale (decimal comma), as
# Linux hosts set it for German users.
if ! locale -a | grep -qix 'de_DE.utf8'; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
