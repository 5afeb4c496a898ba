#!/usr/bin/env bash
# Writes the seed corpus of fuzz_description into DIR: small archives of the
# kinds that the unit tests make, with whichever tools are installed (zip,
# bsdtar, 7z, gcab, jlha; under CI=true a missing one is a failure, named),
# and the description text itself. Each seed begins with the two bytes that
# fuzz_description reads first (its bounds).
#
#   tests/fuzz/make_description_corpus.sh DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
out=$(mkdir -p "$1" && cd "$1" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p in/SUB
printf '\xC9\xCD\xCD\xBB Great Tool v2.0\r\n\r\n\xBA for DOS \x1B[1m\x07\tand OS/2\r\n\xC8\xCD\xCD\xBC   \r\n\x1ASAUCE00' >in/FILE_ID.DIZ
printf 'the other description\r\n' >in/DESC.SDI
printf 'read me first\n' >in/README.TXT
printf 'not at the top\r\n' >in/SUB/file_id.diz
for k in $(seq 1 14); do printf 'line %s of a description that goes on\r\n' "$k"; done >in/LONG.DIZ

missing=() unmade=()
have() {
  command -v "$1" >/dev/null 2>&1 && return 0
  case " ${missing[*]} " in *" $1 "*) ;; *) missing+=("$1") ;; esac
  return 1
}
# seed NAME FIRST-BYTE FILE: the two bound bytes, then the file.
seed() { { printf "\\x$2\\x00"; cat "$3"; } >"$out/$1"; }
# archive NAME TOOL COMMAND...: runs COMMAND in the member folder; the archive is $work/a.*
archive() {
  local name=$1 tool=$2
  shift 2
  have "$tool" || return 0
  rm -f "$work"/a.*
  if (cd in && "$@") >/dev/null 2>&1; then
    seed "$name" 00 "$(ls "$work"/a.* | head -n 1)"
  else
    echo "could not make the $name seed" >&2
    unmade+=("$name")
  fi
}

archive zip zip zip -q -X ../a.zip README.TXT FILE_ID.DIZ DESC.SDI
archive zip_stored zip zip -q -X -0 ../a.zip FILE_ID.DIZ SUB/file_id.diz
archive zip_encrypted zip zip -q -X -P secret ../a.zip FILE_ID.DIZ
archive 7z 7z 7z a -bd ../a.7z DESC.SDI FILE_ID.DIZ
archive 7z_bsdtar bsdtar bsdtar --format 7zip -cf ../a.7z FILE_ID.DIZ
archive tar bsdtar bsdtar --format ustar -cf ../a.tar DESC.SDI FILE_ID.DIZ
archive tar_gz bsdtar bsdtar -czf ../a.tgz README.TXT FILE_ID.DIZ
archive tar_xz bsdtar bsdtar -cJf ../a.txz FILE_ID.DIZ
archive tar_bz2 bsdtar bsdtar -cjf ../a.tbz FILE_ID.DIZ
archive tar_Z bsdtar bsdtar -cZf ../a.taz FILE_ID.DIZ
archive cpio bsdtar bsdtar --format cpio -cf ../a.cpio FILE_ID.DIZ SUB/file_id.diz
archive xar bsdtar bsdtar --format xar -cf ../a.xar FILE_ID.DIZ
archive ar bsdtar bsdtar --format ar -cf ../a.ar README.TXT FILE_ID.DIZ
archive cab gcab gcab -c ../a.cab README.TXT FILE_ID.DIZ
archive lzh jlha jlha a ../a.lzh FILE_ID.DIZ LONG.DIZ

# The description text alone, and with tight bounds (bytes 200, members 1,
# description 50 bytes; then a read error from offset 64).
seed text 00 in/FILE_ID.DIZ
seed long_text 00 in/LONG.DIZ
[ -e "$out/zip" ] && { printf '\x2F\x00' && tail -c +3 "$out/zip"; } >"$out/zip_tight"
[ -e "$out/zip" ] && { printf '\x40\x04' && tail -c +3 "$out/zip"; } >"$out/zip_read_error"
ls "$out" | wc -l | sed 's/$/ seeds/'
if [ ${#missing[@]} -gt 0 ] || [ ${#unmade[@]} -gt 0 ]; then
  [ ${#missing[@]} -eq 0 ] || echo "make_description_corpus.sh: no seeds of the tools ${missing[*]}: they are missing" >&2
  [ ${#unmade[@]} -eq 0 ] || echo "make_description_corpus.sh: the seeds ${unmade[*]} could not be made" >&2
  [ "${CI:-}" != true ] || exit 1
fi
