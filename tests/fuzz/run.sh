#!/usr/bin/env bash
# Builds the fuzz targets with clang++ and runs each for SECONDS (default 60)
# on a scratch copy of its seed corpus. Exits non-zero on any crash, sanitizer
# report, hang or property failure; inputs that fail are kept under
# $BUILD_DIR/fuzz-artifacts.
#
#   tests/fuzz/run.sh [SECONDS]        BUILD_DIR defaults to build-fuzz in the repository
set -euo pipefail

per_target=${1:-60}
case $per_target in '' | *[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;; esac

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}

# From the top level when it offers the option; on its own otherwise (same binaries).
if grep -qs TIDYLIST_FUZZ "$root/CMakeLists.txt"; then
  cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DTIDYLIST_FUZZ=ON -DTIDYLIST_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
else
  cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target fuzz_list fuzz_config fuzz_description -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

artifacts=$build/fuzz-artifacts
logs=$build/fuzz-logs
mkdir -p "$artifacts" "$logs"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
summary=()
for target in fuzz_list fuzz_config fuzz_description; do
  case $target in
    fuzz_list) max_len=4096 ;;
    fuzz_description) max_len=8192 ;;
    *) max_len=1024 ;;
  esac
  if [ "$target" = fuzz_description ]; then
    # Archives are made afresh with the installed tools rather than kept here.
    bash "$here/make_description_corpus.sh" "$scratch/$target" >/dev/null
  else
    cp -r "$here/corpus/$target" "$scratch/$target"
  fi
  mkdir -p "$scratch/$target-art"
  log=$logs/$target.log
  rc=0
  "$build/fuzz/$target" -max_total_time="$per_target" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
    -print_final_stats=1 -artifact_prefix="$scratch/$target-art/" "$scratch/$target" >"$log" 2>&1 || rc=$?

  runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
  [ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9][0-9]*\).*/\1/p' "$log" | tail -n 1)
  [ -n "$runs" ] || runs=0
  failures=0
  for f in "$scratch/$target-art"/*; do
    [ -e "$f" ] || continue
    failures=$((failures + 1))
    cp "$f" "$artifacts/$target-$(basename "$f")"
  done
  if [ "$rc" -ne 0 ] && [ "$failures" -eq 0 ]; then failures=1; fi
  if [ "$failures" -ne 0 ]; then
    status=1
    echo "$target failed; log: $log" >&2
    grep -m 3 -E 'property failed|ERROR|runtime error' "$log" >&2 || true
    for f in "$scratch/$target-art"/*; do
      [ -e "$f" ] || continue
      kept=$artifacts/$target-$(basename "$f")
      echo "  input $kept (first bytes below); to shrink it:" >&2
      echo "  $build/fuzz/$target -minimize_crash=1 -runs=20000 -exact_artifact_path=$kept.min $kept" >&2
      head -c 128 "$f" | od -An -tx1 -v >&2
    done
  fi
  summary+=("$target: $runs runs, $failures failures")
done

printf '%s\n' "${summary[@]}"
exit "$status"
