# shellcheck shell=bash
# For the real-window tests that read the game as a screen reader does: a private D-Bus
# session with an accessibility bus of its own, and Qt's bridge always on. Source it after
# lib.sh and wm.sh; the calling script must have re-run itself under dbus-run-session:
#
#   [[ -n ${HORSERACE_PRIVATE_BUS:-} ]] || HORSERACE_PRIVATE_BUS=1 exec dbus-run-session -- "$0" "$@"
#
# The accessibility bus and its registry are started by the session bus on first use and end
# with it, when dbus-run-session ends.

[[ -n ${HORSERACE_PRIVATE_BUS:-} ]] || fail "not on a private D-Bus session"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Python's GTK bindings must not try to register the reader itself as an application.
export NO_AT_BRIDGE=1

# Has the session bus start the accessibility bus, and waits until it answers. Call it after
# start_xvfb: the bus and its registry are given the test's display and runtime folder.
start_atspi_bus() {
    dbus-update-activation-environment DISPLAY XDG_RUNTIME_DIR
    wait_for 20 "the accessibility bus answering" atspi_bus_answers
}

atspi_bus_answers() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}
