#!/usr/bin/env bash
# Renders every window of every library, in French and in English, to docs/screenshots/*.png on
# Qt's offscreen platform (no display needed). Each library's window tests (build/bin/*_gui_tests)
# lay out its windows in both languages; with ZELMAR_SCREENSHOT_DIR set they also save them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" -DBUILD_TESTING=ON "$@"
build=${BUILD_DIR:-$root/build}
out="$root/docs/screenshots"
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen
export ZELMAR_SCREENSHOT_DIR="$out"
export ZELMAR_REGISTRY="$build/screenshots-registry.tsv"
found=0
for t in "$build"/bin/*_gui_tests; do
  [ -x "$t" ] || continue
  found=1
  "$t" --gtest_filter='*LaidOut*' --gtest_brief=1
done
[ "$found" = 1 ] || { echo "no window tests found in $build/bin" >&2; exit 1; }
ls "$out"/*.png
