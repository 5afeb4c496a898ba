#!/usr/bin/env bash
# Checks the Debian package as a sysop gets it: builds the Release .deb in a
# scratch build folder, unpacks it into a scratch root with dpkg -x, runs the
# installed tidylist on a copy of the installed example (the package's copy is
# read-only) and compares the new lists with the expected bytes. Then lints
# every manual page in doc/man: groff and mandoc must print nothing.
#
#   bash tests/package-check.sh        (PACKAGE_BUILD_DIR keeps the build folder)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
expected="$here/tests/package/expected"

# --- tools -------------------------------------------------------------------
need=()
for pkg in cmake g++ dpkg-dev groff-base mandoc gzip libarchive-dev; do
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
programs=(tidylist clearsav listchk listadd)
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
status=0
TMPDIR="$scratch" PATH="$bin:$PATH" bash "$doc/examples/run-demo.sh" >/dev/null 2>&1 || status=$?
check "the installed demo runs" test "$status" -eq 0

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
