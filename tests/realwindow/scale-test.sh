#!/usr/bin/env bash
# The built game in a real X window on a desktop of another density, photographed beside
# the same game at scale 1: the field where the gate stood is plain green once it opens,
# the captions keep their proportion to their boxes, the GOAL text is centred, and at a
# whole-number scale the gate and the runners are the scale-1 pixels repeated.
#
#   scale-test.sh <horserace binary> <desktop> [folder for the screenshots]
#   desktop: a scale factor (1, 1.25, 1.5, 2, 3 ...: QT_SCALE_FACTOR), dpi<n> (Xft.dpi: n),
#            or dpi<n>-round (the same desktop with Qt rounding its scale to a whole number)
source "$(dirname "$0")/lib.sh"

game=$1
desktop=$2
shots=${3:-$work/shots}/$desktop
mkdir -p "$shots"
export SDL_AUDIODRIVER=dummy
python=/usr/bin/python3

# The scale the scene takes on each desktop: the desktop's own, or the one QT_SCALE_FACTOR
# asks for; a desktop that asks for whole numbers (QT_SCALE_FACTOR_ROUNDING_POLICY=Round)
# rounds half up.
case $desktop in
    dpi*-round)
        dpi=${desktop#dpi}
        dpi=${dpi%-round}
        export QT_SCALE_FACTOR_ROUNDING_POLICY=Round
        scale=$(awk -v d="$dpi" 'BEGIN { print int(d / 96 + 0.5) }')
        ;;
    dpi*)
        dpi=${desktop#dpi}
        scale=$(awk -v d="$dpi" 'BEGIN { print d / 96 }')
        ;;
    *) scale=$desktop ;;
esac

# The server keeps the resources xrdb sets (start_xvfb never lets it reset); the screen is
# large enough for the whole scene at scale 3.
start_desktop() {
    start_xvfb -screen 0 2400x1700x24
}

# A point of the layout on a screen at scale $1, as "x y".
scaled() { # scale layout element...
    awk -v s="$1" '{ printf "%d %d\n", $1 * s, $2 * s }' < <(point "${@:2}")
}

# Whether the screen shows r,g,b at the centre of a layout element drawn at scale $1.
shows_at_scale() { # scale r,g,b layout element...
    local x y
    read -r x y < <(scaled "$1" "${@:3}")
    screen_shows "$x" "$y" "$2"
}

# Photographs the race as open.png; whether every runner in it is clear of the gate's place.
runners_clear() {
    import -window root "$shots/open.png"
    scene clear
}

# Measures the photographs: "clear" for runners_clear, "check" for the whole comparison.
scene() { # clear|check
    "$python" - "$shots" "$scale" "$LAYOUT_POINT" "$1" <<'EOF'
import subprocess, sys
import numpy as np

shots, scale, layout_point, mode = sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4]

def rect(name, index=None):
    """An element's rectangle in logical pixels, as the layout puts it."""
    args = [layout_point, "--rect", name] + ([str(index)] if index is not None else [])
    return tuple(map(int, subprocess.check_output(args).split()))

def inset(r, left, top=None, right=None, bottom=None):
    top = left if top is None else top
    right = left if right is None else right
    bottom = top if bottom is None else bottom
    x, y, w, h = r
    return x + left, y + top, w - left - right, h - top - bottom

def load(name):
    path = f"{shots}/{name}.png"
    w, h = map(int, subprocess.check_output(["identify", "-format", "%w %h", path]).split())
    raw = subprocess.check_output(["convert", path, "-depth", "8", "rgb:-"])
    return np.frombuffer(raw, np.uint8).reshape(h, w, 3).astype(int)

def box(s, x, y, w, h):
    """A rectangle of logical pixels as device rows and columns."""
    return slice(round(y * s), round((y + h) * s)), slice(round(x * s), round((x + w) * s))

gate_bars = [rect("gate-bar", k) for k in range(11)]

if mode == "clear":
    # Whether every runner's picture has left the place the gate stood on: the leftmost pixel
    # of its lane that is not field, between the finish line and the gate, is its nose.
    opened = load("open")
    gate_left = round(min(b[0] for b in gate_bars) * scale) - 2
    past_finish = round((rect("finish-line")[0] + 1) * scale) + 1
    for n in range(1, 10):
        x, y, w, h = rect("runner", n)
        lane = opened[round(y * scale):round((y + h) * scale), past_finish:gate_left]
        painted = np.nonzero((lane != (0, 255, 0)).any(axis=2).any(axis=0))[0]
        if not len(painted) or past_finish + painted[0] + round(w * scale) > gate_left:
            sys.exit(1)
    sys.exit(0)

def ink_rows(img, s, r, ink):
    rows, cols = box(s, *r)
    hit = np.nonzero(ink(img[rows, cols]).any(axis=1))[0]
    return hit[-1] - hit[0] + 1 if len(hit) else 0

dark = lambda a: a.max(axis=2) < 96
red = lambda a: (a[..., 0] > 160) & (a[..., 0] - a[..., 1] > 60)

