#!/usr/bin/env bash
# Installs what the build, the tests and the benchmarks need (Debian packages).
set -euo pipefail
packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libicu-dev libcurl4-openssl-dev
          python3 python3-pyftpdlib python3-protego libbenchmark-dev dos2unix curl clang
          qt6-base-dev fonts-liberation2 libxml2-dev shared-mime-info
          qt6-translations-l10n adwaita-icon-theme)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
