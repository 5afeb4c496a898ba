#!/usr/bin/env bash
# Builds a static libarchive for 64-bit Windows (MinGW-w64) from Debian's own
# source package of the libarchive installed here, against Debian's zlib for
# MinGW-w64 (libz-mingw-w64-dev), and installs it with its license notice
# into PREFIX:
#
#   PREFIX/include/archive.h, archive_entry.h
#   PREFIX/lib/libarchive.a
#   PREFIX/share/doc/libarchive/COPYING, PREFIX/share/doc/zlib/copyright
#
#   bash cmake/mingw-libarchive.sh PREFIX
#
# Needs dpkg-dev (apt-get source unpacks with dpkg-source), the MinGW-w64
# compiler, cmake and wine: the configure step runs its checks under wine
# (WINEPREFIX as the caller set it). Nothing is fetched but the source
# package, through apt with a private list of deb-src lines made from the
# machine's own apt sources. A PREFIX that holds the library already is left
# as it is.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 PREFIX" >&2; exit 2; }
here="$(cd "$(dirname "$0")/.." && pwd)"
prefix="$1"
mkdir -p "$prefix"
prefix="$(cd "$prefix" && pwd)"
if [ -e "$prefix/lib/libarchive.a" ] && [ -e "$prefix/include/archive.h" ]; then
  echo "mingw-libarchive.sh: $prefix holds libarchive already"
  exit 0
fi

version="$(dpkg-query -W -f='${Version}' libarchive-dev 2>/dev/null || true)"
[ -n "$version" ] || { echo "mingw-libarchive.sh: libarchive-dev is not installed" >&2; exit 1; }
for need in dpkg-source x86_64-w64-mingw32-gcc-posix cmake wine; do
  command -v "$need" >/dev/null || { echo "mingw-libarchive.sh: $need is missing" >&2; exit 1; }
done
[ -e /usr/x86_64-w64-mingw32/lib/libz.a ] || { echo "mingw-libarchive.sh: libz-mingw-w64-dev is missing" >&2; exit 1; }

work="$prefix/work"
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/parts" "$work/source"

# deb-src lines for every suite that the machine installs from: the release
# and its security suite alike, since the installed version may come from
# either.
: >"$work/apt/sources.list"
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -e "$list" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list" >>"$work/apt/sources.list"
done
for sources in /etc/apt/sources.list.d/*.sources; do
  [ -e "$sources" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$sources" >"$work/apt/parts/$(basename "$sources")"
done
apt_private=(-o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts="$work/apt/parts"
  -o Dir::State::Lists="$work/apt/lists")
echo "mingw-libarchive.sh: fetching the source of libarchive $version"
apt-get "${apt_private[@]}" update >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
(cd "$work/source" && apt-get "${apt_private[@]}" source "libarchive=$version") >>"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; exit 1; }
src="$(find "$work/source" -mindepth 1 -maxdepth 1 -type d -name 'libarchive-*' | head -n 1)"
[ -n "$src" ] && [ -e "$src/CMakeLists.txt" ] || { echo "mingw-libarchive.sh: no unpacked source" >&2; exit 1; }

# Its CMake build (Debian's patches make the autotools build rerun aclocal).
# Checks that run programs need the emulator: without it CMake 3.25 stops at
# the ZLIB_WINAPI check. Only zlib: Debian builds no other compression
# library for MinGW-w64.
echo "mingw-libarchive.sh: configuring (a few minutes: its checks run under wine)"
cmake -S "$src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR=wine -DCMAKE_BUILD_TYPE=Release \
  -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
  -DENABLE_ZLIB=ON -DENABLE_BZip2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF \
  -DENABLE_LIBB2=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_ICONV=OFF -DENABLE_OPENSSL=OFF \
  -DENABLE_NETTLE=OFF -DENABLE_MBEDTLS=OFF -DENABLE_PCREPOSIX=OFF -DENABLE_PCRE2POSIX=OFF -DENABLE_ACL=OFF \
  -DENABLE_XATTR=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF \
  -DENABLE_WERROR=OFF >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }
echo "mingw-libarchive.sh: building archive_static"
cmake --build "$work/build" --target archive_static -j "$(nproc)" >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log" >&2; exit 1; }

mkdir -p "$prefix/include" "$prefix/lib" "$prefix/share/doc/libarchive" "$prefix/share/doc/zlib"
cp "$src/libarchive/archive.h" "$src/libarchive/archive_entry.h" "$prefix/include/"
cp "$(find "$work/build" -name 'libarchive*.a' | head -n 1)" "$prefix/lib/libarchive.a"
cp "$src/COPYING" "$prefix/share/doc/libarchive/COPYING"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$prefix/share/doc/zlib/copyright"
echo "$version" >"$prefix/share/doc/libarchive/VERSION"
rm -rf "$work"
echo "mingw-libarchive.sh: libarchive $version for MinGW-w64 in $prefix"
