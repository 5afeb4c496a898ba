#!/usr/bin/env bash
# Whole-run benchmark of tidylist on generated lists, side by side with a
# durable copy of the same list (cp, then sync of the copy), with the floor of
# a durable replacement (bench/replace_floor) and with GNU sort of it; then
# many small areas side by side with a durable copy of their folders; then a
# run over three small areas; then the micro-benchmarks. Every timed run
# starts from the generated files, restored untimed. The runs of one size
# are interleaved, in an order shuffled anew for every round (fixed seed), so
# that a slow moment of the shared machine spreads over all commands. The
# report (Markdown) goes to standard output, progress to standard error.
#
#   bash bench/run.sh [--quick] [--no-micro] [--areas | --lists]
#     --quick     only 10 thousand and 100 thousand entries, and 1,000 areas
#     --no-micro  leave out the micro-benchmarks
#     --areas     only the many small areas and the three small ones
#     --lists     only the lists of 10 thousand to 1 million entries
#
# BENCH_RSS=wrapper measures peak memory with our own wait4 wrapper even where
# "/usr/bin/time -v" is installed; BENCH_RUNS, BENCH_AREA_RUNS and
# BENCH_SMALL_RUNS change the number of runs (5, 3 and 11); BENCH_TIDYLIST
# times another build of tidylist (an earlier one, say) on the same files.
set -euo pipefail
export LC_ALL=C  # the lists are bytes; sort compares bytes, awk prints "." decimals

cd "$(dirname "$0")/.."
ROOT=$PWD

SEED=20240601
SIZES=(10000 100000 1000000)
AREA_COUNTS=(1000 10000 50000)
AREA_ENTRIES=10
SMALL_AREAS=3
RUNS=${BENCH_RUNS:-5}              # timed runs of each command at each size
AREA_RUNS=${BENCH_AREA_RUNS:-3}    # timed runs of the many-areas configurations
SMALL_RUNS=${BENCH_SMALL_RUNS:-11} # timed runs of the three small areas
MICRO=1
for arg in "$@"; do
  case $arg in
    --quick) SIZES=(10000 100000); AREA_COUNTS=(1000) ;;
    --no-micro) MICRO=0 ;;
    --areas) SIZES=(); MICRO=0 ;;
    --lists) AREA_COUNTS=(); SMALL_AREAS=0; MICRO=0 ;;
    *) echo "usage: bash bench/run.sh [--quick] [--no-micro] [--areas | --lists]" >&2; exit 2 ;;
  esac
done

log() { printf '%s\n' "$*" >&2; }

CPUS=$(nproc)
# The CPU sets of the targets: 8 CPUs (all, where there are fewer), 2, and 1
# for the run over three small areas; every timed command runs pinned to one.
MAIN=$((CPUS < 8 ? CPUS : 8))
TASKSET=0
command -v taskset >/dev/null 2>&1 && TASKSET=1
# The words that put a command on the first N CPUs: measure $(on N) COMMAND...
on() { ((TASKSET)) && echo "taskset -c 0-$(($1 - 1))"; }
SETS=("$MAIN")
((TASKSET && CPUS > 2 && MAIN != 2)) && SETS+=(2)
# tidylist's own choice: one thread per usable CPU, at most this many.
MAX_THREADS=$(sed -n 's/^inline constexpr unsigned kMaxCpuThreads = \([0-9]*\);.*/\1/p' SOURCE/COMMON/tuning.h)
[ -n "$MAX_THREADS" ] || { echo "bench/run.sh: no kMaxCpuThreads in SOURCE/COMMON/tuning.h" >&2; exit 1; }

BUILD=$PWD/build-bench
log "building tidylist and the benchmarks (Release) in build-bench"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTIDYLIST_BENCH=ON -DTIDYLIST_TESTS=OFF >&2
cmake --build "$BUILD" -j"$(nproc)" >&2
TIDYLIST=${BENCH_TIDYLIST:-$BUILD/tidylist}
MAKE_LIST=$BUILD/bench/make_list
PEAK_RSS=$BUILD/bench/peak_rss
FLOOR=$BUILD/bench/replace_floor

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
have() { [[ -s $WORK/res/$1 ]]; }

# Smallest and largest time of a result file, in milliseconds.
spread() {
  sort -n -k1,1 "$WORK/res/$1" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.0f–%.0f", lo / 1000, hi / 1000 }'
}

