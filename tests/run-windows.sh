#!/usr/bin/env bash
# Cross-builds the Windows programs with MinGW-w64 (listadd.exe with a static
# libarchive, built once into the build folder by cmake/mingw-libarchive.sh)
# and runs, under wine, the tests of the Windows file system and the
# end-to-end tests against the programs; then makes the zip and checks what it
# holds. The end-to-end tests themselves are built natively; the cases that
# only mean something on POSIX carry "Posix" in their names and are left out here.
#
#   bash tests/run-windows.sh            (WIN_BUILD_DIR, E2E_BUILD_DIR choose the build folders;
#                                        SKIPS_ALLOWED and SKIPS_RUN as in run-all.sh)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
win_build="${WIN_BUILD_DIR:-$here/build-win}"
e2e_build="${E2E_BUILD_DIR:-$here/build-wine-e2e}"
jobs="$(nproc)"

# --- tools -------------------------------------------------------------------
need=()
command -v x86_64-w64-mingw32-g++ >/dev/null || need+=(g++-mingw-w64-x86-64)
command -v wine >/dev/null || need+=(wine wine64)
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
[ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
# libarchive's source package (of the installed version) and MinGW-w64's zlib.
dpkg -s libarchive-dev >/dev/null 2>&1 || need+=(libarchive-dev)
command -v dpkg-source >/dev/null || need+=(dpkg-dev)
[ -e /usr/x86_64-w64-mingw32/lib/libz.a ] || need+=(libz-mingw-w64-dev)
command -v mandoc >/dev/null || need+=(mandoc)
command -v bsdtar >/dev/null || need+=(libarchive-tools)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "run-windows.sh: missing ${need[*]}; install them (as root) or run this as root" >&2
    exit 1
  fi
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
fi

# --- wine: a fresh prefix of our own, made once before the first test ----------
# Wine runs in the C.UTF-8 locale whatever the caller's: in the C locale it
# cannot give a host file name a byte such as 0x84.
export LC_ALL=C.UTF-8
WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/tidylist-wine-XXXXXX")"
export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all DISPLAY=
# No Mono or Gecko installer: nothing here needs them, and they would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
echo "run-windows.sh: making the wine prefix"
# One server for the whole run, and with it the system processes that the
# prefix starts: started here, they hold none of the tests' output pipes
# (a test would wait for them to close), and no test pays for them.
wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >/dev/null 2>&1 || true

# --- the Windows programs ----------------------------------------------------
# libarchive's configure step runs its checks under the prefix above.
libarchive="$win_build/libarchive"
bash "$here/cmake/mingw-libarchive.sh" "$libarchive"
cmake -S "$here" -B "$win_build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
  -DTIDYLIST_TESTS=OFF -DTIDYLIST_TEST_HELPERS=ON -DTIDYLIST_WERROR=ON \
  -DLibArchive_INCLUDE_DIR="$libarchive/include" -DLibArchive_LIBRARY="$libarchive/lib/libarchive.a" \
  -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a
cmake --build "$win_build" -j "$jobs"
# Returns once the prefix runs programs.
wine "$win_build/tidylist.exe" </dev/null >/dev/null 2>&1 || true

# The test harness splits each command at blanks.
case "$win_build" in
  *[[:space:]]*) echo "run-windows.sh: the build folder must not hold blanks: $win_build" >&2; exit 1 ;;
esac
# A program that the build does not leave is a failure, never a native stand-in.
missing=()
for program in tidylist clearsav listchk listadd listall hold_area win32_file_system_test; do
  [ -f "$win_build/$program.exe" ] || missing+=("$program.exe")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "run-windows.sh: the Windows build left no ${missing[*]} in $win_build" >&2
  exit 1
fi
e2e_args=(-DE2E_TIDYLIST="wine $win_build/tidylist.exe" -DE2E_CLEARSAV="wine $win_build/clearsav.exe"
  -DE2E_LISTCHK="wine $win_build/listchk.exe" -DE2E_LISTADD="wine $win_build/listadd.exe"
  -DE2E_LISTALL="wine $win_build/listall.exe" -DE2E_HOLD_AREA="wine $win_build/hold_area.exe")
# What the Windows LISTADD reads, as its own build says.
if grep -q '^LISTADD_READS_ARCHIVES:INTERNAL=ON$' "$win_build/CMakeCache.txt"; then
  e2e_args+=(-DE2E_LISTADD_READS_ARCHIVES=ON)
else
  e2e_args+=(-DE2E_LISTADD_READS_ARCHIVES=OFF)
fi

# --- the tests, built for this machine ---------------------------------------
cmake -S "$here" -B "$e2e_build" -DTIDYLIST_WERROR=ON "${e2e_args[@]}"
cmake --build "$e2e_build" --target e2e_tests -j "$jobs"

status=0
echo "run-windows.sh: the tests of the Windows file system"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tidylist-win32-XXXXXX")"
(cd "$scratch" && wine "$win_build/win32_file_system_test.exe" </dev/null) || status=$?
rm -rf "$scratch"

start=$SECONDS
cd "$e2e_build/tests/e2e"  # the end-to-end tests only
ctest --output-on-failure -j "$jobs" --timeout 300 -E Posix || status=$?
echo "run-windows.sh: the end-to-end tests under wine took $((SECONDS - start)) s"

bash "$here/tests/skips.sh" Testing/Temporary/LastTest.log || status=1

echo "run-windows.sh: the zip"
(cd "$win_build" && cpack -G ZIP >/dev/null) || status=1
listing="$(bsdtar -tf "$(ls "$win_build"/tidylist-*-win64.zip | head -n 1)" | sed 's,^[^/]*/,,')" || listing=""
for want in tidylist.exe clearsav.exe listchk.exe listadd.exe listall.exe README.md WINDOWS.md examples/BBS.CFG \
  manual/tidylist.1.html manual/clearsav.1.html manual/listchk.1.html manual/listadd.1.html \
  manual/listall.1.html manual/sffiles.bbs.5.html licenses/libarchive.txt licenses/zlib.txt; do
  if ! grep -qx "$want" <<<"$listing"; then
    echo "run-windows.sh: the zip lacks $want" >&2
    status=1
  fi
done
exit "$status"
