#!/usr/bin/env bash
# `make dist`: the source release holds exactly the files git tracks, in a folder named
# after the version, dated with the commit's time and the same bytes each time; unpacked
# away from any git checkout it builds the program, which answers with that version.
# Usage: dist_test.sh SOURCE-DIR VERSION
source "$(dirname "$0")/common.sh"
source_dir=$1
version=$2
[ -e "$source_dir/.git" ] || skip "the sources are not a git checkout, and make dist archives a commit"
tarball=$scratch/build/vrshell-$version.tar.gz

make_target "$source_dir" "$scratch/build" dist || finish
make_target "$source_dir" "$scratch/again" dist || finish
cmp -s "$tarball" "$scratch/again/vrshell-$version.tar.gz" || fail "two runs of make dist differ"

expect_eq "files in the source release" "$(git -C "$source_dir" ls-files | LC_ALL=C sort)" \
  "$(tar -tzf "$tarball" | grep -v '/$' | sed "s|^vrshell-$version/||" | LC_ALL=C sort)"
expect_eq "dates in the source release" "$(TZ=UTC date -d "@$(git -C "$source_dir" log -1 --format=%ct)" '+%F %T')" \
  "$(TZ=UTC tar --full-time -tvzf "$tarball" | awk '{print $4, $5}' | sort -u)"

# Nothing of the build may need git: none above the unpacked folder is looked for.
mkdir -p "$scratch/unpacked"
tar -C "$scratch/unpacked" -xzf "$tarball"
export GIT_CEILING_DIRECTORIES=$scratch
make_target "$scratch/unpacked/vrshell-$version" "$scratch/unpacked-build" build || finish
out=$("$scratch/unpacked-build/vrshell" /VER </dev/null 2>&1)
expect_contains "the unpacked release's vrshell /VER" "$out" "version $version"
# The source release is this one: CPack's own, made of the whole folder, is no target.
expect_eq "CPack's source package target" "" \
  "$(cmake --build "$scratch/unpacked-build" --target help | grep -w package_source)"
finish