# Median of column 1 (time) or 2 (peak memory) of a result file.
median() {
  sort -n -k"$2,$2" "$WORK/res/$1" | awk -v c="$2" '{ v[NR] = $c } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The words given, in an order shuffled by the seed and the round.
shuffled() {  # ROUND WORD...
  local round=$1
  shift
  printf '%s\n' "$@" | awk -v s="$((SEED + round))" 'BEGIN { srand(s) } { print rand() "\t" $0 }' | sort -k1,1 | cut -f2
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
  whats=("name@$MAIN" "datea@$MAIN" "dated@$MAIN" "io@$MAIN" copy floor sort)
  if ((n >= 1000000)); then
    for p in "${SETS[@]:1}"; do whats+=("name@$p" "datea@$p" "dated@$p"); done
  fi
  for ((r = 1; r <= RUNS; r++)); do
    log "  $n entries, run $r of $RUNS"
    for what in $(shuffled "$r" "${whats[@]}"); do
      restore
      cpus=${what#*@}
      case $what in
        name@*) measure $(on "$cpus") "$TIDYLIST" NAME.CFG ;;
        datea@*) measure $(on "$cpus") "$TIDYLIST" DATEA.CFG ;;
        dated@*) measure $(on "$cpus") "$TIDYLIST" DATED.CFG ;;
        io@*) measure $(on "$cpus") "$TIDYLIST" NAME.CFG /NS /NT /NC ;;
        copy)
          measure $(on "$MAIN") cp AREA1/SFFILES.BBS copy.lst
          cp_us=$LAST_US cp_kb=$LAST_KB
          measure $(on "$MAIN") sync copy.lst
          LAST_US=$((cp_us + LAST_US))
          if ((cp_kb > LAST_KB)); then LAST_KB=$cp_kb; fi
          ;;
        floor) measure $(on "$MAIN") "$FLOOR" AREA1/SFFILES.BBS ;;
        sort) measure $(on "$MAIN") sort -s -k1.1,1.12 AREA1/SFFILES.BBS -o sorted.lst ;;
      esac
      record "n$n.$what" "$LAST_US" "$LAST_KB"
      if ((r == 1)) && [[ $what == name@* || $what == date?@* ]]; then check_area "${what%@*}"; fi
    done
  done
  cd "$WORK"
  rm -rf "$dir"
done

# Many small areas, and three of them: the areas restored, and for the copy
# its folders made beforehand, as the areas' folders exist for tidylist.
declare -A AREA_BYTES
area_runs() {  # AREA-COUNT RUNS WHAT...
  local a=$1 runs=$2
  shift 2
  local dir=$WORK/a$a
  mkdir -p "$dir"
  log "generating $a areas of $AREA_ENTRIES entries"
  "$MAKE_LIST" --seed "$SEED" --areas "$a" "$AREA_ENTRIES" "$dir/pristine"
  AREA_BYTES[$a]=$(find "$dir/pristine" -name SFFILES.BBS -printf '%s\n' | awk '{ n += $1 } END { print n }')
  write_config "$dir/NAME.CFG" NAME "$a"
  cd "$dir"
  seq -f 'copy/AREA%g/SFFILES.BBS' 1 "$a" | tr '\n' '\0' >copies
  for ((r = 1; r <= runs; r++)); do
    log "  $a areas, run $r of $runs"
    for what in $(shuffled "$r" "$@"); do
      rm -rf AREA* copy
      cp -r pristine/. .
      seq -f 'copy/AREA%g' 1 "$a" | xargs mkdir -p
      sync
      case $what in
        name@*) measure $(on "${what#name@}") "$TIDYLIST" NAME.CFG ;;
        copy)
          # The areas are the pristine folders by now; one cp of them all.
          measure $(on "$MAIN") cp -r pristine/. copy/
          cp_us=$LAST_US cp_kb=$LAST_KB
          # One sync of every copy (a second one only past some 70,000 areas).
          measure $(on "$MAIN") xargs -0 -s 2000000 -a copies sync
          LAST_US=$((cp_us + LAST_US))
          if ((cp_kb > LAST_KB)); then LAST_KB=$cp_kb; fi
          ;;
      esac
      record "a$a.$what" "$LAST_US" "$LAST_KB"
    done
  done
  cd "$WORK"
  rm -rf "$dir"
}
area_whats=(copy)
for p in "${SETS[@]}"; do area_whats+=("name@$p"); done
for a in "${AREA_COUNTS[@]}"; do area_runs "$a" "$AREA_RUNS" "${area_whats[@]}"; done
small_whats=("name@$MAIN")
((TASKSET && MAIN > 1)) && small_whats+=(name@1)
((SMALL_AREAS > 0)) && area_runs "$SMALL_AREAS" "$SMALL_RUNS" "${small_whats[@]}"

