# shellcheck shell=bash
# Shared by the packaging tests: failures are counted, so that one run reports them all.

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# Says ok when nothing failed since the last mark.
mark=0
ok() {
    ((failures == mark)) && echo "ok: $*"
    mark=$failures
}
