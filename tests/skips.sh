#!/usr/bin/env bash
# Lists the tests that a ctest run skipped, each with its reason (the
# "[skip:TAG]" that tests/support/skips.h puts in front of every skip's
# message), from the run's log. A skip that names no reason fails. With
# --allowed FILE and --run NAME, so does a skip whose reason FILE does not
# declare for that run (lines "RUN TAG why", RUN may be "*"), naming the test.
# Without them, SKIPS_ALLOWED and SKIPS_RUN of the environment stand for them
# (as CI sets them for the test scripts that call this one).
#
#   bash tests/skips.sh BUILD/Testing/Temporary/LastTest.log
#   bash tests/skips.sh --allowed .ci/allowed-skips --run sanitizers LOG
set -euo pipefail
allowed=${SKIPS_ALLOWED:-} run=${SKIPS_RUN:-}
while [ $# -gt 1 ]; do
  case $1 in
    --allowed) allowed=$2; shift 2 ;;
    --run) run=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || { echo "usage: $0 [--allowed FILE --run NAME] LOG" >&2; exit 2; }
log=$1
[ -f "$log" ] || { echo "skips.sh: no log $log" >&2; exit 2; }
if [ -n "$allowed" ] && [ -z "$run" ]; then echo "skips.sh: --allowed needs --run" >&2; exit 2; fi

LC_ALL=C awk -v allowed="$allowed" -v run="$run" '
  BEGIN {
    if (allowed != "") {
      while ((getline line < allowed) > 0) {
        sub(/#.*/, "", line)
        if (split(line, f, /[ \t]+/) < 2 || f[1] == "") continue
        if (f[1] == run || f[1] == "*") ok[f[2]] = 1
      }
    }
  }
  # One block per test: "N/M Test: NAME", its output, then its result.
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); skipped = 0; tag = ""; why = ""; next }
  /^\[  SKIPPED \] / && name != "" { skipped = 1; next }
  /\[skip:[a-z0-9-]+\]/ && tag == "" {
    tag = $0; sub(/.*\[skip:/, "", tag); sub(/\].*/, "", tag)
    if ((getline why) > 0 && why ~ /^\[  SKIPPED \] /) { skipped = 1; why = "" }
    next
  }
  /^<end of output>$/ {
    if (skipped) {
      ++count
      if (tag == "") { printf "skips: NO REASON  %s\n", name; ++bad; }
      else if (allowed != "" && !(tag in ok)) { printf "skips: NOT ALLOWED %-18s %s%s\n", tag, name, Why(); ++bad }
      else printf "skips: %-18s %s%s\n", tag, name, Why()
    }
    name = ""
  }
  END {
    printf "skips: %d tests skipped", count
    if (allowed != "") printf " (%s may skip for: %s)", run, Join()
    printf "\n"
    if (bad) {
      printf "skips: %d of them for no reason or for one that %s does not allow in this run\n", bad, (allowed != "" ? allowed : "skips.h")
      exit 1
    }
  }
  function Why() { return why == "" ? "" : ": " why }
  function Join(  t, s) { s = ""; for (t in ok) s = s (s == "" ? "" : ", ") t; return s == "" ? "nothing" : s }
' "$log"
