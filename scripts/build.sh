#!/usr/bin/env bash
# Configures and builds into BUILD_DIR (default ./build). Extra arguments go to cmake's configure
# step. BUILD_TARGETS (blank-separated) builds only those targets; unset, it builds everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@"
targets=()
for t in ${BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
