#!/usr/bin/env bash
# The game read and played through AT-SPI, as a screen reader would: on a private D-Bus
# session with its own accessibility bus, under a window manager, with Qt's bridge always on.
# atspi-race.py reads the tree at launch, during the race and at the result, and plays the
# race through the buttons' actions alone.
#
#   accessibility-test.sh <horserace binary> [runner to choose]
[[ -n ${HORSERACE_PRIVATE_BUS:-} ]] || HORSERACE_PRIVATE_BUS=1 exec dbus-run-session -- "$0" "$@"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wm.sh"
source "$(dirname "$0")/atspi.sh"

export SDL_AUDIODRIVER=dummy

start_xvfb
start_wm
start_atspi_bus
start_game "$1"
/usr/bin/python3 "$(dirname "$0")/atspi-race.py" "${2:-7}" || fail "the race through the accessibility tree"
wait_exit 5
[[ $exit_status == 0 ]] || fail "Quit ended the program with status $exit_status"
echo "ok: the game ended with status 0"
