#!/usr/bin/env bash
# Checks the Debian package that scripts/package built: its control fields (name, version,
# section, the run-time Depends), that its files all sit under /usr with the command in
# /usr/games, its manual page, changelog and copyright, no maintainer scripts; that lintian
# --pedantic finds nothing and hardening-check passes on both binaries. Then installs it into
# an empty root with a dpkg database of its own, plays a whole race with the game installed
# there, removes it, and checks that nothing is left behind.
#
#   deb-test.sh <folder with the .deb> <race script>
# The race script is tests/realwindow/keyboard-test.sh, run on the installed command.
# VERSION is the version the package must carry.
set -euo pipefail

folder=$1
race=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A ctest timeout ends the script with SIGTERM; clean up then too.
trap 'exit 1' TERM INT

source "$(dirname "$0")/checks.sh"

shopt -s nullglob
debs=("$folder"/horserace_*.deb)
shopt -u nullglob
((${#debs[@]} == 1)) || { echo "FAIL: expected one horserace .deb in $folder, found ${#debs[@]}" >&2; exit 1; }
deb=${debs[0]}

# --- Control fields ----------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == horserace ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "${VERSION:?the version}" ]] || fail "Version is '$(field Version)', the build's is $VERSION"
[[ $(field Section) == games ]] || fail "Section is '$(field Section)'"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
[[ -n $(field Description) ]] || fail "no Description"

# The package names in Depends, without versions; an alternative (a | b) counts for each.
# The libraries come from dpkg-shlibdeps; the platform plugins of X11 and Wayland and the
# font are what the program opens at run time.
depends=$(field Depends)
names=" $(sed -E 's/[,|]/\n/g' <<<"$depends" | sed -E 's/\(.*\)//; s/:[a-z0-9]+//; s/^ +//; s/ +$//' | tr '\n' ' ') "
for package in libqt6widgets6 libqt6gui6 libqt6core6 libsdl2-mixer-2.0-0 libsdl2-2.0-0 libasound2 libc6 \
    qt6-qpa-plugins qt6-wayland fonts-ipafont-gothic; do
    [[ $names == *" $package "* ]] || fail "Depends lacks $package: $depends"
done
# The fanfare's soundfont is the game's own, in its SE folder.
[[ $names != *" timgm6mb-soundfont "* ]] || fail "Depends still names timgm6mb-soundfont: $depends"
ok "Depends: $depends"

# --- Files -------------------------------------------------------------------------------
dpkg-deb -c "$deb" >"$work/contents"
has() { awk -v p="$1" '$6 == p { found = 1 } END { exit !found }' "$work/contents"; }
outside=$(awk '{ print $6 }' "$work/contents" | grep -v '^\./usr/' | grep -vx '\./' || true)
[[ -z $outside ]] || fail "files outside /usr: $(head -n5 <<<"$outside")"
for path in ./usr/lib/horserace/horserace ./usr/lib/horserace/libhorserace_sound.so \
    ./usr/lib/horserace/SE/fan2.mid ./usr/lib/horserace/SE/fanfare.sf2 ./usr/lib/horserace/SE/gate2.wav \
    ./usr/lib/horserace/SE/asioto10.wav ./usr/lib/horserace/SE/kansei.wav \
    ./usr/share/man/man6/horserace.6.gz ./usr/share/doc/horserace/changelog.gz \
    ./usr/share/doc/horserace/copyright; do
    has "$path" || fail "package lacks $path"
done
grep -qE ' \./usr/games/horserace -> \.\./lib/horserace/horserace$' "$work/contents" ||
    fail "package lacks the link ./usr/games/horserace -> ../lib/horserace/horserace"
! grep -q ' \./usr/bin/' "$work/contents" || fail "package has files in /usr/bin; games go in /usr/games"
ok "$(wc -l <"$work/contents") entries, all under ./usr, the command in /usr/games"

dpkg-deb -x "$deb" "$work/files"
if has ./usr/share/doc/horserace/copyright; then
    copyright=$(cat "$work/files/usr/share/doc/horserace/copyright")
    head -n1 <<<"$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "copyright is not in the machine-readable format"
    grep -qE '^Copyright: [0-9]{4} .+' <<<"$copyright" || fail "copyright names no holder"
    grep -qE '^License: .+' <<<"$copyright" || fail "copyright names no licence"
fi
if has ./usr/share/doc/horserace/changelog.gz; then
    changelog_version=$(gzip -dc "$work/files/usr/share/doc/horserace/changelog.gz" | sed -nE '1s/^horserace \(([^)]+)\).*/\1/p')
    [[ $changelog_version == "$VERSION" ]] || fail "the changelog's last entry is '${changelog_version:-none}', not $VERSION"
fi
if has ./usr/share/man/man6/horserace.6.gz; then
    # man's own warnings (groff's), which lintian looks for as well.
    man_warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$work/files/usr/share/man/man6/horserace.6.gz" 2>&1 >/dev/null)
    [[ -z $man_warnings ]] || fail "man warns: $man_warnings"
    page=$(MANWIDTH=80 man -E UTF-8 -l "$work/files/usr/share/man/man6/horserace.6.gz" 2>/dev/null | col -b)
    for heading in NAME SYNOPSIS DESCRIPTION PLAYING FILES DIAGNOSTICS; do
        grep -qx "$heading" <<<"$page" || fail "the manual page has no $heading"
    done
fi
ok "copyright, changelog $VERSION, manual page"

# The sound module is the program's own, opened by its path: nothing for ldconfig, and no
# other reason for maintainer scripts or conffiles either.
dpkg-deb -e "$deb" "$work/control"
extra=$(find "$work/control" -mindepth 1 -maxdepth 1 ! -name control ! -name md5sums -printf '%f\n')
[[ -z $extra ]] || fail "control area holds more than control and md5sums: $(tr '\n' ' ' <<<"$extra")"
ok "no maintainer scripts, no conffiles"

# --- lintian and hardening-check -----------------------------------------------------------
# Every tag counts, informational and pedantic ones too: a tag that is right to leave has an
# override with its reason in debian/.
lintian_status=0
lintian --display-info --pedantic --show-overrides --fail-on error,warning,info,pedantic "$deb" \
    >"$work/lintian" 2>&1 || lintian_status=$?
tags=$(grep -E '^[EWIPX]: ' "$work/lintian" || true)
if ((lintian_status == 0)) && [[ -z $tags ]]; then
    ok "lintian --pedantic: no tags, $(grep -c '^O: ' "$work/lintian" || true) overridden"
elif [[ -n $tags ]]; then
    fail "lintian: $tags"
else
    fail "lintian ended with status $lintian_status: $(tail -n5 "$work/lintian")"
fi

# Control-flow protection is not asked of either: the linker marks a binary protected only
# when every object in it is, and Debian 12's C start-up files (crti.o, Scrt1.o) are not,
# though our code is compiled for it. The module's only calls that glibc could fortify are
# memcpy, memmove and memset on buffers whose size the compiler cannot know, which stay
# plain; the program, built with the same flags, shows that fortification is on.
harden() { # file [options]
    local out
    if out=$(hardening-check "$@" 2>&1); then
        ok "hardening-check $*"
    else
        fail "hardening-check $*: $out"
    fi
}
harden "$work/files/usr/lib/horserace/horserace" --nocfprotection
harden "$work/files/usr/lib/horserace/libhorserace_sound.so" --nocfprotection --nofortify

# --- Installed, a race played, removed -----------------------------------------------------
# Into an empty root with a dpkg database of its own; the game's libraries and data are
# this machine's. Removed again, the package must leave no trace in that database: no files
# list, no scripts, no status.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
in_root() { dpkg --root="$root" --log="$work/dpkg.log" --force-not-root "$@" >>"$work/dpkg.out" 2>&1; }
if in_root --force-depends -i "$deb" && [[ -x $root/usr/games/horserace ]]; then
    if "$race" "$root/usr/games/horserace" return "$work/shots" >"$work/race.log" 2>&1; then
        ok "the installed game played a whole race: $(grep -c '^ok' "$work/race.log") checks passed"
    else
        fail "the installed game's race: $(tail -n 20 "$work/race.log")"
    fi
    if in_root -r horserace; then
        # dpkg keeps its database's format there for itself.
        left=$(find "$root/var/lib/dpkg/info" -mindepth 1 -maxdepth 1 ! -name format -printf '%f\n')
        [[ -z $left ]] || fail "dpkg keeps $(tr '\n' ' ' <<<"$left") after the package is removed"
        status=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Status}' horserace 2>/dev/null || true)
        [[ -z $status || $status == not-installed ]] || fail "after removal dpkg records the package as $status"
        leftover=$(find "$root" -path "$root/var" -prune -o ! -type d -print)
        [[ -z $leftover ]] || fail "files left after removal: $(head -n3 <<<"$leftover")"
        ok "removed, nothing left in dpkg's records"
    else
        fail "dpkg could not remove the package: $(tail -n5 "$work/dpkg.out")"
    fi
else
    fail "dpkg could not install the package: $(tail -n5 "$work/dpkg.out")"
fi

((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
