#!/usr/bin/env bash
# Installs the Debian packages that are missing for what is asked:
#   setup.sh host    building and running zhost and the libraries (scripts/run-host.sh)
#   setup.sh         that, and what the tests and the benchmarks need (scripts/run-tests.sh): the
#                    converter's race tests slow system calls with strace, its FUSE test mounts with
#                    bindfs, and a number test runs under a locale with a decimal comma, generated
#                    here (fr_FR.UTF-8) when the machine has none
#   setup.sh ci      that, and the second compiler and the static checker that .ci/run uses
set -euo pipefail
what=${1:-tests}
host=(cmake g++ make pkg-config libicu-dev libcurl4-openssl-dev libxml2-dev libelf-dev qt6-base-dev shared-mime-info
      fonts-liberation2 qt6-translations-l10n adwaita-icon-theme)
tests=(libgtest-dev libgmock-dev libseccomp-dev python3 python3-pyftpdlib python3-protego libbenchmark-dev dos2unix
       curl xvfb xdotool strace bindfs fuse3 locales)
ci=(clang clang-tidy)
case "$what" in
  host) packages=("${host[@]}") ;;
  tests) packages=("${host[@]}" "${tests[@]}") ;;
  ci) packages=("${host[@]}" "${tests[@]}" "${ci[@]}") ;;
  *) echo "usage: setup.sh [host|tests|ci]" >&2; exit 2 ;;
esac
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
# A locale whose decimal separator is a comma, unless one is there already.
if [ "$what" != host ] && ! LC_ALL=C locale -a | grep -qix -e 'fr_FR.utf8' -e 'de_DE.utf8'; then
  $SUDO localedef -i fr_FR -c -f UTF-8 -A /usr/share/locale/locale.alias fr_FR.UTF-8
fi
