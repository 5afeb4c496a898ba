#!/usr/bin/env bash
# Checks the Debian package as a sysop gets it: builds the Release .deb in a
# scratch build folder, unpacks it into a scratch root with dpkg -x, runs the
# installed tidylist on a copy of the installed example (the package's copy is
# read-only) and compares the new lists with the expected bytes. The nightly
# job as installed, after `cmake --install` into a scratch prefix and from the
# .deb: the cron line run with nothing but its own PATH, the systemd units
# checked by systemd-analyze. The license where --version says it is. Then
# lints every manual page in doc/man: groff and mandoc must print nothing.
#
#   bash tests/package-check.sh        (PACKAGE_BUILD_DIR keeps the build folder)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
expected="$here/tests/package/expected"

# --- tools -------------------------------------------------------------------
need=()
for pkg in cmake g++ dpkg-dev groff-base mandoc gzip libarchive-dev systemd; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "package-check.sh: missing ${need[*]}; install them (as root) or run this as root" >&2
    exit 1
  fi
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tidylist-package-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
build="${PACKAGE_BUILD_DIR:-$scratch/build}"

passed=0
failed=0
check() {  # check NAME COMMAND...: one line per check, counted
  local name="$1"
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "package-check: ok    $name"
  else
    failed=$((failed + 1))
    echo "package-check: FAIL  $name"
  fi
}

