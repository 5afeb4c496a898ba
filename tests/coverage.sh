#!/usr/bin/env bash
# A coverage report of the whole suite (but the line of more than 4 GiB): builds with
# gcov instrumentation in build-coverage, runs the tests, and writes an HTML
# report of the programs' sources (exception edges left out: a compiler's
# cannot all be reached) to build-coverage/coverage/index.html, with a
# summary on standard output. Needs gcovr (Debian's `gcovr`).
#
#   bash tests/coverage.sh [more ctest arguments]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build-coverage}"
command -v gcovr >/dev/null || { echo "coverage.sh: gcovr is needed (apt-get install gcovr)" >&2; exit 2; }
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTIDYLIST_TESTS=ON \
  -DCMAKE_CXX_FLAGS="--coverage -O0 -fprofile-update=atomic" -DCMAKE_C_FLAGS="--coverage -O0 -fprofile-update=atomic" \
  -DCMAKE_EXE_LINKER_FLAGS="--coverage" >/dev/null
cmake --build "$build" -j "$(nproc)"
find "$build" -name '*.gcda' -delete
(cd "$build" && ctest -E HugeList -j "$(nproc)" --output-on-failure "$@")
mkdir -p "$build/coverage"
gcovr --root "$here" --object-directory "$build" --filter "$here/SOURCE/" \
  --exclude-throw-branches --exclude-unreachable-branches \
  --html-details "$build/coverage/index.html" --print-summary
echo "coverage.sh: report in $build/coverage/index.html"
