#!/usr/bin/env bash
# Builds everything with the sanitizers and warnings as errors, and runs every test.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build-test}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTIDYLIST_SANITIZE=ON -DTIDYLIST_WERROR=ON
cmake --build "$build" -j "$(nproc)"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
