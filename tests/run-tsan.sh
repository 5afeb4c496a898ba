#!/usr/bin/env bash
# Builds the tests with ThreadSanitizer (warnings as errors) and runs those
# that share work out over threads.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build-tsan}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTIDYLIST_TSAN=ON -DTIDYLIST_WERROR=ON
cmake --build "$build" -j "$(nproc)"
cd "$build"
# Any report fails the test that caused it.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}"
ctest -L unit --output-on-failure -j "$(nproc)"
# The areas prepared ahead on the pool while others commit, in process.
ctest -R 'AreasAhead|ListChanges.*4Cpus' --output-on-failure -j "$(nproc)"
