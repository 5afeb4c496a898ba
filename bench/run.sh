#!/usr/bin/env bash
# Whole-run benchmark of tidylist on generated lists, side by side with a
# durable copy of the same list (cp, then sync of the copy) and with GNU sort
# of it, then many small areas, then the micro-benchmarks. Every timed run
# starts from the generated list, restored untimed. The report (Markdown)
# goes to standard output, progress to standard error.
#
#   bash bench/run.sh [--quick] [--no-micro]
#     --quick     only 10 thousand and 100 thousand entries, and 1,000 areas
#     --no-micro  leave out the micro-benchmarks
#
# BENCH_RSS=wrapper measures peak memory with our own wait4 wrapper even where
# "/usr/bin/time -v" is installed.
set -euo pipefail
export LC_ALL=C  # the lists are bytes; sort compares bytes, awk prints "." decimals

cd "$(dirname "$0")/.."
ROOT=$PWD

SEED=20240601
SIZES=(10000 100000 1000000)
AREA_COUNTS=(1000 10000)
AREA_ENTRIES=10
RUNS=5       # timed runs of each command at each size
AREA_RUNS=3  # timed runs of the many-areas configurations
MICRO=1
for arg in "$@"; do
  case $arg in
    --quick) SIZES=(10000 100000); AREA_COUNTS=(1000) ;;
    --no-micro) MICRO=0 ;;
    *) echo "usage: bash bench/run.sh [--quick] [--no-micro]" >&2; exit 2 ;;
  esac
done

log() { printf '%s\n' "$*" >&2; }

CPUS=$(nproc)
# The CPU sets that the largest list and the many areas also run on, pinned.
PINNED=()
if command -v taskset >/dev/null 2>&1; then
  ((CPUS > 2)) && PINNED+=(2)
  ((CPUS > 4)) && PINNED+=(4)
fi
# tidylist's own choice: one thread per usable CPU, at most 8.
threads_for() { echo $(($1 < 8 ? $1 : 8)); }

BUILD=$PWD/build-bench
log "building tidylist and the benchmarks (Release) in build-bench"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTIDYLIST_BENCH=ON -DTIDYLIST_TESTS=OFF >&2
cmake --build "$BUILD" -j"$(nproc)" >&2
TIDYLIST=$BUILD/tidylist
MAKE_LIST=$BUILD/bench/make_list
PEAK_RSS=$BUILD/bench/peak_rss

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/res"

if [[ ${BENCH_RSS:-} != wrapper ]] && /usr/bin/time -v true >/dev/null 2>&1; then
  RSS_TOOL="/usr/bin/time -v"
else
  RSS_TOOL="peak_rss (wait4)"
fi

# Runs a command with its output discarded; sets LAST_US (wall time, in
# microseconds) and LAST_KB (peak resident set). A failing command ends the benchmark.
measure() {
  local t0 t1
  t0=$EPOCHREALTIME
  if [[ $RSS_TOOL == /usr/bin/time* ]]; then
    /usr/bin/time -v -o "$WORK/rss" "$@" >/dev/null 2>"$WORK/err" || { log "failed: $*"; cat "$WORK/err" "$WORK/rss" >&2; exit 1; }
    t1=$EPOCHREALTIME
    LAST_KB=$(awk -F': *' '/Maximum resident set size/ { print $2 }' "$WORK/rss")
  else
    "$PEAK_RSS" "$WORK/rss" "$@" >/dev/null 2>"$WORK/err" || { log "failed: $*"; cat "$WORK/err" >&2; exit 1; }
    t1=$EPOCHREALTIME
    LAST_KB=$(<"$WORK/rss")
  fi
  LAST_US=$((${t1/./} - ${t0/./}))
}

record() { echo "$2 $3" >>"$WORK/res/$1"; }  # KEY MICROSECONDS KILOBYTES

# Smallest and largest time of a result file, in milliseconds.
spread() {
  sort -n -k1,1 "$WORK/res/$1" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.0f–%.0f", lo / 1000, hi / 1000 }'
}

