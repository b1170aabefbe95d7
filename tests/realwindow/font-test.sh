#!/usr/bin/env bash
# The game on a system whose only font is a Latin one: it names on stderr, once, the font it
# wanted and the Debian package that has one, and plays on. With the usual fonts it says
# nothing of the kind.
#
#   font-test.sh <horserace binary>
source "$(dirname "$0")/lib.sh"

export SDL_AUDIODRIVER=dummy
line='no installed font has the Japanese characters of the captions'

start_xvfb

mkdir -p "$work/fontconfig"
cat >"$work/fontconfig/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
    <dir>/usr/share/fonts/truetype/dejavu</dir>
    <cachedir>$work/fontconfig/cache</cachedir>
</fontconfig>
CONF
FONTCONFIG_FILE=$work/fontconfig/fonts.conf start_game "$1"
# The line is printed before the window is shown; the game answering a click shows it plays on.
wait_answering 3
count=$(grep -c "$line" "$work/game.log" || true)
[[ $count == 1 ]] || fail "the missing-font line was printed $count times"
grep -q '"ＭＳ Ｐゴシック"' "$work/game.log" || fail "the line does not name the font the game wanted"
grep -q 'fonts-ipafont-gothic' "$work/game.log" || fail "the line does not name the Debian package"
echo "ok: $(grep "$line" "$work/game.log")"
stop_game

start_game "$1"
wait_answering 3
! grep -q "$line" "$work/game.log" || fail "the line was printed although a Japanese font is installed"
echo "ok: nothing said with the usual fonts"
