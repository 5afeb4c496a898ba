#!/usr/bin/env bash
# Builds everything with the sanitizers and warnings as errors, and runs every
# test. A plain build of tidylist comes first: the memory-limit tests need a
# program without the address sanitizer, which reserves more address space
# than any such limit allows. At the end: the tests that were skipped, with
# their reasons, and the table of the figures that the tests printed.
#
#   bash tests/run-all.sh              everything
#   bash tests/run-all.sh -LE slow     without the long tests (any ctest arguments)
#
# SKIPS_ALLOWED=FILE SKIPS_RUN=NAME: fail on a skip whose reason FILE does not
# allow for that run (see tests/skips.sh). FIGURES_DOC=FILE: fail when the
# figures of a whole run differ from those that FILE quotes.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build-test}"
plain="${PLAIN_BUILD_DIR:-$here/build-plain}"
jobs="$(nproc)"
cmake -S "$here" -B "$plain" -DCMAKE_BUILD_TYPE=Release -DTIDYLIST_TESTS=OFF -DTIDYLIST_WERROR=ON >/dev/null
cmake --build "$plain" -j "$jobs" --target tidylist_program
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTIDYLIST_SANITIZE=ON -DTIDYLIST_WERROR=ON \
  -DTIDYLIST_TESTS=ON -DTIDYLIST_PLAIN="$plain/tidylist"
cmake --build "$build" -j "$jobs"
cd "$build"
# A test that hangs is stopped and named; the long ones have longer limits of their own.
status=0
ctest --output-on-failure -j "$jobs" --timeout 300 "$@" || status=$?

log="$build/Testing/Temporary/LastTest.log"
bash "$here/tests/skips.sh" "$log" || status=1
figures=(bash "$here/tests/figures.sh")
# Only a whole run prints every figure.
[ -n "${FIGURES_DOC:-}" ] && [ $# -eq 0 ] && figures+=(--check "$FIGURES_DOC")
"${figures[@]}" "$log" || status=1
exit "$status"
