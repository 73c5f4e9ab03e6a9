#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the libraries, the platform and zhost (not
# the tests, nor the benchmarks) as a configured build folder compiles them (the folder given,
# else BUILD_DIR, else ./build), and over the project's headers they include. JOBS runs that many
# at once (default: one per core). Exits non-zero on any finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${BUILD_DIR:-$root/build}}
[ -f "$build/compile_commands.json" ] || { echo "tidy: no $build/compile_commands.json (configure first)" >&2; exit 2; }
db=$(mktemp -d)
trap 'rm -rf "$db"' EXIT
# The compile commands without the options of GCC's that clang does not know.
sed -e 's/ -fno-gnu-unique//g' "$build/compile_commands.json" >"$db/compile_commands.json"
run-clang-tidy -p "$db" -quiet -j"${JOBS:-$(nproc)}" "$root/(Platform|Modules|Host)/(?!(.*/)?(tests|testing)/)"