# --- the package -------------------------------------------------------------
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTIDYLIST_TESTS=OFF -DTIDYLIST_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
rm -f "$build"/*.deb "$build"/*.tar.gz
(cd "$build" && cpack -G "DEB;TGZ" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; exit 1; }
deb="$(ls "$build"/tidylist_*.deb)"
tgz="$(ls "$build"/tidylist-*.tar.gz)"
echo "package-check: built $(basename "$deb") and $(basename "$tgz")"

root="$scratch/root"
dpkg -x "$deb" "$root"
bin="$root/usr/bin"
doc="$root/usr/share/doc/tidylist"

field() { dpkg-deb -f "$deb" "$1"; }
check "package name, section and dependencies" \
  bash -c '[ "$1" = tidylist ] && [ "$2" = utils ] && [[ "$3" == *libc6* ]] && [[ "$3" == *libstdc++6* ]]' \
  _ "$(field Package)" "$(field Section)" "$(field Depends)"
if [ -x "$bin/listadd" ] && ldd "$bin/listadd" | grep -q libarchive; then
  check "listadd's libarchive is a dependency" bash -c '[[ "$1" == *libarchive* ]]' _ "$(field Depends)"
fi

# Every program, and its page, must be in the package: a missing one fails.
programs=(tidylist clearsav listchk listadd listall)
installed_pages() {
  for p in "${programs[@]}"; do
    [ -x "$bin/$p" ] || { echo "missing $bin/$p"; return 1; }
    zcat "$root/usr/share/man/man1/$p.1.gz" | cmp -s - "$here/doc/man/$p.1" || { echo "man page of $p"; return 1; }
  done
  zcat "$root/usr/share/man/man5/sffiles.bbs.5.gz" | cmp -s - "$here/doc/man/sffiles.bbs.5"
}
check "programs and manual pages installed" installed_pages
check "README and examples installed" bash -c 'for f in "$@"; do [ -f "$f" ] || exit 1; done' _ \
  "$doc/README.md" "$doc/examples/BBS.CFG" "$doc/examples/UPLOADS/SFFILES.BBS" "$doc/examples/GAMES/SFFILES.BBS" \
  "$doc/examples/cron/tidylist.cron" "$doc/examples/systemd/tidylist.service" "$doc/examples/systemd/tidylist.timer"
check "the .tar.gz holds the same programs" \
  bash -c 'tar -tzf "$1" | grep -q "/bin/tidylist$" && tar -tzf "$1" | grep -q "/share/man/man5/sffiles.bbs.5"' _ "$tgz"

# --- the installed tidylist on a copy of the installed example -----------------
work="$scratch/board"
mkdir "$work"
cp -R "$doc/examples/BBS.CFG" "$doc/examples/UPLOADS" "$doc/examples/GAMES" "$work"
chmod -R u+w "$work"
status=0
(cd "$work" && "$bin/tidylist" BBS.CFG >"$scratch/tidylist.out" 2>"$scratch/tidylist.err") || status=$?
check "tidylist on the example: status 0" test "$status" -eq 0
check "tidylist on the example: console text, nothing on standard error" \
  bash -c 'cmp -s "$1" "$2" && [ ! -s "$3" ]' _ "$scratch/tidylist.out" "$expected/tidylist.out" "$scratch/tidylist.err"
for area in UPLOADS GAMES; do
  check "tidylist on the example: new $area list" cmp -s "$work/$area/SFFILES.BBS" "$expected/$area/SFFILES.BBS"
  check "tidylist on the example: $area backup is the old list" \
    cmp -s "$work/$area/SFFILES.TDL" "$doc/examples/$area/SFFILES.BBS"
done
# The example lists name files that the example does not ship: listchk finds them missing.
status=0
(cd "$work" && "$bin/listchk" BBS.CFG >/dev/null 2>&1) || status=$?
check "listchk on the example: status 2 (files missing)" test "$status" -eq 2
status=0
(cd "$work" && "$bin/clearsav" BBS.CFG >/dev/null 2>&1) || status=$?
check "clearsav on the example: status 0, backups gone" \
  bash -c '[ "$1" -eq 0 ] && [ ! -e "$2/UPLOADS/SFFILES.TDL" ] && [ ! -e "$2/GAMES/SFFILES.TDL" ]' _ "$status" "$work"
# The all-files list of a fresh copy of the example, with the date of the run.
fresh="$scratch/fresh"
mkdir "$fresh"
cp -R "$doc/examples/BBS.CFG" "$doc/examples/UPLOADS" "$doc/examples/GAMES" "$fresh"
status=0
today="$(date +%m/%d/%Y)"
(cd "$fresh" && "$bin/listall" BBS.CFG --text "$scratch/ALLFILES.TXT" >/dev/null 2>&1) || status=$?
check "listall on the example: status 0, the expected text" \
  bash -c '[ "$1" -eq 0 ] && { sed "s#@TODAY@#$2#" "$3" | cmp -s - "$4" || sed "s#@TODAY@#$(date +%m/%d/%Y)#" "$3" | cmp -s - "$4"; }' \
  _ "$status" "$today" "$here/tests/e2e/expected/ALLFILES.TXT" "$scratch/ALLFILES.TXT"
status=0
TMPDIR="$scratch" PATH="$bin:$PATH" bash "$doc/examples/run-demo.sh" >/dev/null 2>&1 || status=$?
check "the installed demo runs" test "$status" -eq 0

# --- the license ----------------------------------------------------------------
copyright_ok() {  # the machine-readable form, with the whole MIT text
  head -1 "$1" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
    grep -qx 'Copyright: 2026 The tidylist authors' "$1" && grep -qx 'License: Expat' "$1" &&
    grep -q '^ THE SOFTWARE IS PROVIDED "AS IS"' "$1" && [ "$(grep -c '^ \.$' "$1")" -eq 2 ]
}
check "the package's copyright file" copyright_ok "$doc/copyright"
versions_ok() {
  for p in "${programs[@]}"; do
    [ "$("$bin/$p" --version | sed -n 2p)" = "License MIT: see /usr/share/doc/tidylist/copyright" ] || return 1
  done
}
check "--version names the license" versions_ok

# --- the nightly job as installed ------------------------------------------------
# The cron line as cron runs it: the environment empty but for the crontab's
# own PATH, the board's folder where the example has /srv/bbs. `from` and
# `to` move a path of the package into the scratch root it was unpacked in.
cron_job() {  # cron_job CRONTAB BOARD [FROM TO]
  local crontab="$1" board="$2" from="${3:-}" to="${4:-}" path line
  path="$(sed -n 's/^PATH=//p' "$crontab")"
  line="$(grep -E '^[0-9*]' "$crontab" | sed -E 's/^([^ ]+ +){5}//')"
  [ -n "$path" ] && [ -n "$line" ] || { echo "no PATH= or no job in $crontab"; return 1; }
  [ -z "$from" ] || path="${path//$from/$to}"
  line="${line//\/srv\/bbs/$board}"
  env -i HOME="$scratch" PATH="$path" /bin/sh -c "$line" >"$board/cron.mail" 2>&1
}
nightly() {  # nightly ID NAME BIN DOC [FROM TO]: the installed cron line and units
  local id="$1" name="$2" bin="$3" docs="$4" from="${5:-}" to="${6:-}" board="$scratch/board-$1"
  mkdir "$board"
  cp -R "$docs/examples/BBS.CFG" "$docs/examples/UPLOADS" "$docs/examples/GAMES" "$board"
  chmod -R u+w "$board"
  check "$name: the cron line runs with its own PATH" cron_job "$docs/examples/cron/tidylist.cron" "$board" "$from" "$to"
  # cron mails only what needs a person: here the findings of listchk (status 2).
  check "$name: the cron job tidied the lists and mailed listchk's findings" \
    bash -c 'cmp -s "$1/tidylist.log" "$2/tidylist.out" && cmp -s "$1/UPLOADS/SFFILES.BBS" "$2/UPLOADS/SFFILES.BBS" &&
             cmp -s "$1/GAMES/SFFILES.BBS" "$2/GAMES/SFFILES.BBS" && cmp -s "$1/cron.mail" "$1/listchk.txt" &&
             grep -q "^MISSING " "$1/listchk.txt"' _ "$board" "$expected"
  # systemd-analyze looks at the first command only, and at none behind "-":
  # every command's program must be there and executable.
  local units="$scratch/units-$id"
  mkdir "$units"
  for unit in tidylist.service tidylist.timer; do
    if [ -z "$from" ]; then cp "$docs/examples/systemd/$unit" "$units/"; else sed "s#$from#$to#g" "$docs/examples/systemd/$unit" >"$units/$unit"; fi
  done
  check "$name: systemd-analyze verify --man=no on the units" \
    bash -c 'out="$(cd "$1" && systemd-analyze verify --man=no tidylist.service tidylist.timer 2>&1)" &&
             [ -z "$out" ] || { printf "%s\n" "$out"; exit 1; }' _ "$units"
  check "$name: every command of the service is the installed program" \
    bash -c 'n=0; while read -r program; do [ "$program" = "$2/${program##*/}" ] && [ -x "$program" ] || exit 1;
             n=$((n + 1)); done < <(sed -n "s/^ExecStart=-\{0,1\}\([^ ]*\).*/\1/p" "$1/tidylist.service"); [ "$n" -eq 2 ]' \
    _ "$units" "$bin"
}
command -v systemd-analyze >/dev/null || { echo "package-check.sh: systemd-analyze is missing (Debian: systemd)" >&2; exit 1; }
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
nightly prefix "cmake --install" "$prefix/bin" "$prefix/share/doc/tidylist"
nightly deb "the .deb" "$root/usr/bin" "$doc" /usr/bin "$root/usr/bin"

# --- the manual pages ----------------------------------------------------------
lint() {
  local page="$1" out
  out="$(groff -man -ww -z "$page" 2>&1; mandoc -T lint -W warning "$page" 2>&1)"
  [ -z "$out" ] || { printf '%s\n' "$out"; return 1; }
  ! LC_ALL=C grep -q '[^ -~]' "$page" || { echo "$page: bytes outside printable ASCII"; return 1; }
}
for page in "$here"/doc/man/*; do
  check "man page lint: $(basename "$page")" lint "$page"
done

echo "package-check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
