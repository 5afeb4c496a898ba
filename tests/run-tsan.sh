#!/usr/bin/env bash
# Builds the tests that share work out over threads with ThreadSanitizer
# (warnings as errors), only those, and runs them; then lists their skips
# (SKIPS_ALLOWED and SKIPS_RUN as in run-all.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build-tsan}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTIDYLIST_TSAN=ON -DTIDYLIST_WERROR=ON
cmake --build "$build" -j "$(nproc)" --target unit_tests inprocess_tests
cd "$build"
# Any report fails the test that caused it.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}"
status=0
ctest -L unit --output-on-failure -j "$(nproc)" --timeout 600 || status=$?
bash "$here/tests/skips.sh" Testing/Temporary/LastTest.log || status=1
# The areas prepared ahead on the pool while others commit, in process.
ctest -R 'AreasAhead|ListChanges.*4Cpus' --output-on-failure -j "$(nproc)" --timeout 600 || status=$?
bash "$here/tests/skips.sh" Testing/Temporary/LastTest.log || status=1
exit "$status"
