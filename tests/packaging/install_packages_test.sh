#!/usr/bin/env bash
# The package set-up, run against an apt-get, sudo and id of our own on PATH: which
# packages it finds missing, how it installs them as root and through sudo, what it
# prints first, and what it says when it cannot install them.
# Usage: install_packages_test.sh SOURCE-DIR
source "$(dirname "$0")/common.sh"
setup=$1/.ci/install-packages
present=$scratch/present
: >"$present"

# One case: a fresh folder with the stand-ins and the lists, the set-up run with
# nothing but the stand-ins on PATH, and its status, output and apt-get calls compared.
#   name | uid | sudo: yes/no | the apt-get command that fails, or - | lists, one per
#   field, lines split by ';' | status | first line of standard output | text in
#   standard error | apt-get calls, split by ';'
run_case() {
  local name=$1 uid=$2 sudo=$3 failing=$4 lists=$5 status=$6 first=$7 error=$8 calls=$9
  local dir=$scratch/$name
  mkdir -p "$dir/bin" "$dir/probes"
  cat >"$dir/bin/id" <<EOS
#!/bin/bash
[ "\$1" = -u ] && echo $uid
EOS
  # Installing a package creates the file its list line names under probes/.
  cat >"$dir/bin/apt-get" <<EOS
#!/bin/bash
echo "\${VIA:-}apt-get \$*" >>"$dir/calls"
echo "apt-get is running"
[ "\$1" = "$failing" ] && exit 100
[ "\$1" = install ] && for package in "\${@:4}"; do : >"$dir/probes/\$package"; done
exit 0
EOS
  if [ "$sudo" = yes ]; then
    printf '#!/bin/bash\nVIA="sudo " exec "$@"\n' >"$dir/bin/sudo"
  fi
  chmod +x "$dir"/bin/*
  local files=() n=0 list
  IFS='|' read -ra list_texts <<<"$lists"
  for list in "${list_texts[@]}"; do
    n=$((n + 1))
    echo "${list//;/$'\n'}" | sed "s|PROBES|$dir/probes|; s|PRESENT|$present|" >"$dir/list$n"
    files+=("$dir/list$n")
  done
  [ "$lists" = none ] && files=("$dir/no-such-list")

  PATH=$dir/bin /bin/bash "$setup" "${files[@]}" >"$dir/out" 2>"$dir/err"
  expect_eq "$name: exit status" "$status" $?
  expect_eq "$name: first line" "$first" "$(head -n 1 "$dir/out")"
  if [ -n "$error" ]; then
    expect_contains "$name: standard error" "$(cat "$dir/err")" "$error"
  else
    expect_eq "$name: standard error" "" "$(cat "$dir/err")"
  fi
  expect_eq "$name: apt-get calls" "${calls//;/$'\n'}" "$(cat "$dir/calls" 2>/dev/null)"
}

install="apt-get install -y --no-install-recommends"
while IFS='|' read -r name uid sudo failing status first error calls lists; do
  case "$name" in '' | '#'*) continue ;; esac
  run_case "$name" "$uid" "$sudo" "$failing" "$lists" "$status" "$first" "$error" "$calls"
done <<EOF_CASES
# name | uid | sudo | failing | status | first line | standard error | apt-get calls | lists
nothing-missing|1000|no|-|0||||here PRESENT
root-installs-all-lists-after-one-update|0|no|-|0|Installing the Debian packages alpha beta||apt-get update;$install alpha beta|here PRESENT;alpha PROBES/alpha|# a comment;;beta PROBES/beta
user-installs-through-sudo|1000|yes|-|0|Installing the Debian packages alpha||sudo apt-get update;sudo $install alpha|alpha PROBES/alpha
user-without-sudo-is-told-the-command|1000|no|-|1||su -c 'apt-get update && $install alpha'||alpha PROBES/alpha
failed-update-stops|0|no|update|1|Installing the Debian packages alpha||apt-get update|alpha PROBES/alpha
failed-install-stops|0|no|install|1|Installing the Debian packages alpha||apt-get update;$install alpha|alpha PROBES/alpha
wrong-file-in-the-list|0|no|-|1|Installing the Debian packages alpha|alpha is installed, but $scratch/elsewhere is still missing|apt-get update;$install alpha|alpha $scratch/elsewhere
missing-list|0|no|-|2||cannot read the package list||none
EOF_CASES
finish
