#!/usr/bin/env bash
# Sets up, builds and runs every test (the FTP tests start their own server on 127.0.0.1), then
# lists the tests that skipped and why, whether the run passed or not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# The tests and the benchmarks, whatever an earlier configuration of the folder chose; later
# arguments win (.ci/run passes -DZELMAR_BENCH=OFF for its second and third builds).
"$root/scripts/build.sh" -DBUILD_TESTING=ON -DZELMAR_BENCH=ON "$@"
build=${BUILD_DIR:-$root/build}
# Tests use a registry file of their own; never the user's.
export ZELMAR_REGISTRY="$build/test-registry.tsv"
status=0
ctest --test-dir "$build" --output-on-failure --timeout 300 -j"$(nproc)" || status=$?
"$root/scripts/skipped-tests.sh" "$build"
exit $status
