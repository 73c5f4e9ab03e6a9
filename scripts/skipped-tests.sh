#!/usr/bin/env bash
# Lists the tests that the last CTest run in a build folder skipped, each with the reason the test
# gave: skipped-tests.sh [BUILD_DIR] (default ./build). It reads the folder's
# Testing/Temporary/LastTest.log, where CTest keeps every test's output.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
log=${1:-$root/build}/Testing/Temporary/LastTest.log
if [ ! -f "$log" ]; then
  echo "skipped tests: no test run in ${1:-$root/build}" >&2
  exit 1
fi
# A test's block opens with "N/M Test: NAME"; a skipped GoogleTest case prints "FILE:LINE: Skipped",
# its reason (one or more lines), then "[  SKIPPED ] Case (T ms)"; CTest ends the block with "Test
# Pass Reason:" and "Skip regular expression found in output".
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); reason = ""; inReason = 0; next }
  /: Skipped$/ { inReason = 1; next }
  /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ { inReason = 0; next }
  inReason { reason = reason (reason == "" ? "" : " ") $0; next }
  /^Skip regular expression found in output/ { list[++n] = name ": " (reason == "" ? "(no reason given)" : reason) }
  END {
    if (n == 0) { print "== no test was skipped"; exit }
    print "== " n " test" (n == 1 ? "" : "s") " skipped, with the reason each gave:"
    for (i = 1; i <= n; ++i) print "   " list[i]
  }
' "$log"
