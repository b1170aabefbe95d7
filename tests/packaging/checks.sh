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

# appstreamcli validate or validate-tree, pedantic hints included. Every issue fails but two,
# which each AppStream version reports of what the other takes as it should be:
# - url-homepage-missing: the game has no homepage. AppStream 1.0 (Debian 13 and later) warns
#   of a desktop application without one, and lets such a component demote the warning,
#   which is done here once it is reported; 0.16 (Debian 12) asks for no homepage and refuses
#   to override a tag it does not know.
# - unknown-tag developer: 0.16 does not know the <developer> element, which 1.0 asks for in
#   place of <developer_name>.
# Prints what appstreamcli said; fails when it failed or reported anything else.
appstream_validate() { # validate|validate-tree path
    local out status=0 demote=()
    out=$(appstreamcli "$1" --no-net --pedantic "$2" 2>&1) || status=$?
    if grep -qE '^\s*[EW]: [^ ]+: url-homepage-missing$' <<<"$out"; then
        demote=(--override=url-homepage-missing=info)
        status=0
        out=$(appstreamcli "$1" --no-net --pedantic "${demote[@]}" "$2" 2>&1) || status=$?
    fi
    echo "$out"
    ((status == 0)) || return 1
    ! grep -E '^\s*[EWIP]: ' <<<"$out" | grep -qvE '^\s*I: [^ ]+: (url-homepage-missing|unknown-tag developer)$'
}
