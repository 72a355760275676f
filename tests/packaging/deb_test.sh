#!/usr/bin/env bash
# `make deb`: the package's name, fields and files, the program and start script run
# from the package unpacked into a scratch root, and lintian's verdict.
# Usage: deb_test.sh SOURCE-DIR VERSION
source "$(dirname "$0")/common.sh"
source_dir=$1
version=$2
arch=$(dpkg --print-architecture)
deb=$scratch/build/vrshell_${version}_$arch.deb

make_target "$source_dir" "$scratch/build" deb || finish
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
  ./usr/share/man/man1/vrshell.1.gz)" "$(files_under "$root")"
expect_eq "the packaged manual" "$(cat "$source_dir/doc/vrshell.1")" \
  "$(gzip -dc "$root/usr/share/man/man1/vrshell.1.gz")"
expect_contains "the changelog's last entry" "$(gzip -dc "$root/usr/share/doc/vrshell/changelog.gz" | head -n 1)" \
  "vrshell ($version)"
expect_installed_program_runs "$root/usr" "$version"

lintian_out=$(lintian --fail-on error "$deb" 2>&1) || fail "lintian reports errors:
$lintian_out"
finish
