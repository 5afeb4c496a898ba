#!/usr/bin/env bash
# The figures of a ctest run as one table: the report lines that the tests
# print ("[ tag ] text"; "[ tag ~ ] text" where the numbers vary from run to
# run, such as where random kills land) gathered from the run's log. What a
# test program prints at its end (its tally, from a gtest environment's
# TearDown) is only the share of the one test that its process ran: those
# lines are added up where they differ only in their numbers. The lines come
# by tag, then in the order of the tests' names.
#
#   bash tests/figures.sh LOG                 prints the table
#   bash tests/figures.sh --check DOC LOG     and compares it with the one that
#                                             DOC quotes between "<!-- figures -->"
#                                             and "<!-- end of figures -->" (the
#                                             numbers of "~" lines not compared)
set -euo pipefail
doc=""
if [ "${1:-}" = --check ]; then
  doc=$2
  shift 2
fi
[ $# -eq 1 ] || { echo "usage: $0 [--check DOC] LOG" >&2; exit 2; }
log=$1
[ -f "$log" ] || { echo "figures.sh: no log $log" >&2; exit 2; }

table() {
  LC_ALL=C awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); at = 0; tally = 0; next }
    /^\[----------\] Global test environment tear-down/ { tally = 1; next }
    /^\[ [a-z][a-z0-9-]*( ~)? \] / && name != "" {
      # The line with its numbers taken out is the key of a tally; the numbers are added up.
      key = ""; rest = $0; n = 0
      while (match(rest, /[0-9]+/)) {
        key = key substr(rest, 1, RSTART - 1) "#"
        nums[++n] = substr(rest, RSTART, RLENGTH)
        rest = substr(rest, RSTART + RLENGTH)
      }
      key = key rest
      ++at
      if (!tally) key = name "\t" at "\t" key
      tag = $0; sub(/ \].*/, "", tag); sub(/ ~$/, "", tag)
      if (!(key in order)) { order[key] = tag "\t" name "\t" sprintf("%06d", at); count[key] = n; for (k = 1; k <= n; ++k) sum[key, k] = 0 }
      for (k = 1; k <= n && k <= count[key]; ++k) sum[key, k] += nums[k]
      next
    }
    END {
      for (key in order) {
        out = ""; rest = key; k = 0
        sub(/^.*\t/, "", rest)
        while ((i = index(rest, "#")) > 0) { out = out substr(rest, 1, i - 1) sum[key, ++k]; rest = substr(rest, i + 1) }
        print order[key] "\t" out rest
      }
    }
  ' "$log" | LC_ALL=C sort -t "$(printf '\t')" -k1,1 -k2,2 -k3,3 | cut -f4-
}

lines=$(table)
echo "Figures of this run (the report lines of every test, added up over the test processes):"
if [ -z "$lines" ]; then
  echo "    (none)"
else
  printf '%s\n' "$lines" | sed 's/^/    /'
fi
[ -n "$doc" ] || exit 0

# The numbers of "~" lines vary, and so does the room that a padded one takes: compared without them.
masked() { LC_ALL=C sed -E '/^\[ [a-z0-9-]+ ~ \]/{s/[0-9]+/N/g; s/ +/ /g;}'; }
quoted=$(LC_ALL=C awk '/^<!-- end of figures -->/ { on = 0 } on && /^    \[/ { print substr($0, 5) } /^<!-- figures -->/ { on = 1 }' "$doc")
if [ "$(printf '%s\n' "$lines" | masked)" = "$(printf '%s\n' "$quoted" | masked)" ]; then
  echo "figures: the same as in $doc"
else
  echo "figures: not what $doc quotes (- quoted, + this run):"
  diff <(printf '%s\n' "$quoted" | masked) <(printf '%s\n' "$lines" | masked) | grep '^[<>]' | sed 's/^</-/; s/^>/+/' || true
  exit 1
fi