MICRO_OUT=
if ((MICRO)); then
  log "micro-benchmarks (1 million entries in memory)"
  cd "$ROOT"
  # Three repetitions, their medians shown: the machine may be busy with other work.
  MICRO_OUT=$(./build-bench/bench/micro_bench --benchmark_color=false --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true 2>&1 | grep -v -e '_mean ' -e '_stddev ' -e '_cv ')
fi

# ---- report ----
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v v="$1" -v lim="$2" 'BEGIN { print (v <= lim) ? "met" : "MISSED" }'; }
target() {  # TEXT MEASURED LIMIT
  echo "| $1 | $2× | $(verdict "$2" "$3") |"
}

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
fs=$(df -T "$WORK" | awk 'NR == 2 { print $2 }')
pinning="pinned with taskset to CPUs 0 to N-1"
((TASKSET)) || pinning="not pinned (no taskset)"
echo "Command: \`bash bench/run.sh${*:+ $*}\` ($CPUS CPUs${cpu:+, $cpu}; runs $pinning; lists on $fs; peak memory by $RSS_TOOL;"
echo "tidylist on one thread per CPU of its set, at most $MAX_THREADS (kMaxCpuThreads, SOURCE/COMMON/tuning.h);"
echo "$(sort --version | head -1), default threads). Times are medians of $RUNS runs, with the fastest and slowest run in ms;"
echo "the runs of a size are interleaved in a shuffled order, each from the list restored untimed. \"Durable copy\" is"
echo "\`cp\` of the list, then \`sync\` of the copy; \"floor\" is \`bench/replace_floor\`: the list mapped, written into a new"
echo "file in one pass with its writeback started every 4 MiB (kSyncEvery), \`fdatasync\`, renamed over the list, the folder synced;"
echo "\"sort\" is \`LC_ALL=C sort -s -k1.1,1.12 LIST -o OUT\`. Peak RSS counts the program's own memory (the list is"
echo "read, never mapped) and its code, not the page cache."
echo
if ((${#SIZES[@]})); then
  echo "| Entries | List | Command | CPUs | Median | Runs | × durable copy | × floor | × sort | Per entry | Peak RSS | RSS / list |"
  echo "|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  declare -A LABEL=([name]="tidylist, by name" [datea]="tidylist, DATE-A" [dated]="tidylist, DATE-D"
                    [io]="tidylist /NS /NT /NC" [copy]="durable copy" [floor]="floor" [sort]="sort")
  for n in "${SIZES[@]}"; do
    bytes=${LIST_BYTES[$n]}
    copy_us=$(median "n$n.copy" 1)
    floor_us=$(median "n$n.floor" 1)
    sort_us=$(median "n$n.sort" 1)
    for what in name datea dated io copy floor sort; do
      for key in "$what" "${SETS[@]/#/$what@}"; do  # the copy, floor and sort: one key each
        have "n$n.$key" || continue
        cpus=$MAIN
        [[ $key == *@* ]] && cpus=${key#*@}
        us=$(median "n$n.$key" 1)
        kb=$(median "n$n.$key" 2)
        awk -v n="$n" -v b="$bytes" -v l="${LABEL[$what]}" -v cpus="$cpus" -v us="$us" -v kb="$kb" -v c="$copy_us" \
            -v f="$floor_us" -v s="$sort_us" -v sp="$(spread "n$n.$key")" 'BEGIN {
          printf "| %d | %.1f MB | %s | %d | %.1f ms | %s | %.2f | %.2f | %.2f | %.0f ns | %.1f MB | %.2f |\n",
            n, b / 1e6, l, cpus, us / 1000, sp, us / c, us / f, us / s, us * 1000 / n, kb * 1024 / 1e6, kb * 1024 / b }'
      done
    done
  done
  echo
fi

if ((${#AREA_COUNTS[@]} || SMALL_AREAS > 0)); then
  echo "Many small areas ($AREA_ENTRIES entries each, by name, medians of $AREA_RUNS runs; $SMALL_AREAS areas: of $SMALL_RUNS runs;"
  echo "the durable copy is one \`cp -r\` of the area folders into folders made beforehand, then one \`sync\` of all the copies):"
  echo
  echo "| Areas | Lists | CPUs | tidylist | Runs | Per area | Durable copy | × durable copy | Peak RSS |"
  echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  for a in "${AREA_COUNTS[@]}" "$SMALL_AREAS"; do
    c=
    have "a$a.copy" && c=$(median "a$a.copy" 1)
    for p in "${SETS[@]}" 1; do
      have "a$a.name@$p" || continue
      us=$(median "a$a.name@$p" 1)
      kb=$(median "a$a.name@$p" 2)
      awk -v a="$a" -v b="${AREA_BYTES[$a]}" -v us="$us" -v c="$c" -v kb="$kb" -v n="$p" -v sp="$(spread "a$a.name@$p")" 'BEGIN {
        printf "| %d | %s | %d | %.1f ms | %s | %.0f µs | %s | %s | %.1f MB |\n", a,
          b < 1e6 ? sprintf("%.1f kB", b / 1e3) : sprintf("%.1f MB", b / 1e6), n, us / 1000, sp, us / a,
          c == "" ? "" : sprintf("%.1f ms", c / 1000), c == "" ? "" : sprintf("%.2f", us / c), kb * 1024 / 1e6 }'
    done
  done
  echo
fi

echo "Targets (measured here, never in a test; ratios of medians of this one interleaved run):"
echo
echo "| Target | Measured | |"
echo "|---|---:|---|"
big=0
((${#SIZES[@]})) && big=${SIZES[-1]}
if ((big >= 1000000)); then
  copy_us=$(median "n$big.copy" 1)
  sort_us=$(median "n$big.sort" 1)
  for what in name datea dated; do
    us=$(median "n$big.$what@$MAIN" 1)
    target "$big entries, ${LABEL[$what]}, $MAIN CPUs: at most 1.25× the durable copy" "$(ratio "$us" "$copy_us")" 1.25
    if have "n$big.$what@2"; then
      target "$big entries, ${LABEL[$what]}, 2 CPUs: at most 1.6× the durable copy" \
        "$(ratio "$(median "n$big.$what@2" 1)" "$copy_us")" 1.6
    fi
    target "$big entries, ${LABEL[$what]}, $MAIN CPUs: at most 0.2× sort" "$(ratio "$us" "$sort_us")" 0.2
  done
  target "$big entries, /NS /NT /NC, $MAIN CPUs: at most 1.1× the durable copy" \
    "$(ratio "$(median "n$big.io@$MAIN" 1)" "$copy_us")" 1.1
  target "$big entries, peak RSS (by name) at most 1.25× the list" \
    "$(awk -v kb="$(median "n$big.name@$MAIN" 2)" -v b="${LIST_BYTES[$big]}" 'BEGIN { printf "%.2f", kb * 1024 / b }')" 1.25
fi
if have n100000.copy; then
  target "100000 entries, by name, $MAIN CPUs: at most 1.5× their durable copy" \
    "$(ratio "$(median "n100000.name@$MAIN" 1)" "$(median n100000.copy 1)")" 1.5
fi
for a in "${AREA_COUNTS[@]}"; do
  ((a >= 10000)) || continue
  target "$a areas, $MAIN CPUs: at most 0.8× their durable copy" "$(ratio "$(median "a$a.name@$MAIN" 1)" "$(median "a$a.copy" 1)")" 0.8
  if have "a$a.name@2"; then
    target "$a areas, 2 CPUs: at most 1.2× their durable copy" "$(ratio "$(median "a$a.name@2" 1)" "$(median "a$a.copy" 1)")" 1.2
  fi
done
first=0 last=0
((${#AREA_COUNTS[@]})) && first=${AREA_COUNTS[0]} last=${AREA_COUNTS[-1]}
if ((last > first)); then
  for p in "${SETS[@]}"; do
    target "time per area, $p CPUs: $last areas at most 1× that of $first" \
      "$(awk -v a="$(median "a$last.name@$p" 1)" -v b="$(median "a$first.name@$p" 1)" -v m="$last" -v k="$first" \
          'BEGIN { printf "%.2f", (a / m) / (b / k) }')" 1
  done
fi
if have "a$SMALL_AREAS.name@1"; then
  target "$SMALL_AREAS small areas, $MAIN CPUs: within 10% of the same run pinned to 1 CPU" \
    "$(ratio "$(median "a$SMALL_AREAS.name@$MAIN" 1)" "$(median "a$SMALL_AREAS.name@1" 1)")" 1.1
fi
echo

if [[ -n $MICRO_OUT ]]; then
  echo "Micro-benchmarks (\`build-bench/bench/micro_bench\`, 1 million entries in memory, same seed; medians of 3):"
  echo
  echo '```'
  printf '%s\n' "$MICRO_OUT"
  echo '```'
fi
