#!/usr/bin/env bash
# Checks the Debian package that scripts/package built: its control fields (name, version,
# section, the run-time Depends and Recommends), that its files all sit under /usr with the
# command in /usr/games, its manual page, changelog and copyright, no maintainer scripts; that
# lintian --pedantic finds nothing in it or in its source package, and hardening-check passes
# on both binaries. Then installs it into an empty root with a dpkg database of its own, plays
# a whole race with the game installed there, removes it, and checks that nothing is left
# behind.
#
#   deb-test.sh <folder with the .deb> <race script>
# The race script is tests/realwindow/keyboard_test.py, run on the installed command.
# VERSION is the version the package must carry; the source package and the build tree are
# where scripts/package leaves them, in the folder's deb/.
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

# The package names in a relation field, without versions or architectures, between spaces;
# an alternative (a | b) counts for each.
names() {
    echo " $(sed -E 's/[,|]/\n/g' <<<"$1" | sed -E 's/\(.*\)//; s/:[a-z0-9]+//; s/^ +//; s/ +$//' | tr '\n' ' ') "
}
depends=$(field Depends)
recommends=$(field Recommends)
names=$(names "$depends")
recommended=$(names "$recommends")

# Every library the two binaries link must be in Depends, by the name of the package that
# holds it on this machine: the names differ between suites (Debian 13 renamed many for its
# 64-bit time_t, libqt6core6 to libqt6core6t64), so they come from dpkg, not from a list.
dpkg-deb -x "$deb" "$work/files"
binaries=("$work/files/usr/lib/horserace/horserace" "$work/files/usr/lib/horserace/libhorserace_sound.so")
for binary in "${binaries[@]}"; do
    [[ -f $binary ]] && readelf -d "$binary" | sed -nE 's/.*\(NEEDED\).*\[(.+)\]$/\1/p'
done | sort -u >"$work/needed"
# The libraries the game is made of, so that a list that came out short cannot pass.
for soname in libQt6Widgets.so.6 libQt6Gui.so.6 libQt6Core.so.6 libSDL2_mixer-2.0.so.0 libSDL2-2.0.so.0 \
    libasound.so.2 libc.so.6; do
    grep -qxF "$soname" "$work/needed" || fail "the binaries do not link $soname: $(tr '\n' ' ' <"$work/needed")"
done
# Where the loader finds each library; dpkg knows a file by the path its package ships it at,
# which on Debian 12 is /lib for some (libc6) and /usr/lib for others, and on 13 /usr/lib
# for all, while the loader may name either.
for binary in "${binaries[@]}"; do
    [[ -f $binary ]] && ldd "$binary"
