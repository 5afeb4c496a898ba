#!/usr/bin/env bash
# LISTALL's web page of a real-sized board (1,000 areas of 20 entries,
# generated with a fixed seed) in headless Chromium: how long listall takes
# to write the text and the page, how long the browser takes to load the page
# and to filter it as a visitor types, each the median of several runs. The
# report (Markdown) goes to standard output, progress to standard error.
#
#   bash bench/page.sh [RUNS]      (5 runs by default)
#
# Load: from the start of the navigation to the end of the page's own script
# (the whole page parsed, the filter set up). Filter: setting the box's text
# and firing its input event, then the layout that shows the result.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
RUNS=${1:-5}
AREAS=1000
ENTRIES=20
SEED=20240601
# What a person accepts: the page there within two seconds, a keystroke
# answered within a fifth of one.
LOAD_AIM_MS=2000
FILTER_AIM_MS=200

log() { printf '%s\n' "$*" >&2; }
command -v chromium >/dev/null || { log "page.sh: chromium is missing (Debian: apt-get install chromium)"; exit 1; }

BUILD=$PWD/build-bench
log "building listall and the list generator (Release) in build-bench"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTIDYLIST_BENCH=ON -DTIDYLIST_TESTS=OFF >&2
cmake --build "$BUILD" -j"$(nproc)" --target listall_program make_list >&2

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
log "generating $AREAS areas of $ENTRIES entries"
"$BUILD/bench/make_list" --seed "$SEED" --areas "$AREAS" "$ENTRIES" board >&2
{ printf 'A Real-Sized BBS\r\nSysop\r\nNAME\r\n'; seq -f 'board/AREA%g' 1 "$AREAS" | sed 's/$/\r/'; } >BBS.CFG

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for ((r = 1; r <= RUNS; r++)); do
  t0=$EPOCHREALTIME
  "$BUILD/listall" BBS.CFG --text ALLFILES.TXT --html files.html >/dev/null
  t1=$EPOCHREALTIME
  echo $(((${t1/./} - ${t0/./}) / 1000)) >>listall.ms
done
page_bytes=$(stat -c %s files.html)
text_bytes=$(stat -c %s ALLFILES.TXT)
lists_bytes=$(du -cb board/AREA*/SFFILES.BBS | tail -1 | cut -f1)

# The measuring script goes into a copy of the page, behind the page's own.
WORDS=(e game zmodem chess "")
words_js=$(printf '"%s",' "${WORDS[@]}")
sed "s#</body>#<script>(function () {\
  var out = ['load ' + performance.now()], box = document.getElementById('filter');\
  [${words_js%,}].forEach(function (w) {\
    var t = performance.now();\
    box.value = w; box.dispatchEvent(new Event('input')); void document.body.offsetHeight;\
    out.push('filter ' + (w || '(cleared)') + ' ' + (performance.now() - t) + ' ' + document.getElementById('shown').textContent.split(' ')[0]);\
  });\
  var p = document.createElement('pre'); p.id = 'bench'; p.textContent = '\\\\n' + out.join('\\\\n'); document.body.appendChild(p);\
})();</script></body>#" files.html >measured.html

sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
for ((r = 1; r <= RUNS; r++)); do
  log "  browser, run $r of $RUNS"
  profile=$(mktemp -d)
  t0=$EPOCHREALTIME
  chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$profile" "${sandbox[@]}" \
    --dump-dom "file://$WORK/measured.html" 2>/dev/null >dom.html
  t1=$EPOCHREALTIME
  rm -rf "$profile"
  echo $(((${t1/./} - ${t0/./}) / 1000)) >>browser.ms
  sed -n '/<pre id="bench">/,/<\/pre>/p' dom.html | sed 's/<[^>]*>//g' >results
  awk '$1 == "load" { print $2 >> "load.ms" } $1 == "filter" { print $3 >> ("filter-" $2 ".ms"); print $4 > ("shown-" $2) }' results
  [ -s load.ms ] || { log "page.sh: the measuring script said nothing"; exit 1; }
done

load=$(median <load.ms)
echo "## LISTALL's page of $AREAS areas of $ENTRIES entries"
echo
echo "$(nproc) CPUs; $(chromium --version 2>/dev/null | head -1); medians of $RUNS runs."
echo
echo "| What | Time | Aim |"
echo "|---|---:|---:|"
printf '| listall --text --html (lists %s bytes; text %s, page %s bytes) | %s ms | |\n' \
  "$lists_bytes" "$text_bytes" "$page_bytes" "$(median <listall.ms)"
printf '| the browser started, the page loaded and dumped (whole process) | %s ms | |\n' "$(median <browser.ms)"
printf '| the page loaded: parsed, its script run | %.0f ms | %s ms |\n' "$load" "$LOAD_AIM_MS"
missed=0
awk -v l="$load" -v a="$LOAD_AIM_MS" 'BEGIN { exit !(l > a) }' && missed=1
for w in "${WORDS[@]}"; do
  key=${w:-(cleared)}
  t=$(median <"filter-$key.ms")
  shown=$(cat "shown-$key" 2>/dev/null || true)
  printf '| filter "%s" (%s files shown) | %.0f ms | %s ms |\n' "$key" "${shown:-all}" "$t" "$FILTER_AIM_MS"
  awk -v t="$t" -v a="$FILTER_AIM_MS" 'BEGIN { exit !(t > a) }' && missed=1
done
echo
if ((missed)); then echo "Missed an aim."; else echo "Every aim met."; fi
