#!/usr/bin/env bash
# Builds the Debian package twice, from two copies of the checkout as it is (what two copies
# of it would hold) in folders of different names and depths, at the same time, and checks
# that the two packages (and their debug-symbol packages) are the same byte for byte. On a
# difference diffoscope, if installed, tells where.
#
#   reproducible-test.sh <checkout>
set -euo pipefail

src=$1
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill -- "-$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
# A ctest timeout ends the script with SIGTERM; clean up then too.
trap 'exit 1' TERM INT

source "$(dirname "$0")/checks.sh"

copies=("$work/a/horserace" "$work/elsewhere/deeper/hr-$RANDOM")
jobs=$((($(nproc) + 1) / 2))
# Each build in a process group of its own, so that a timeout ends its compilers too.
set -m
for copy in "${copies[@]}"; do
    "$src/scripts/copy-checkout" "$copy"
    JOBS=$jobs "$copy/scripts/package" "$copy-build" >"$copy.deb-path" 2>"$copy.log" &
    pids+=($!)
done
set +m
for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
        echo "FAIL: the package build in ${copies[$i]} failed:" >&2
        tail -n 30 "${copies[$i]}.log" >&2
        exit 1
    fi
done
pids=()

one=$(cat "${copies[0]}.deb-path")
two=$(cat "${copies[1]}.deb-path")
compare() { # file file
    if cmp -s "$1" "$2"; then
        ok "$(basename "$1"): both $(sha256sum <"$1" | cut -d' ' -f1)"
    else
        fail "$(basename "$1") differs between ${copies[0]} and ${copies[1]}"
        if command -v diffoscope >/dev/null; then
            diffoscope --text - --max-text-report-size 200000 "$1" "$2" >&2 || true
        else
            echo "(install diffoscope to see where)" >&2
        fi
    fi
}
compare "$one" "$two"
compare "$(dirname "$one")/deb/horserace-dbgsym_"*.deb "$(dirname "$two")/deb/horserace-dbgsym_"*.deb

((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
