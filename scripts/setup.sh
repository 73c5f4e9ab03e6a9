#!/usr/bin/env bash
# Installs the Debian packages that are missing for what is asked:
#   setup.sh host    building and running zhost and the libraries (scripts/run-host.sh)
#   setup.sh         that, and what the tests and the benchmarks need (scripts/run-tests.sh)
#   setup.sh ci      that, and the second compiler and the static checker that .ci/run uses
set -euo pipefail
what=${1:-tests}
host=(cmake g++ make pkg-config libicu-dev libcurl4-openssl-dev libxml2-dev libelf-dev qt6-base-dev shared-mime-info
      fonts-liberation2 qt6-translations-l10n adwaita-icon-theme)
tests=(libgtest-dev libgmock-dev libseccomp-dev python3 python3-pyftpdlib python3-protego libbenchmark-dev dos2unix
       curl xvfb xdotool)
ci=(clang clang-tidy)
case "$what" in
  host) packages=("${host[@]}") ;;
  tests) packages=("${host[@]}" "${tests[@]}") ;;
  ci) packages=("${host[@]}" "${tests[@]}" "${ci[@]}") ;;
  *) echo "usage: setup.sh [host|tests|ci]" >&2; exit 2 ;;
esac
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
