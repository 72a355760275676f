#!/usr/bin/env bash
# `make deb`: the package's name, fields and files, the program and start script run
# from the package unpacked into a scratch root, the program hardened and stripped,
# lintian's verdict, and the same package, byte for byte, from a copy of the sources
# built in another folder.
# Usage: deb_test.sh SOURCE-DIR VERSION
source "$(dirname "$0")/common.sh"
source_dir=$1
version=$2
arch=$(dpkg --print-architecture)
deb=$scratch/build/vrshell_${version}_$arch.deb
dated=$(source_date "$source_dir")

# The copy has no git, so it is given the date that the sources' own checkout gives.
copy=$scratch/elsewhere/vrshell-copy
copy_sources "$source_dir" "$copy"
(export SOURCE_DATE_EPOCH=$dated; make_target "$copy" "$scratch/elsewhere/build-2" deb) &
copy_build=$!
make_target "$source_dir" "$scratch/build" deb
wait "$copy_build" || fail "make deb in a copy of the sources failed"
[ -f "$deb" ] || { fail "no $deb"; finish; }

field() { dpkg-deb --field "$deb" "$1"; }
expect_eq "Package" vrshell "$(field Package)"
expect_eq "Version" "$version" "$(field Version)"
expect_eq "Architecture" "$arch" "$(field Architecture)"
# Depends comes from the libraries the binary links, as dpkg-shlibdeps finds them.
expect_contains "Depends" "$(field Depends)" "libc6 (>= "
expect_contains "Depends" "$(field Depends)" "libtinfo6"
# libcups is loaded only when a printout goes to a spooler: recommended, never required.
case "$(field Depends)" in *libcups*) fail "Depends names libcups: $(field Depends)" ;; esac
expect_eq "Recommends" libcups2 "$(field Recommends)"

expect_eq "owners of the packaged files" root/root \
  "$(dpkg-deb --contents "$deb" | awk '{print $2}' | sort -u)"

root=$scratch/root
dpkg-deb --extract "$deb" "$root"
expect_eq "files in the package" "$(printf '%s\n' \
  ./usr/bin/vrshell \
  ./usr/share/doc/vrshell/changelog.gz \
  ./usr/share/doc/vrshell/copyright \
  ./usr/share/doc/vrshell/examples/INSTRUCT.TXT \
  ./usr/share/doc/vrshell/examples/play.sh \
  ./usr/share/lintian/overrides/vrshell \
  ./usr/share/man/man1/vrshell.1.gz)" "$(files_under "$root")"
expect_eq "dates of the packaged files and folders" "$dated" \
  "$(find "$root" -mindepth 1 -printf '%Ts\n' | sort -u)"
expect_eq "the packaged manual" "$(cat "$source_dir/doc/vrshell.1")" \
  "$(gzip -dc "$root/usr/share/man/man1/vrshell.1.gz")"
# The package's copyright file states the terms of LICENSE: its holder and its text.
copyright=$root/usr/share/doc/vrshell/copyright
expect_eq "the copyright holder" "$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")" \
  "$(sed -n 's/^Copyright: //p' "$copyright")"
expect_eq "the licence in the copyright file" "$(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE")" \
  "$(sed -n '/^License: Expat$/,/^[^ ]/{/^ /p}' "$copyright" | sed 's/^ //; s/^\.$//')"
expect_contains "the changelog's last entry" "$(gzip -dc "$root/usr/share/doc/vrshell/changelog.gz" | head -n 1)" \
  "vrshell ($version)"
expect_installed_program_runs "$root/usr" "$version"

# Stripped: no symbols, no debug information, and not the compilers' names either.
expect_eq "sections of symbols, debug information and comments" "" \
  "$(readelf --wide --section-headers "$root/usr/bin/vrshell" | grep -oE ' \.(symtab|comment|debug_[a-z]+) ')"
# Every check but two: no program of Debian 12 has the control-flow marks, which its
# C library's start files lack, and the fortified calls are looked for in the compile
# commands instead, since every call of this program that _FORTIFY_SOURCE could check
# is either proved safe while compiling or writes where no size is known.
hardening_out=$(hardening-check --nocfprotection --nofortify "$root/usr/bin/vrshell" 2>&1) ||
  fail "hardening-check finds the program unprotected:
$hardening_out"
commands=$(grep '"command":' "$scratch/build/compile_commands.json")
for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Werror=format-security; do
  expect_eq "compile commands without $flag" "" "$(grep -v -e " $flag " <<<"$commands")"
done
lintian_out=$(lintian --display-info --fail-on error,warning,info "$deb" 2>&1) || fail "lintian reports tags:
$lintian_out"

cmp "$deb" "$scratch/elsewhere/build-2/vrshell_${version}_$arch.deb" ||
  fail "the package made from a copy of the sources in another folder differs"
finish
