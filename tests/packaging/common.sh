# Shared by the packaging tests: a scratch folder that is removed whatever happens,
# checks that count their failures, a copy of the sources and their date, and the
# checks of an installed vrshell.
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

# Ends the test as skipped (CTest's SKIP_RETURN_CODE), saying why as GoogleTest does.
skip() { # reason
  printf '%s: Skipped\n%s\n' "${0##*/}" "$1"
  exit 77
}

# The Makefile's targets as a user runs them, on a Release build of their own, with
# the package lists left alone (the set-up has its own test). Two may run at once.
make_target() { # source-dir build-dir target [VAR=value...]
  local source=$1 build=$2 target=$3
  shift 3
  local log
  log=$(mktemp -p "$scratch" make.XXXXXX.log)
  (unset MAKEFLAGS MFLAGS MAKELEVEL
   make -C "$source" "$target" BUILD="$build" JOBS=2 PACKAGES=: "$@") >"$log" 2>&1 ||
    { cat "$log" >&2; fail "make $target in $source failed"; return 1; }
}

# The sources as they are, without build folders and git, in another folder: what a
# second checkout of the same commit holds.
copy_sources() { # source-dir copy-dir
  mkdir -p "$2"
  tar -C "$1" --exclude=./build --exclude=./.git -cf - . | tar -C "$2" -xf -
}

# The date that packages and archives of the sources carry: SOURCE_DATE_EPOCH, else the
# time of the checkout's commit, else the date of the changelog's last entry.
source_date() { # source-dir
  if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
  elif [ -e "$1/.git" ]; then
    git -C "$1" log -1 --format=%ct
  else
    dpkg-parsechangelog -l "$1/packaging/changelog" -STimestamp
  fi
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