# Median of column 1 (time) or 2 (peak memory) of a result file.
median() {
  sort -n -k"$2,$2" "$WORK/res/$1" | awk -v c="$2" '{ v[NR] = $c } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

write_config() {  # FILE MODE AREA-COUNT
  {
    printf 'Benchmark BBS\r\nSysop\r\n%s\r\n' "$2"
    seq -f 'AREA%g' 1 "$3" | sed 's/$/\r/'
  } >"$1"
}

# The date order of the tool: years 00 to 79 after 80 to 99, then YY/MM/DD.
date_keys() {
  grep -a '^[ -~]' AREA1/SFFILES.BBS | cut -b24-31 |
    awk '{ yy = substr($0, 7, 2); print (yy ~ /^[0-7][0-9]$/ ? "2" : "1") yy substr($0, 3, 1) substr($0, 1, 2) substr($0, 6, 1) substr($0, 4, 2) }'
}

# Untimed checks after a run: the backup is the old list, the new list is in order.
check_area() {  # MODE
  cmp -s pristine.lst AREA1/SFFILES.TDL || { log "the backup differs from the list"; exit 1; }
  case $1 in
    name) grep -a '^[ -~]' AREA1/SFFILES.BBS | cut -b1-12 | sort -c ;;
    datea) date_keys | sort -c ;;
    dated) date_keys | sort -c -r ;;
  esac || { log "the new list is out of order ($1)"; exit 1; }
}

restore() {
  cp pristine.lst AREA1/SFFILES.BBS
  rm -f AREA1/SFFILES.TDL AREA1/00000001.TMP copy.lst sorted.lst
  sync  # no write-back of the restored list during the timed run
}

declare -A LIST_BYTES
for n in "${SIZES[@]}"; do
  dir=$WORK/n$n
  mkdir -p "$dir/AREA1"
  log "generating $n entries"
  "$MAKE_LIST" --seed "$SEED" "$n" "$dir/pristine.lst"
  LIST_BYTES[$n]=$(stat -c %s "$dir/pristine.lst")
  write_config "$dir/NAME.CFG" NAME 1
  write_config "$dir/DATEA.CFG" DATE-A 1
  write_config "$dir/DATED.CFG" DATE-D 1
  cd "$dir"
  runs=$RUNS
  whats=(name datea dated io copy sort)
  if ((n >= 1000000)); then
    for p in "${PINNED[@]}"; do whats+=("name@$p"); done
  fi
  for ((r = 1; r <= runs; r++)); do
    log "  $n entries, run $r of $runs"
    # Interleaved, so that a slow moment of the machine spreads over all commands.
    for what in "${whats[@]}"; do
      restore
      case $what in
        name@*) measure taskset -c "0-$((${what#name@} - 1))" "$TIDYLIST" NAME.CFG ;;
        name) measure "$TIDYLIST" NAME.CFG ;;
        datea) measure "$TIDYLIST" DATEA.CFG ;;
        dated) measure "$TIDYLIST" DATED.CFG ;;
        io) measure "$TIDYLIST" NAME.CFG /NS /NT /NC ;;
        copy)
          measure cp AREA1/SFFILES.BBS copy.lst
          cp_us=$LAST_US cp_kb=$LAST_KB
          measure sync copy.lst
          LAST_US=$((cp_us + LAST_US))
          if ((cp_kb > LAST_KB)); then LAST_KB=$cp_kb; fi
          ;;
        sort) measure sort -s -k1.1,1.12 AREA1/SFFILES.BBS -o sorted.lst ;;
      esac
      record "n$n.$what" "$LAST_US" "$LAST_KB"
      if ((r == 1)) && [[ $what == name || $what == date? ]]; then check_area "$what"; fi
    done
  done
  cd "$WORK"
  rm -rf "$dir"
done

