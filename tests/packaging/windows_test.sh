#!/usr/bin/env bash
# `make windows`: vrshell.exe has no symbols and no time stamp, marks ASLR and DEP in
# its header, carries the stack protector's and the checked functions' reports, and is
# the same file when built from a copy of the sources in another folder.
# Usage: windows_test.sh SOURCE-DIR
source "$(dirname "$0")/common.sh"
source_dir=$1
exe=$scratch/windows/vrshell.exe

copy=$scratch/elsewhere/vrshell-copy
copy_sources "$source_dir" "$copy"
make_target "$copy" "$scratch/unused" windows WINDOWS_BUILD="$scratch/elsewhere/windows-2" &
copy_build=$!
make_target "$source_dir" "$scratch/unused" windows WINDOWS_BUILD="$scratch/windows"
wait "$copy_build" || fail "make windows in a copy of the sources failed"
[ -f "$exe" ] || { fail "no $exe"; finish; }

header=$(TZ=UTC x86_64-w64-mingw32-objdump -p "$exe")
expect_contains "the image's header" "$header" "Time/Date		Thu Jan  1 00:00:00 1970"
for mark in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
  grep -qw "$mark" <<<"$header" || fail "the image's header does not mark $mark"
done
expect_contains "symbols" "$(x86_64-w64-mingw32-nm "$exe" 2>&1)" "no symbols"
reports=$(strings "$exe")
expect_contains "the stack protector" "$reports" "*** stack smashing detected ***"
expect_contains "the checked functions" "$reports" "*** buffer overflow detected ***"

cmp "$exe" "$scratch/elsewhere/windows-2/vrshell.exe" ||
  fail "vrshell.exe built from a copy of the sources in another folder differs"
finish
