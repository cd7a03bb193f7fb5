#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
set -euo pipefail
PKGS=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libpq-dev
  qt6-charts-dev qt6-serialport-dev libqt6opengl6-dev
  libsimpleini-dev libsodium-dev
  unixodbc-dev odbcinst unixodbc libsqliteodbc
  sqlite3 libsqlite3-dev
  fonts-wqy-zenhei fonts-noto-cjk poppler-utils socat
  # The earlier face: the font test shows on it that an empty glyph (its ℃) is found.
  fonts-wqy-microhei
  postgresql postgresql-client
  libbenchmark-dev
  xvfb xauth qt6-translations-l10n
  # bench_startup watches the X server for the login window (Xlib, the Damage extension).
  libx11-dev libxdamage-dev
)
missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
