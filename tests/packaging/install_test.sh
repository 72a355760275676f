#!/usr/bin/env bash
# `make install` with DESTDIR, with the default PREFIX and another one: the files it
# puts there, and the installed program and start script running from there.
# Usage: install_test.sh SOURCE-DIR VERSION
source "$(dirname "$0")/common.sh"
source_dir=$1
version=$2

check_install() { # root prefix [PREFIX=...]
  local root=$1 prefix=$2
  shift 2
  make_target "$source_dir" "$scratch/build" install DESTDIR="$root" "$@" || return
  expect_eq "files installed under $prefix" "$(printf '%s\n' \
    ".$prefix/bin/vrshell" \
    ".$prefix/share/doc/vrshell/examples/INSTRUCT.TXT" \
    ".$prefix/share/doc/vrshell/examples/play.sh" \
    ".$prefix/share/man/man1/vrshell.1")" "$(files_under "$root")"
  cmp -s "$source_dir/doc/vrshell.1" "$root$prefix/share/man/man1/vrshell.1" || fail "the installed manual differs"
  cmp -s "$source_dir/disk/INSTRUCT.TXT" "$root$prefix/share/doc/vrshell/examples/INSTRUCT.TXT" ||
    fail "the installed INSTRUCT.TXT differs"
  expect_installed_program_runs "$root$prefix" "$version"
}

check_install "$scratch/default" /usr/local
check_install "$scratch/opt" /opt/vornhold PREFIX=/opt/vornhold
finish
