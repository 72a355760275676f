#!/bin/sh
# The start script of the Vornhold Reach disk: it shows the launcher and acts on
# what the launcher answers. A publisher copies this script and puts its own game
# where the stand-in below is. Any arguments go on to the launcher (/NOMOUSE, /VER).

here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)
shell="$here/../build/vrshell"

if [ ! -x "$shell" ]; then
    # Installed, the script finds the launcher on PATH.
    shell=$(command -v vrshell) || {
        echo "play.sh: $here/../build/vrshell is missing and vrshell is not on PATH; build it with 'make build' first." >&2
        exit 1
    }
fi

# The launcher finds INSTRUCT.TXT in the current directory, as on the disk.
cd "$here" || exit 1

"$shell" "$@"
code=$?

case $code in
    0)
        exit 0
        ;;
    1)
        # Stand-in for the game itself.
        echo "Vornhold Reach would start now."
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
