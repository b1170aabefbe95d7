#!/usr/bin/env bash
# Builds the Debian package of a built tree into a folder of its own and checks its control
# fields (name, section, the run-time Depends), that its files all sit under /usr, that it
# has a copyright file and no maintainer scripts, and that installing and removing it
# leaves nothing behind in dpkg's records.
#
#   deb-test.sh <build dir>
set -euo pipefail

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A ctest timeout ends the script with SIGTERM; clean up then too.
trap 'exit 1' TERM INT

source "$(dirname "$0")/checks.sh"

(cd "$build" && "${CPACK:-cpack}" --config CPackConfig.cmake -G DEB -B "$work") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
shopt -s nullglob
debs=("$work"/*.deb)
shopt -u nullglob
((${#debs[@]} == 1)) || { cat "$work/cpack.log" >&2; echo "FAIL: expected one .deb, found ${#debs[@]}" >&2; exit 1; }
deb=${debs[0]}

[[ $(dpkg-deb -f "$deb" Package) == horserace ]] || fail "Package is '$(dpkg-deb -f "$deb" Package)'"
[[ $(dpkg-deb -f "$deb" Section) == games ]] || fail "Section is '$(dpkg-deb -f "$deb" Section)'"
[[ -n $(dpkg-deb -f "$deb" Maintainer) ]] || fail "no Maintainer"
[[ -n $(dpkg-deb -f "$deb" Description) ]] || fail "no Description"

# The package names in Depends, without versions; an alternative (a | b) counts for each.
depends=$(dpkg-deb -f "$deb" Depends)
names=" $(tr ',|' '\n' <<<"$depends" | sed -E 's/\(.*\)//; s/:[a-z0-9]+//; s/^ +//; s/ +$//' | tr '\n' ' ') "
for package in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins \
    libsdl2-mixer-2.0-0 libsdl2-2.0-0 libasound2 fonts-ipafont-gothic; do
    [[ $names == *" $package "* ]] || fail "Depends lacks $package: $depends"
done
# The fanfare's soundfont is the game's own, in its SE folder.
[[ $names != *" timgm6mb-soundfont "* ]] || fail "Depends still names timgm6mb-soundfont: $depends"
ok "Depends: $depends"

dpkg-deb -c "$deb" >"$work/contents"
outside=$(awk '{ print $6 }' "$work/contents" | grep -v '^\./usr/' || true)
[[ -z $outside ]] || fail "files outside /usr: $(head -n5 <<<"$outside")"
for path in ./usr/lib/horserace/horserace ./usr/lib/horserace/libhorserace_sound.so ./usr/lib/horserace/SE/fan2.mid ./usr/lib/horserace/SE/fanfare.sf2 ./usr/lib/horserace/SE/gate2.wav \
    ./usr/lib/horserace/SE/asioto10.wav ./usr/lib/horserace/SE/kansei.wav; do
    awk -v p="$path" '$6 == p { found = 1 } END { exit !found }' "$work/contents" || fail "package lacks $path"
done
grep -qE ' \./usr/bin/horserace -> \.\./lib/horserace/horserace$' "$work/contents" ||
    fail "package lacks the link ./usr/bin/horserace -> ../lib/horserace/horserace"
ok "$(wc -l <"$work/contents") entries, all under ./usr"

# The sound module is the program's own, opened by its path: nothing for ldconfig, and no
# other reason for maintainer scripts or conffiles either.
dpkg-deb -e "$deb" "$work/control"
extra=()
for f in "$work"/control/*; do
    [[ ${f##*/} == control || ${f##*/} == md5sums ]] || extra+=("${f##*/}")
done
((${#extra[@]} == 0)) || fail "control area holds more than control and md5sums: ${extra[*]}"
ok "no maintainer scripts, no conffiles"

doc=./usr/share/doc/horserace/copyright
if awk -v p="$doc" '$6 == p { found = 1 } END { exit !found }' "$work/contents"; then
    copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO "$doc")
    head -n1 <<<"$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "copyright is not in the machine-readable format"
    grep -qE '^Copyright: [0-9]{4} .+' <<<"$copyright" || fail "copyright names no holder"
    grep -qE '^License: .+' <<<"$copyright" || fail "copyright names no licence"
    ok "$doc"
else
    fail "package lacks $doc"
fi

# Installed into an empty root with a dpkg database of its own and removed again, the
# package must leave no trace in that database: no files list, no scripts, no status.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
in_root() { dpkg --root="$root" --log="$work/dpkg.log" --force-not-root "$@" >>"$work/dpkg.out" 2>&1; }
if in_root --force-depends -i "$deb" && [[ -x $root/usr/lib/horserace/horserace ]] && in_root -r horserace; then
    # dpkg keeps its database's format there for itself.
    left=()
    for f in "$root"/var/lib/dpkg/info/*; do
        if [[ -e $f && ${f##*/} != format ]]; then left+=("${f##*/}"); fi
    done
    ((${#left[@]} == 0)) || fail "dpkg keeps ${left[*]} after the package is removed"
    status=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Status}' horserace 2>/dev/null || true)
    [[ -z $status || $status == not-installed ]] || fail "after removal dpkg records the package as $status"
    leftover=$(find "$root" -path "$root/var" -prune -o ! -type d -print)
    [[ -z $leftover ]] || fail "files left after removal: $(head -n3 <<<"$leftover")"
    ok "installed and removed, nothing left in dpkg's records"
else
    fail "dpkg could not install and remove the package: $(tail -n5 "$work/dpkg.out")"
fi

((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