def captions(img, s):
    """Caption height over box height: Start, option 3, GOAL and the stretch marker."""
    # Inside the borders; the option's caption right of its circle.
    boxes = {
        "Start": (rect("start"), (3, 3, 3, 3), dark),
        "option 3": (rect("option", 3), (20, 0, 0, 0), dark),
        "GOAL": (rect("goal-sign"), (1, 1, 1, 1), red),
        "2": (rect("stretch-marker"), (1, 1, 1, 1), red),
    }
    return {what: ink_rows(img, s, inset(r, *sides), ink) / (r[3] * s) for what, (r, sides, ink) in boxes.items()}

def goal_margins(img, s):
    """Device pixels between the GOAL text and the inside of its border, left and right."""
    rows, cols = box(s, *rect("goal-sign"))
    label = img[rows, cols]
    black = (label.max(axis=2) == 0)[label.shape[0] // 2]
    left = np.argmax(black)
    left += np.argmin(black[left:])
    right = len(black) - 1 - np.argmax(black[::-1])
    right -= np.argmin(black[right::-1])
    hit = np.nonzero(red(label[:, left:right + 1]).any(axis=0))[0]
    return hit[0], right - left - hit[-1]

ok = True
one, launch, opened = load("launch-1x"), load("launch"), load("open")

# The upper rail, which runs from the window's left edge, shows the scale drawn at.
rail = rect("upper-rail")
row = launch[round((rail[1] + rail[3] // 2) * scale)]
width = int(np.argmax((row == (0, 255, 0)).all(axis=1)))
print(f"upper rail: {width} device pixels (at scale {scale:g}: {round(rail[2] * scale)})")
if abs(width - rail[2] * scale) > 1:
    sys.exit(1)

# Where the gate stood (two device pixels more on each side but the lower rail's), less the
# last post of the upper rail (and a logical pixel or two round it) that stands in it.
top = min(b[1] for b in gate_bars)
left = min(b[0] for b in gate_bars)
bottom = max(b[1] + b[3] for b in gate_bars)
right = max(b[0] + b[2] for b in gate_bars)
rows = slice(round(top * scale) - 2, round((bottom - 1) * scale))
cols = slice(round(left * scale) - 2, round((right + 1) * scale) + 2)
field = opened[rows, cols].copy()
post = box(scale, *inset(rect("rail-post", 15), -1, -1, -2, -1))
field[:post[0].stop - rows.start, post[1].start - cols.start:post[1].stop - cols.start] = (0, 255, 0)
ghosts = int((field != (0, 255, 0)).any(axis=2).sum())
print(f"ghost pixels where the gate stood: {ghosts}")
ok &= ghosts == 0

for what, ratio in captions(launch, scale).items():
    want = captions(one, 1)[what]
    print(f"caption {what}: {ratio:.3f} of its box (scale 1: {want:.3f})")
    ok &= abs(ratio / want - 1) <= 0.10

for s, img, name in ((1, one, "scale 1"), (scale, launch, "this scale")):
    left, right = goal_margins(img, s)
    print(f"GOAL margins at {name}: {left} left, {right} right")
    ok &= abs(left - right) <= 1

if scale == int(scale):
    k = int(scale)
    for n in range(1, 10):
        picture = rect("runner", n)
        rows, cols = box(1, *picture)
        want = one[rows, cols].repeat(k, axis=0).repeat(k, axis=1)
        rows, cols = box(scale, *picture)
        differ = int((launch[rows, cols] != want).any(axis=2).sum())
        if differ:
            print(f"runner {n}: {differ} device pixels differ from scale 1 repeated")
            ok = False
    # From the upper rail's top to the lower rail's bottom, across the gate.
    low = rect("lower-rail")
    stalls = (left, rail[1], right + 1 - left, low[1] + low[3] - rail[1])
    rows, cols = box(1, *stalls)
    want = one[rows, cols].repeat(k, axis=0).repeat(k, axis=1)
    rows, cols = box(scale, *stalls)
    differ = int((launch[rows, cols] != want).any(axis=2).sum())
    print(f"gate and runners: {differ} device pixels differ from scale 1 repeated")
    ok &= differ == 0

sys.exit(0 if ok else 1)
EOF
}

# The field's pixel (300, 300) in logical pixels is what start_game waits for; at another
# scale it is still field.
start_desktop
start_game "$game"
wait_for 5 "the gate drawn at scale 1" shows_at_scale 1 192,192,192 gate-bar 0
import -window root "$shots/launch-1x.png"
stop_game

if [[ $desktop == dpi* ]]; then
    echo "Xft.dpi: $dpi" | xrdb -merge
else
    export QT_SCALE_FACTOR=$desktop
fi
start_game "$game"
wait_for 5 "the gate drawn at scale $scale" shows_at_scale "$scale" 192,192,192 gate-bar 0
import -window root "$shots/launch.png"
read -r x y < <(scaled "$scale" start)
click_at "$x" "$y"
# The fanfare, then the race until every runner has left the stalls.
wait_for 15 "the gate open" shows_at_scale "$scale" 0,255,0 gate-bar 0
wait_for 10 "every runner clear of the gate's place" runners_clear
stop_game

scene check || fail "the scene at $desktop is not as at scale 1"
echo "ok: the scene at $desktop (scale $scale)"
