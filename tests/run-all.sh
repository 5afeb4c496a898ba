#!/usr/bin/env bash
# Builds everything with the sanitizers and warnings as errors, and runs every
# test. A plain build of tidylist comes first: the memory-limit tests need a
# program without the address sanitizer, which reserves more address space
# than any such limit allows.
#
#   bash tests/run-all.sh              everything
#   bash tests/run-all.sh -LE slow     without the long tests (any ctest arguments)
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
ctest --output-on-failure -j "$jobs" "$@"