done | sed -nE 's/^\s*(\S+) => (\/\S+) \(.*$/\1 \2/p' | sort -u >"$work/found"
while read -r soname; do
    path=$(awk -v l="$soname" '$1 == l { print $2; exit }' "$work/found")
    if [[ -z $path ]]; then
        fail "the loader finds no $soname"
        continue
    fi
    case $path in
    /usr/*) other=${path#/usr} ;;
    *) other=/usr$path ;;
    esac
    owners=$( (dpkg-query -S "$path" 2>/dev/null || dpkg-query -S "$other" 2>/dev/null) |
        grep -v '^diversion ' | sed -E 's/: \/.*$//' | tr ',' '\n' | sed -E 's/^ +//; s/:[a-z0-9]+$//' | sort -u || true)
    if [[ -z $owners ]]; then
        fail "no package holds $path ($soname)"
        continue
    fi
    while read -r package; do
        [[ $names == *" $package "* ]] || fail "Depends lacks $package, which holds $soname: $depends"
    done <<<"$owners"
done <"$work/needed"
# What the program opens at run time: Qt's X11 platform plugin and the Japanese font. Qt's
# Wayland plugin only as a recommendation: it brings Qt Quick and the compositor libraries,
# which a desktop without Wayland has no use for, and without it the game runs on XWayland.
for package in qt6-qpa-plugins fonts-ipafont-gothic; do
    [[ $names == *" $package "* ]] || fail "Depends lacks $package: $depends"
done
[[ $recommended == *" qt6-wayland "* ]] || fail "Recommends lacks qt6-wayland: ${recommends:-none}"
[[ $names != *" qt6-wayland "* ]] || fail "Depends names qt6-wayland, which is only recommended: $depends"
# The fanfare's soundfont is the game's own, in its SE folder.
[[ $names != *" timgm6mb-soundfont "* ]] || fail "Depends still names timgm6mb-soundfont: $depends"
ok "Depends: $depends; Recommends: $recommends"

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

if has ./usr/share/doc/horserace/copyright; then
    copyright=$(cat "$work/files/usr/share/doc/horserace/copyright")
    head -n1 <<<"$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "copyright is not in the machine-readable format"
    grep -qE '^Copyright: [0-9]{4} .+' <<<"$copyright" || fail "copyright names no holder"
    grep -qE '^License: .+' <<<"$copyright" || fail "copyright names no licence"
    # The metainfo's licence is its own (AppStream asks for a free one for metadata), in a
    # paragraph of its own; lintian compares the two only for a file named .xml, and ours is
    # made from a .xml.in.
    metainfo_licence=$(sed -n 's:.*<metadata_license>\(.*\)</metadata_license>.*:\1:p' \
        "$work/files/usr/share/metainfo/"*.metainfo.xml 2>/dev/null || true)
    paragraph_licence=$(awk '/^Files:/ { files = $0 } /^License:/ && files ~ / packaging\/horserace\.metainfo\.xml\.in( |$)/ { print $2; exit }' \
        <<<"$copyright")
    [[ -n $metainfo_licence && $paragraph_licence == "$metainfo_licence" ]] ||
        fail "the metainfo's licence is '${metainfo_licence:-none}', copyright gives it '${paragraph_licence:-none}'"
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

# --- AppStream, lintian and hardening-check ------------------------------------------------
# The package's tree, as lintian has appstreamcli validate it.
if out=$(appstream_validate validate-tree "$work/files"); then
    ok "appstreamcli validate-tree: $(tail -n1 <<<"$out")"
else
    fail "appstreamcli validate-tree: $out"
fi

# Every tag counts, informational and pedantic ones too: a tag that is right to leave has an
# override with its reason in debian/. Of the source package, what only it can show:
# debian/copyright's paragraphs against the files they name.
lintian_status=0
lintian=(lintian --display-info --pedantic --fail-on "error,warning,info,pedantic")
"${lintian[@]}" "$deb" >"$work/lintian" 2>&1 || lintian_status=$?
# The overrides in use, listed apart: lintian 2.116 (Debian 12) ends with status 2 when it shows
# an overridden tag of a level that --fail-on names.
lintian --pedantic --show-overrides "$deb" 2>/dev/null | grep -E '^O: ' >"$work/lintian-overridden" || true
dsc=$folder/deb/horserace_$VERSION.dsc
if [[ -f $dsc ]]; then
    "${lintian[@]}" --check-part "debian/copyright,debian/copyright/dep5" "$dsc" >>"$work/lintian" 2>&1 ||
        lintian_status=$?
else
    fail "no source package $dsc"
fi
tags=$(grep -E '^[EWIPX]: ' "$work/lintian" || true)
cat "$work/lintian-overridden"
if ((lintian_status == 0)) && [[ -z $tags ]]; then
    ok "lintian --pedantic of the package, and of its source's debian/copyright: no tags, $(wc -l <"$work/lintian-overridden") overridden"
elif [[ -n $tags ]]; then
    fail "lintian: $tags"
else
    fail "lintian ended with status $lintian_status: $(tail -n5 "$work/lintian")"
fi

# The control-flow protection a binary can carry is its machine's: on x86 -fcf-protection
# (hardening-check's Control flow integrity: IBT, SHSTK), on arm64 -mbranch-protection
# (its Branch Protection: BTI, PAC). hardening-check 2.25 (Debian 13) checks both of every
# binary; 2.23 (Debian 12) has no Branch Protection and refuses --nobranchprotection, so its
# options are read from its help. The other machine's is never asked.
program=${binaries[0]}
machine=$(readelf -h "$program" 2>/dev/null | sed -nE 's/^ *Machine: *//p')
case $machine in
*X86-64*) flag=-fcf-protection note='x86 feature: IBT, SHSTK' own=--nocfprotection other=--nobranchprotection ;;
AArch64) flag=-mbranch-protection=standard note='AArch64 feature: BTI, PAC' own=--nobranchprotection other=--nocfprotection ;;
*) flag='' note='' own=--nocfprotection other=--nobranchprotection ;;
esac
# A check the installed hardening-check does not make needs no option to skip it.
help=$(hardening-check --help 2>&1 || true)
skip=()
skip_check() {
    if grep -qF -- "$1" <<<"$help"; then skip+=("$1"); fi
}
skip_check "$other"
# The linker marks a binary protected only when every object in it is, and glibc's C
# start-up files (crti.o, Scrt1.o) are not on Debian 12, 13 or testing: the mark is asked of
# ours only where a program of an empty main, which the build's compiler links with the
# flag, gets it. Every object the build compiled must carry it all the same, which shows
# that the build has the flag (Debian 13's dpkg-buildflags gives it, the top CMakeLists.txt
# adds it for Debian 12).
if [[ -n $flag ]]; then
    shopt -s nullglob
    trees=("$folder"/deb/horserace/obj-*/)
    shopt -u nullglob
    objects=0
    unmarked=()
    if ((${#trees[@]} == 1)); then
        while IFS= read -r -d '' object; do
            objects=$((objects + 1))
            readelf -n "$object" | grep -qF "Properties: $note" || unmarked+=("${object#"${trees[0]}"}")
        done < <(find "${trees[0]}" -name '*.o' -print0)
    fi
    if ((objects == 0)); then
        fail "no objects of the package's build in $folder/deb/horserace/obj-*"
    elif ((${#unmarked[@]})); then
        fail "${#unmarked[@]} of the build's $objects objects lack $note ($flag): ${unmarked[*]:0:5}"
    else
        ok "all $objects objects of the build carry $note ($flag)"
    fi
    compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "${trees[0]:-/nonexistent}/CMakeCache.txt" 2>/dev/null || true)
    if [[ -z $compiler ]]; then
        fail "the package's build names no C++ compiler"
        skip_check "$own"
    elif ! "$compiler" -x c++ -O2 "$flag" -o "$work/probe" - <<<'int main() { return 0; }' 2>"$work/probe.log"; then
        fail "$compiler cannot link a program with $flag: $(cat "$work/probe.log")"
        skip_check "$own"
    elif ! readelf -n "$work/probe" | grep -qF "Properties: $note"; then
        echo "hardening-check $own: a program linked by $compiler with $flag lacks $note"
        skip_check "$own"
    fi
else
    skip_check "$own"
fi

# Every line of the package's build that compiles, and both that link the two binaries it
# ships, carry every hardening flag the build promises, and nothing later on a line takes one
# back: the hardening flags of dpkg-buildflags
# (those it gives with hardening=+all and not with -all, so they follow dpkg), then
# -fstack-clash-protection and the machine's control-flow flag, which the top CMakeLists.txt
# adds. Debian 12's dpkg-buildflags (dpkg 1.21) gives neither of the two, Debian 13's (1.22)
# both; hardening-check asks a binary for neither stack-clash protection nor, where the
# linker cannot mark it, control flow.
hardening_flags() { # CPPFLAGS CXXFLAGS...|LDFLAGS: the flags hardening=+all adds
    local kind on=() off=()
    for kind in "$@"; do
        read -ra flags <<<"$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$kind")"
        on+=("${flags[@]}")
        read -ra flags <<<"$(DEB_BUILD_MAINT_OPTIONS=hardening=-all dpkg-buildflags --get "$kind")"
        off+=("${flags[@]}")
    done
    comm -23 <(printf '%s\n' "${on[@]}" | sort -u) <(printf '%s\n' "${off[@]}" | sort -u)
}
shopt -s nullglob
build_trees=("$folder"/deb/horserace/obj-*/)
shopt -u nullglob
compile_flags=$(hardening_flags CPPFLAGS CXXFLAGS)
link_flags=$(hardening_flags LDFLAGS)
compile_flags+=$'\n-fstack-clash-protection'
[[ -n $flag ]] && compile_flags+=$'\n'$flag
compile_flags=$(sort -u <<<"$compile_flags")
if ((${#build_trees[@]} != 1)); then
    fail "no build tree of the package in $folder/deb/horserace/obj-*"
elif [[ -z $link_flags ]] || ! grep -q -- -fstack-protector <<<"$compile_flags"; then
    fail "dpkg-buildflags gives no hardening flags: compile '$compile_flags', link '$link_flags'"
elif ! (cd "${build_trees[0]}" && ninja -t commands) >"$work/commands"; then
    fail "ninja cannot list the commands of the package's build"
elif out=$(python3 "$(dirname "$0")/hardening-lines.py" "$compile_flags" "$link_flags" <"$work/commands" 2>&1); then
    ok "$out"
else
    fail "the package's build lines: $out"
fi

# The module's only calls that glibc could fortify are memcpy, memmove and memset on buffers
# whose size the compiler cannot know, which stay plain; the program, built with the same
# flags, shows that fortification is on.
harden() { # file [options]
    local out
    if out=$(hardening-check "$@" 2>&1); then
        ok "hardening-check $*"
    else
        fail "hardening-check $*: $out"
    fi
}
harden "$program" "${skip[@]}"
harden "${binaries[1]}" "${skip[@]}" --nofortify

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