declare -A AREA_BYTES
for a in "${AREA_COUNTS[@]}"; do
  dir=$WORK/a$a
  mkdir -p "$dir"
  log "generating $a areas of $AREA_ENTRIES entries"
  "$MAKE_LIST" --seed "$SEED" --areas "$a" "$AREA_ENTRIES" "$dir/pristine"
  AREA_BYTES[$a]=$(du -cb "$dir"/pristine/AREA*/SFFILES.BBS | tail -1 | cut -f1)
  write_config "$dir/NAME.CFG" NAME "$a"
  cd "$dir"
  mapfile -t area_dirs < <(seq -f 'AREA%g' 1 "$a")
  mapfile -t copies < <(seq -f 'copy/AREA%g/SFFILES.BBS' 1 "$a")
  whats=(name copy)
  for p in "${PINNED[@]}"; do whats+=("name@$p"); done
  for ((r = 1; r <= AREA_RUNS; r++)); do
    log "  $a areas, run $r of $AREA_RUNS"
    for what in "${whats[@]}"; do
      rm -rf AREA* copy
      cp -r pristine/. .
      # The copy's folders exist beforehand, as the areas' folders do for tidylist.
      seq -f 'copy/AREA%g' 1 "$a" | xargs mkdir -p
      sync
      case $what in
        name@*) measure taskset -c "0-$((${what#name@} - 1))" "$TIDYLIST" NAME.CFG ;;
        name) measure "$TIDYLIST" NAME.CFG ;;
        copy)
          measure cp -r "${area_dirs[@]}" copy/
          cp_us=$LAST_US cp_kb=$LAST_KB
          measure sync "${copies[@]}"
          LAST_US=$((cp_us + LAST_US))
          if ((cp_kb > LAST_KB)); then LAST_KB=$cp_kb; fi
          ;;
      esac
      record "a$a.$what" "$LAST_US" "$LAST_KB"
    done
  done
  cd "$WORK"
  rm -rf "$dir"
done

MICRO_OUT=
if ((MICRO)); then
  log "micro-benchmarks (1 million entries in memory)"
  cd "$ROOT"
  # Three repetitions, their medians shown: the machine may be busy with other work.
  MICRO_OUT=$(./build-bench/bench/micro_bench --benchmark_color=false --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true 2>&1 | grep -v -e '_mean ' -e '_stddev ' -e '_cv ')
fi

# ---- report ----
ms() { awk -v u="$1" 'BEGIN { printf "%.1f ms", u / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v v="$1" -v lim="$2" 'BEGIN { print (v <= lim) ? "met" : "MISSED" }'; }

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
fs=$(df -T "$WORK" | awk 'NR == 2 { print $2 }')
echo "Command: \`bash bench/run.sh${*:+ $*}\` ($CPUS CPUs${cpu:+, $cpu}, so $(threads_for "$CPUS") threads; lists on $fs; peak memory by $RSS_TOOL;"
echo "$(sort --version | head -1), default threads). Times are medians of $RUNS runs, with the fastest and slowest run in ms;"
echo "the list is restored, untimed, before every run. \"Durable copy\" is \`cp\` of the list, then \`sync\` of the copy;"
echo "\"sort\" is \`LC_ALL=C sort -s -k1.1,1.12 LIST -o OUT\`."
echo
echo "| Entries | List | Command | Median | Runs | × durable copy | × sort | Per entry | Peak RSS | RSS / list |"
echo "|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|"
declare -A LABEL=([name]="tidylist, by name" [datea]="tidylist, DATE-A" [dated]="tidylist, DATE-D"
                  [io]="tidylist /NS /NT /NC" [copy]="durable copy" [sort]="sort")
for p in "${PINNED[@]}"; do LABEL[name@$p]="tidylist, by name, pinned to $p CPUs ($(threads_for "$p") threads)"; done
for n in "${SIZES[@]}"; do
  bytes=${LIST_BYTES[$n]}
  copy_us=$(median "n$n.copy" 1)
  sort_us=$(median "n$n.sort" 1)
  whats=(name datea dated io copy sort)
  for p in "${PINNED[@]}"; do [[ -f $WORK/res/n$n.name@$p ]] && whats+=("name@$p"); done
  for what in "${whats[@]}"; do
    us=$(median "n$n.$what" 1)
    kb=$(median "n$n.$what" 2)
    awk -v n="$n" -v b="$bytes" -v l="${LABEL[$what]}" -v us="$us" -v kb="$kb" -v c="$copy_us" -v s="$sort_us" \
        -v sp="$(spread "n$n.$what")" 'BEGIN {
      printf "| %d | %.1f MB | %s | %.1f ms | %s | %.2f | %.2f | %.0f ns | %.1f MB | %.2f |\n",
        n, b / 1e6, l, us / 1000, sp, us / c, us / s, us * 1000 / n, kb * 1024 / 1e6, kb * 1024 / b }'
  done
