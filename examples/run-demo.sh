#!/usr/bin/env bash
# Runs TIDYLIST on a copy of the example areas, then shows the new lists and
# their backups. The example itself is never changed. In the source tree the
# programs are built first; installed (share/doc/tidylist/examples), the
# installed tidylist is used.
set -euo pipefail
examples="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$examples/.." && pwd)"
if [ -f "$root/CMakeLists.txt" ] && [ -d "$root/SOURCE" ]; then
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DTIDYLIST_TESTS=OFF >/dev/null
  cmake --build "$root/build" --target tidylist_program -j "$(nproc)" >/dev/null
  tidylist="$root/build/tidylist"
elif [ -x "$examples/../../../../bin/tidylist" ]; then
  tidylist="$(cd "$examples/../../../../bin" && pwd)/tidylist"
else
  tidylist="$(command -v tidylist)" || { echo "run-demo.sh: tidylist is not installed" >&2; exit 1; }
fi

scratch="$(mktemp -d)"
cp -R "$examples/BBS.CFG" "$examples/UPLOADS" "$examples/GAMES" "$scratch"
chmod -R u+w "$scratch"  # the installed example is read-only
cd "$scratch"

# Lists are code page 437; show them readable on a UTF-8 terminal, break bytes as ^B.
show() {
  if command -v iconv >/dev/null; then
    sed 's/\x02/^B/g; s/\r$//' "$1" | iconv -f CP437 -t UTF-8
  else
    cat -v "$1"
  fi
}

"$tidylist" BBS.CFG | show /dev/stdin
for area in UPLOADS GAMES; do
  echo
  echo "=== $area/SFFILES.BBS (new) ==="
  show "$area/SFFILES.BBS"
  echo "=== $area/SFFILES.TDL (backup) ==="
  show "$area/SFFILES.TDL"
done
echo
echo "(scratch folder: $scratch)"
