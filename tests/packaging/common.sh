# Shared by the packaging tests: a scratch folder that is removed whatever happens,
# checks that count their failures, and the checks of an installed vrshell.
set -u
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

expect_eq() { # what expected actual
  [ "$2" = "$3" ] || fail "$1: expected
$2
--- got
$3"
}

expect_contains() { # what text part
  case "$2" in *"$3"*) ;; *) fail "$1: no \"$3\" in
$2" ;; esac
}

finish() {
  [ "$failures" -eq 0 ] || exit 1
  echo "all checks passed"
}

# The Makefile's targets as a user runs them, on a Release build of their own, with
# the package lists left alone (the set-up has its own test).
make_target() { # source-dir build-dir target [VAR=value...]
  local source=$1 build=$2 target=$3
  shift 3
  (unset MAKEFLAGS MFLAGS MAKELEVEL
   make -C "$source" "$target" BUILD="$build" JOBS=2 PACKAGES=: "$@") >"$scratch/make.log" 2>&1 ||
    { cat "$scratch/make.log" >&2; fail "make $target failed"; return 1; }
}

# The files under a root, as find lists them from there.
files_under() { (cd "$1" && find . ! -type d | sort); }

# The installed program answers /VER with its version, and the installed start script
# finds it on PATH from the sample disk's folder.
expect_installed_program_runs() { # prefix-dir version
  local prefix=$1 version=$2 out
  out=$("$prefix/bin/vrshell" /VER </dev/null 2>&1)
  expect_eq "vrshell /VER exit status" 0 $?
  expect_contains "vrshell /VER" "$out" "version $version"
  out=$(cd / && PATH="$prefix/bin:$PATH" "$prefix/share/doc/vrshell/examples/play.sh" /VER </dev/null 2>&1)
  expect_eq "play.sh /VER exit status" 0 $?
  expect_contains "play.sh /VER" "$out" "version $version"
}
