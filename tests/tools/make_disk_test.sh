#!/usr/bin/env bash
# `make disk` as a publisher runs it: from the publisher's own folder with -C, the
# description's folder named with a blank and relative to that folder, the description
# in UTF-8 with letters of code page 437, trigraphs, quotes and a backslash, and a link
# where the disk's start script goes. Then a description with a fault, which stops
# before anything is configured, and a Windows disk of the same description.
# Usage: make_disk_test.sh SOURCE-DIR
source "$(dirname "$0")/../packaging/common.sh"
source_dir=$1
publisher=$scratch/publisher
mkdir -p "$publisher/my disk" "$publisher/out"
cp "$source_dir/disk/play.sh" "$source_dir/disk/play.bat" "$source_dir/disk/INSTRUCT.TXT" "$publisher/my disk/"
description() { # program-line
  printf '%s\n' "$1" 'publisher: Preß \ "Söhne"' 'item: INSTRUCT.TXT Instructions für alle' \
    'version: 2.1' 'revision: 4' 'credit: Written by ñ.' 'notice: Published ??! by us.'
}
description "$(printf 'program:\tCafé Ready??!')" >"$publisher/my disk/disk.txt"
echo precious >"$scratch/precious"
ln -s "$scratch/precious" "$publisher/out/play.sh"

# The folder make is called from, which the relative paths are taken from.
cd "$publisher" || exit 1
make_target "$source_dir" "$scratch/build" disk DISK="my disk/disk.txt" DEST=out || finish
disk=$publisher/out
expect_eq "files on the disk" "$(printf '%s\n' ./INSTRUCT.TXT ./play.sh ./vrshell)" "$(files_under "$disk")"
expect_eq "the file the link in DEST pointed at" precious "$(cat "$scratch/precious")"
[ -L "$disk/play.sh" ] && fail "play.sh on the disk is still a link"
case $(file -b "$disk/vrshell") in
  *", stripped"*) ;;
  *) fail "vrshell on the disk is not stripped: $(file -b "$disk/vrshell")" ;;
esac
objdump -h "$disk/vrshell" | grep -qw '\.comment' && fail "vrshell on the disk names its compiler (.comment)"
out=$(cd / && LC_ALL=C.UTF-8 "$disk/play.sh" /VER </dev/null 2>&1)
expect_eq "play.sh /VER exit status" 0 $?
expect_eq "play.sh /VER" "$(printf '\nCafé Ready??! Shell version 2.1  (Rev 4)\nPublished ??! by us.')" "$out"
out=$(cd / && LC_ALL=C.UTF-8 "$disk/play.sh" '/?' </dev/null 2>&1)
expect_contains "play.sh /?" "$out" "Written by ñ."

# The fault alone: nothing of CMake or of the build before it, and no build folder.
description 'program: Café €uro' >"$publisher/faulty.txt"
out=$(unset MAKEFLAGS MFLAGS MAKELEVEL &&
  make -s -C "$source_dir" disk DISK=faulty.txt DEST=out2 BUILD="$scratch/build-faulty" PACKAGES=: 2>&1)
expect_eq "make disk with a fault" "$publisher/faulty.txt:1:15: error: U+20AC EURO SIGN is not in code page 437
make: *** [Makefile:77: disk] Error 1" "$(printf '%s\n' "$out" | sed 's/\[Makefile:[0-9]*:/[Makefile:77:/')"
[ -e "$scratch/build-faulty/disk" ] && fail "the faulty description was configured"
[ -e "$publisher/out2" ] && fail "the faulty description made a disk"

make_target "$source_dir" "$scratch/build" disk DISK="my disk/disk.txt" DEST=win SYSTEM=windows || finish
disk=$publisher/win
expect_eq "files on the Windows disk" "$(printf '%s\n' ./INSTRUCT.TXT ./PLAY.BAT ./vrshell.exe)" \
  "$(files_under "$disk")"
expect_eq "PLAY.BAT's lines ending in CR LF" "$(wc -l <"$disk/PLAY.BAT")" "$(grep -c $'\r$' "$disk/PLAY.BAT")"
expect_contains "PLAY.BAT" "$(cat "$disk/PLAY.BAT")" 'set "shell=%~dp0vrshell.exe"'
expect_contains "symbols of vrshell.exe" "$(x86_64-w64-mingw32-nm "$disk/vrshell.exe" 2>&1)" "no symbols"
# Stamped with no time, as `make windows` makes it, so that two disks are the same bytes.
expect_contains "vrshell.exe's header" "$(TZ=UTC x86_64-w64-mingw32-objdump -p "$disk/vrshell.exe")" \
  "Time/Date		Thu Jan  1 00:00:00 1970"
finish
