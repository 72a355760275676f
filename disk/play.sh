#!/bin/sh
# The start script of a vrshell disk: it shows the launcher and acts on what the
# launcher answers. A publisher copies it beside the disk description, puts the
# command that starts the game where the stand-in below is, and adds a line for each
# "!" item. Any arguments go on to the launcher (/NOMOUSE, /VER).

# >>> the launcher: `make disk` ships these lines as its own, which run the launcher
# beside the script and no other, so that a disk never starts another game's.
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)
# The launcher beside this script; else the one built in the repository, for the
# sample disk; else an installed one.
if [ -x "$here/vrshell" ]; then
    shell="$here/vrshell"
elif [ -x "$here/../build/vrshell" ]; then
    shell="$here/../build/vrshell"
elif shell=$(command -v vrshell); then
    :
else
    echo "play.sh: no vrshell beside this script, in ../build or on PATH; build it with 'make build'." >&2
    exit 127
fi
# <<< the launcher

# The launcher finds the items' texts in the current directory, as on the disk.
cd "$here" || exit 1

"$shell" "$@"
code=$?

case $code in
    0)
        exit 0
        ;;
    1)
        # Stand-in for the game itself: replace with the command that starts it.
        echo "The game would start now."
        exit 0
        ;;
    254)
        echo "play.sh: the launcher stopped on an internal failure (exit code 254)." >&2
        exit "$code"
        ;;
    255)
        echo "play.sh: the launcher was interrupted (exit code 255)." >&2
        exit "$code"
        ;;
    *)
        echo "play.sh: the launcher chose instruction item $((code - 1)) (exit code $code); this disk has nothing to run for it."
        exit 0
        ;;
esac
