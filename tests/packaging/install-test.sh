#!/usr/bin/env bash
# Installs a built tree into a prefix of its own and checks what lands there: the program's
# folder with SE beside it, the launcher link, the desktop entry, the icons and the
# metainfo, and that the program started through the launcher finds its sounds.
#
#   install-test.sh <build dir>
set -euo pipefail

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A ctest timeout ends the script with SIGTERM; clean up then too.
trap 'exit 1' TERM INT

source "$(dirname "$0")/checks.sh"

prefix=$work/prefix
"${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }

program=$prefix/lib/horserace/horserace

# --- The program's folder and the launcher ---------------------------------------------
if [[ -f $program && -x $program ]]; then ok "program in lib/horserace"; else fail "no executable $program"; fi

for sound in fan2.mid gate2.wav asioto10.wav kansei.wav; do
    [[ -s $prefix/lib/horserace/SE/$sound ]] || fail "SE/$sound missing or empty beside the program"
done
ok "SE folder checked"
if [[ -s $prefix/lib/horserace/libhorserace_sound.so ]]; then
    ok "sound module beside the program"
else
    fail "no sound module beside the program"
fi

launcher=$prefix/games/horserace
if [[ ! -L $launcher ]]; then
    fail "games/horserace is not a symlink"
else
    # Relative, or the tree would break when moved (DESTDIR staging, a package).
    link=$(readlink "$launcher")
    [[ $link != /* ]] || fail "games/horserace points to an absolute path: $link"
    [[ $(readlink -f "$launcher") == "$(readlink -f "$program")" ]] ||
        fail "games/horserace resolves to $(readlink -f "$launcher"), not the program"
    ok "games/horserace -> $link"
fi

if [[ -s $prefix/share/man/man6/horserace.6 ]]; then
    ok "manual page in share/man/man6"
else
    fail "no manual page share/man/man6/horserace.6"
fi

# A run path into the build tree would load the build's libraries, or none once it is gone.
if [[ -f $program ]]; then
    paths=$(readelf -d "$program" | grep -E '\((RPATH|RUNPATH)\)' || true)
    if [[ -n $paths ]]; then
        fail "installed program has a run path: $paths"
    else
        ok "no RPATH/RUNPATH"
    fi
fi

# --- Desktop entry, icons, metainfo -----------------------------------------------------
shopt -s nullglob
desktops=("$prefix"/share/applications/*.desktop)
metainfos=("$prefix"/share/metainfo/*.metainfo.xml)
shopt -u nullglob
((${#desktops[@]} == 1)) || { fail "expected one desktop entry, found ${#desktops[@]}"; exit 1; }
((${#metainfos[@]} == 1)) || { fail "expected one metainfo file, found ${#metainfos[@]}"; exit 1; }
desktop=${desktops[0]}
metainfo=${metainfos[0]}
id=$(basename "$desktop" .desktop)
# AppStream ids are reverse domain names in lower case; the desktop entry, the icons and
# the metainfo all carry the build's one id.
[[ $id == "${APP_ID:?the application id}" ]] || fail "the desktop entry is named $id, not $APP_ID"
[[ $id == "${id,,}" && $id =~ ^[a-z0-9_-]+(\.[a-z0-9_-]+){2,}$ ]] || fail "id $id is no lower-case reverse domain name"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"

if out=$(desktop-file-validate "$desktop" 2>&1) && [[ -z $out ]]; then
    ok "desktop-file-validate"
else
    fail "desktop-file-validate: $out"
fi

entry() { # key: its value in the [Desktop Entry] group
    awk -F= -v key="$1" '/^\[/ { group = $0 } group == "[Desktop Entry]" && $1 == key { sub(/^[^=]*=/, ""); print; exit }' "$desktop"
}
[[ $(entry Name[ja]) == 競馬予想 || $(entry Name) == 競馬予想 ]] || fail "no Name 競馬予想 in the desktop entry"
[[ ";$(entry Categories)" == *";Game;"* ]] || fail "Categories lack Game: $(entry Categories)"
[[ $(entry Icon) == "$id" ]] || fail "Icon=$(entry Icon), not the id $id"
ok "desktop entry: Name[ja], Categories, Icon=$id"

# Exec must name a command that the prefix's games folder, put on PATH (Debian's PATH has
# /usr/games), turns into the program.
exec_command=$(entry Exec)
exec_command=${exec_command%% *}
resolved=$(PATH=$prefix/games:/usr/bin:/bin command -v "$exec_command" || true)
if [[ -n $resolved && $(readlink -f "$resolved") == "$(readlink -f "$program")" ]]; then
    ok "Exec=$exec_command resolves to the program"
else
    fail "Exec=$exec_command resolves to '${resolved:-nothing}', not $program"
fi

# The size a PNG states in its IHDR, as WxH; empty when the file is no PNG.
png_size() {
    local bytes
    bytes=$(od -An -tx1 -v -N24 "$1" | tr -d ' \n')
    [[ ${bytes:0:16} == 89504e470d0a1a0a && ${bytes:24:8} == 49484452 ]] || return 0
    echo "$((16#${bytes:32:8}))x$((16#${bytes:40:8}))"
}
for size in ${ICON_SIZES:?the icon sizes}; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    if [[ ! -f $icon ]]; then
        fail "no icon $icon"
        continue
    fi
    got=$(png_size "$icon")
    [[ $got == "${size}x${size}" ]] || fail "icon ${size}x${size} is ${got:-not a PNG}"
done
ok "icons checked"

if out=$(appstream_validate validate "$metainfo"); then
    ok "appstreamcli validate: $(tail -n1 <<<"$out")"
else
    fail "appstreamcli validate: $out"
fi
[[ $(basename "$metainfo" .metainfo.xml) == "$id" ]] || fail "metainfo is named for another id than $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "metainfo launchable does not name $id.desktop"
# appstreamcli passes a file without these with no more than a note.
grep -q '<component type="desktop-application">' "$metainfo" || fail "metainfo is no desktop-application"
grep -q '<content_rating type="oars-' "$metainfo" || fail "metainfo has no OARS content rating"
grep -q '<name xml:lang="ja">競馬予想</name>' "$metainfo" || fail "metainfo has no Japanese name 競馬予想"
# AppStream 0.16 does not know the element, 1.0 no more than notes its absence.
grep -qE '<developer id="[a-z0-9.-]+">' "$metainfo" || fail "metainfo names no developer with an id"
# A release for the version being built, so a version bump cannot leave the metainfo behind.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
grep -q "<release version=\"$version\" date=\"" "$metainfo" || fail "metainfo has no release $version"
ok "metainfo checked (release $version)"

# --- The installed program finds its SE folder -------------------------------------------
export SDL_AUDIODRIVER=dummy

# Runs a program in an X server of its own until it has loaded its sounds, then ends it;
# what it printed goes into a file (until-ready.py, on the real-window tests' harness, which
# says what went wrong when it fails).
run_until_ready() { # program output-file
    "$(dirname "$0")/until-ready.py" "$1" "$2"
}

# The same program and its sound module alone in a folder must complain, or the clean run
# below proves nothing.
mkdir "$work/bare"
cp "$program" "$prefix/lib/horserace/libhorserace_sound.so" "$work/bare/"
if ! run_until_ready "$work/bare/horserace" "$work/bare.err"; then
    fail "a copy without SE did not run until its sounds were loaded"
elif grep -q 'SE/.*no such file' "$work/bare.err"; then
    ok "a copy without SE says so"
else
    fail "a copy without SE did not report missing sounds: $(cat "$work/bare.err")"
fi

if ! run_until_ready "$launcher" "$work/run.err"; then
    fail "started through games/horserace, it did not run until its sounds were loaded"
elif grep -E '(^|[^[:alpha:]])SE([^[:alpha:]]|$)|[Nn]o such file|no sound' "$work/run.err" >"$work/bad"; then
    fail "started through games/horserace, it reported: $(cat "$work/bad")"
else
    ok "started through games/horserace, it found its sounds"
fi

((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
