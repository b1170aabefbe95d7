#!/usr/bin/env bash
# Builds the Debian package of a built tree into a folder of its own and checks its control
# fields (name, section, the run-time Depends) and that its files all sit under /usr.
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
names=" $(tr ',|' '\n\n' <<<"$depends" | sed -E 's/\(.*\)//; s/:[a-z0-9]+//; s/^ +//; s/ +$//' | tr '\n' ' ') "
for package in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins \
    libsdl2-mixer-2.0-0 libsdl2-2.0-0 libasound2 timgm6mb-soundfont fonts-ipafont-gothic; do
    [[ $names == *" $package "* ]] || fail "Depends lacks $package: $depends"
done
ok "Depends: $depends"

dpkg-deb -c "$deb" >"$work/contents"
outside=$(awk '{ print $6 }' "$work/contents" | grep -v '^\./usr/' || true)
[[ -z $outside ]] || fail "files outside /usr: $(head -n5 <<<"$outside")"
for path in ./usr/lib/horserace/horserace ./usr/lib/horserace/libhorserace_sound.so ./usr/lib/horserace/SE/fan2.mid ./usr/lib/horserace/SE/gate2.wav \
    ./usr/lib/horserace/SE/asioto10.wav ./usr/lib/horserace/SE/kansei.wav; do
    awk -v p="$path" '$6 == p { found = 1 } END { exit !found }' "$work/contents" || fail "package lacks $path"
done
grep -qE ' \./usr/bin/horserace -> \.\./lib/horserace/horserace$' "$work/contents" ||
    fail "package lacks the link ./usr/bin/horserace -> ../lib/horserace/horserace"
ok "$(wc -l <"$work/contents") entries, all under ./usr"

((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
