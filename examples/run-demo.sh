#!/usr/bin/env bash
# Builds TIDYLIST and runs it on a copy of the example areas, then shows the
# new lists and their backups. The repository's own copy is never changed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release -DTIDYLIST_TESTS=OFF >/dev/null
cmake --build "$here/build" -j "$(nproc)" >/dev/null

scratch="$(mktemp -d)"
cp -R "$here/examples/BBS.CFG" "$here/examples/UPLOADS" "$here/examples/GAMES" "$scratch"
cd "$scratch"

# Lists are code page 437; show them readable on a UTF-8 terminal, break bytes as ^B.
show() {
  if command -v iconv >/dev/null; then
    sed 's/\x02/^B/g; s/\r$//' "$1" | iconv -f CP437 -t UTF-8
  else
    cat -v "$1"
  fi
}

"$here/build/tidylist" BBS.CFG | show /dev/stdin
for area in UPLOADS GAMES; do
  echo
  echo "=== $area/SFFILES.BBS (new) ==="
  show "$area/SFFILES.BBS"
  echo "=== $area/SFFILES.TDL (backup) ==="
  show "$area/SFFILES.TDL"
done
echo
echo "(scratch folder: $scratch)"
