#!/usr/bin/env bash
# The user guide's picture of the two faces of the stop-name display (docs/images/dot-faces.png):
# the second stop of route 21 at 2×, drawn from the outline face (left) and from the 16-dot face
# (right), plain above and bold below. A copy of the program runs on a private Xvfb screen with the
# first run's settings and a view file of its own, and is driven from the keyboard
# (R 2 1 Enter →). Needs xvfb, xdotool and ImageMagick (import, convert).
#   docs/make-face-pictures.sh [BUILD_DIR]
set -euo pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-$SRC/build}" && pwd)
OUT="$SRC/docs/images/dot-faces.png"
NAME=make-face-pictures
. "$SRC/docs/picture-screen.sh"
# The unit at the screen's top left, the control panel well away from its stop-name display.
"$BUILD_DIR/bin/ved4-in4" dump "$work/bin/ved4.in4" |
  sed -e 's/"FormLeft": [-0-9]*/"FormLeft": 0/' -e 's/"FormTop": [-0-9]*/"FormTop": 0/' \
      -e 's/"CtlLeft": [-0-9]*/"CtlLeft": 21000/' -e 's/"CtlTop": [-0-9]*/"CtlTop": 12000/' >"$work/plain.json"
sed 's/"ChimeiFontBold": 0/"ChimeiFontBold": 1/' "$work/plain.json" >"$work/bold.json"

# The stop-name display at 2×: its place in the window (171, 29, 432 × 56) times two.
crop=864x112+342+58
for weight in plain bold; do
  "$BUILD_DIR/bin/ved4-in4" build "$work/$weight.json" -o "$work/bin/ved4.in4"
  for face in outline shinonome16; do
    printf '{"scale": 2, "font": "%s"}\n' "$face" >"$work/bin/ved4-view.json"
    (cd "$work/data/routes" && DISPLAY=:$n QT_QPA_PLATFORM=xcb exec "$work/bin/ved4") >/dev/null 2>&1 &
    cpid=$!
    sleep 3
    # Without a window manager the keys go to the window under the pointer: the unit.
    DISPLAY=:$n xdotool mousemove 600 400
    for key in r 2 1 Return; do DISPLAY=:$n xdotool key "$key"; sleep 0.3; done
    sleep 4
    DISPLAY=:$n xdotool key Right
    sleep 2
    DISPLAY=:$n import -window root -crop "$crop" +repage "$work/$weight-$face.png"
    kill -9 "$cpid"
    wait "$cpid" 2>/dev/null || true
    cpid=
  done
  convert "$work/$weight-outline.png" -size 16x112 xc:white "$work/$weight-shinonome16.png" +append \
    "$work/$weight.row.png"
done
convert "$work/plain.row.png" -size 1744x16 xc:white "$work/bold.row.png" -append -depth 8 "$OUT"
echo "$OUT"
