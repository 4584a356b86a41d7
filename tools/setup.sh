#!/usr/bin/env bash
# Installs the Debian packages Quillon needs to build, test and run.
# As root it installs what is missing; otherwise it names the apt-get line.
set -euo pipefail

QUILLON_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libcairo2-dev libpango1.0-dev libfontconfig-dev libglib2.0-dev
  libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-dejavu-extra xvfb xauth clang libclang-rt-14-dev tzdata bfs
  desktop-file-utils appstream xdotool x11-utils xclip
  dbus-daemon at-spi2-core libatspi2.0-dev
)

missing=()
for p in "${QUILLON_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Quillon needs these Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
