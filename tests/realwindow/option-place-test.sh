#!/usr/bin/env bash
# Real mouse clicks on the option buttons' places: a click on any corner of an option's place
# in the layout (49 x 33 pixels, well beyond its circle and caption) selects it, and a click
# one pixel outside selects nothing. Each click goes to another option than the last, so
# every one of them has to change the choice.
#
#   option-place-test.sh <horserace binary> [folder for the screenshots]
source "$(dirname "$0")/lib.sh"

game=$1
shots=${2:-$work/shots}
mkdir -p "$shots"
export SDL_AUDIODRIVER=dummy

# The options' places in the window, which sits at the screen's corner without a window
# manager: one column, one lane apart.
read -r place_left _ place_width place_height < <(point --rect option 1)
top_of() { point --rect option "$1" | awk '{ print $2 }'; }

start_xvfb
start_game "$game"

right=$((place_left + place_width - 1))
for corner in top-left top-right bottom-left bottom-right; do
    for n in 1 2 3 4 5 6 7 8 9; do
        top=$(top_of "$n")
        bottom=$((top + place_height - 1))
        case $corner in
        top-left) x=$place_left y=$top ;;
        top-right) x=$right y=$top ;;
        bottom-left) x=$place_left y=$bottom ;;
        bottom-right) x=$right y=$bottom ;;
        esac
        click_at "$x" "$y"
        wait_for 5 "option $n chosen by the click at ($x,$y)" option_shown_chosen "$n"
        expect_chosen "$(shoot "option-$n-$corner")" "$n" "a click on the $corner corner ($x,$y) selects option $n"
    done
done

# Option 9 is chosen now; clicks just right of and just below option 4's place, and just
# left of it, choose nothing. Start, pressed after them, leaves the choice as it is: once the
# fanfare shows, the game has handled the clicks before it.
top=$(top_of 4)
click_at $((right + 1)) $((top + 16))
click_at $((place_left + 24)) $((top + place_height))
click_at $((place_left - 1)) $((top + 16))
click_start
wait_fanfare
expect_chosen "$(shoot option-outside)" 9 "clicks one pixel outside option 4's place select nothing"