done
echo

big=${SIZES[-1]}
if ((big >= 1000000)) && [[ " ${SIZES[*]} " == *" 100000 "* ]]; then
  copy_us=$(median "n$big.copy" 1)
  sort_us=$(median "n$big.sort" 1)
  echo "Targets at $big entries (measured, not tested; those for several cores stand on 4 or more):"
  echo
  echo "| Target | Measured | |"
  echo "|---|---:|---|"
  for what in name datea dated; do
    us=$(median "n$big.$what" 1)
    r=$(ratio "$us" "$copy_us")
    echo "| ${LABEL[$what]}, $CPUS CPUs: at most 1.5× the durable copy | $r× | $(verdict "$r" 1.5) |"
    r=$(ratio "$us" "$sort_us")
    echo "| ${LABEL[$what]}, $CPUS CPUs: at most 0.3× sort | $r× | $(verdict "$r" 0.3) |"
  done
  if [[ -f $WORK/res/n$big.name@2 ]]; then
    r=$(ratio "$(median "n$big.name@2" 1)" "$copy_us")
    echo "| by name, pinned to 2 CPUs: at most 2× the durable copy | $r× | $(verdict "$r" 2) |"
  fi
  r=$(ratio "$(median "n$big.io" 1)" "$copy_us")
  echo "| /NS /NT /NC: at most 1.3× the durable copy | $r× | $(verdict "$r" 1.3) |"
  r=$(awk -v kb="$(median "n$big.name" 2)" -v b="${LIST_BYTES[$big]}" 'BEGIN { printf "%.2f", kb * 1024 / b }')
  echo "| peak RSS (by name) at most 1.5× the list | $r× | $(verdict "$r" 1.5) |"
  r=$(awk -v a="$(median "n$big.name" 1)" -v b="$(median n100000.name 1)" -v n="$big" \
        'BEGIN { printf "%.2f", (a / n) / (b / 100000) }')
  echo "| time per entry (by name) at most 1.2× that at 100000 | $r× | $(verdict "$r" 1.2) |"
  echo
fi

echo "Many small areas ($AREA_ENTRIES entries each, by name, medians of $AREA_RUNS runs; the durable copy is one \`cp -r\` of"
echo "the area folders into folders made beforehand, then one \`sync\` of all the copies):"
echo
echo "| Areas | Lists | CPUs | tidylist | Per area | Durable copy | × durable copy | Peak RSS |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
for a in "${AREA_COUNTS[@]}"; do
  c=$(median "a$a.copy" 1)
  for what in name "${PINNED[@]/#/name@}"; do
    [[ -f $WORK/res/a$a.$what ]] || continue
    cpus=$CPUS
    [[ $what == name@* ]] && cpus=${what#name@}
    us=$(median "a$a.$what" 1)
    kb=$(median "a$a.$what" 2)
    awk -v a="$a" -v b="${AREA_BYTES[$a]}" -v us="$us" -v c="$c" -v kb="$kb" -v n="$cpus" 'BEGIN {
      printf "| %d | %.1f MB | %d | %.1f ms | %.0f µs | %.1f ms | %.2f | %.1f MB |\n",
        a, b / 1e6, n, us / 1000, us / a, c / 1000, us / c, kb * 1024 / 1e6 }'
  done
done
echo
a=${AREA_COUNTS[-1]}
if ((CPUS >= 4)); then
  r=$(ratio "$(median "a$a.name" 1)" "$(median "a$a.copy" 1)")
  echo "Target: $a areas on $CPUS CPUs at most 1× their durable copy: $r× ($(verdict "$r" 1))."
  echo
fi

if [[ -n $MICRO_OUT ]]; then
  echo "Micro-benchmarks (\`build-bench/bench/micro_bench\`, 1 million entries in memory, same seed; medians of 3):"
  echo
  echo '```'
  printf '%s\n' "$MICRO_OUT"
  echo '```'
fi
