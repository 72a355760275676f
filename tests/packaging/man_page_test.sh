#!/usr/bin/env bash
# The manual: groff finds nothing to warn about, man shows it with its sections, and
# every switch that the program's own help lists has its entry.
# Usage: man_page_test.sh SOURCE-DIR VRSHELL-BINARY
source "$(dirname "$0")/common.sh"
page=$1/doc/vrshell.1
binary=$2

expect_eq "groff warnings" "" "$(groff -man -ww -z "$page" 2>&1)"

shown=$(MANWIDTH=80 man -l "$page" 2>&1)
expect_eq "man -l exit status" 0 $?
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "THE MENU" "THE VIEWER" PRINTING TERMINALS \
  "EXIT STATUS" ENVIRONMENT FILES "START SCRIPTS" EXAMPLES; do
  grep -qx "$section" <<<"$shown" || fail "man -l shows no section $section"
done

switches=$("$binary" '/?' </dev/null | awk '/^ \// {print $1}')
[ -n "$switches" ] || fail "the help lists no switches"
for switch in $switches; do
  grep -qE "^ {7}$(sed 's/[?]/[?]/' <<<"$switch")(,| |$)" <<<"$shown" ||
    fail "the manual has no entry for $switch"
done
finish
