#!/usr/bin/env bash
# The user guide's picture of a stop name in both languages (docs/images/english-names.png): a stop
# of a route that has English names (<N>names.json, as `ved4-hy3 from-gtfs` writes them), at 2×
# with the prefix "次は", taken while the Japanese name stands (above) and while the English one
# does (below). A copy of the program runs on a private Xvfb screen with the first run's settings
# pointed at FOLDER and a view file of its own, and is driven from the keyboard (R, the route's
# digits, Enter, then → STEPS times). Needs xvfb, xdotool and ImageMagick (import, convert).
#   docs/make-english-pictures.sh FOLDER ROUTE STEPS [BUILD_DIR]
set -euo pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)
FOLDER=$(cd "${1:?usage: make-english-pictures.sh FOLDER ROUTE STEPS [BUILD_DIR]}" && pwd)
ROUTE=${2:?route number}
STEPS=${3:?steps after route setting}
BUILD_DIR=$(cd "${4:-$SRC/build}" && pwd)
OUT="$SRC/docs/images/english-names.png"
NAME=make-english-pictures
. "$SRC/docs/picture-screen.sh"
# The route's folder, the small "は", the longest scroll interval (each language stands 3 s); the
# unit at the screen's top left, the control panel well away from its stop-name display.
"$BUILD_DIR/bin/ved4-in4" dump "$work/bin/ved4.in4" |
  sed -e "s|\"FareDataDir\": \"[^\"]*\"|\"FareDataDir\": \"$FOLDER\"|" \
      -e "s|\"AnnounceDataDir\": \"[^\"]*\"|\"AnnounceDataDir\": \"$FOLDER\"|" \
      -e 's/"TsugiwaShowMode": [0-9]*/"TsugiwaShowMode": 1/' -e 's/"ScrollInterval": [0-9]*/"ScrollInterval": 3000/' \
      -e 's/"FormLeft": [-0-9]*/"FormLeft": 0/' -e 's/"FormTop": [-0-9]*/"FormTop": 0/' \
      -e 's/"CtlLeft": [-0-9]*/"CtlLeft": 21000/' -e 's/"CtlTop": [-0-9]*/"CtlTop": 12000/' >"$work/settings.json"
"$BUILD_DIR/bin/ved4-in4" build "$work/settings.json" -o "$work/bin/ved4.in4"
printf '{"scale": 2, "font": "shinonome16", "english_names": true}\n' >"$work/bin/ved4-view.json"

(cd "$work" && DISPLAY=:$n QT_QPA_PLATFORM=xcb exec "$work/bin/ved4") >/dev/null 2>&1 &
cpid=$!
sleep 3
# Without a window manager the keys go to the window under the pointer: the unit.
DISPLAY=:$n xdotool mousemove 600 400
for key in r $(echo "$ROUTE" | grep -o .) Return; do DISPLAY=:$n xdotool key "$key"; sleep 0.3; done
sleep 5
for _ in $(seq "$STEPS"); do DISPLAY=:$n xdotool key Right; sleep 0.3; done
# The stop-name display at 2×: its place in the window (171, 29, 432 × 56) times two. The last
# step shows the Japanese name for 3 s, then the English one for 3 s.
crop=864x112+342+58
sleep 1
DISPLAY=:$n import -window root -crop "$crop" +repage "$work/ja.png"
sleep 3
DISPLAY=:$n import -window root -crop "$crop" +repage "$work/en.png"
DISPLAY=:$n import -window root "$work/whole.png"
convert "$work/ja.png" -size 864x16 xc:white "$work/en.png" -append -depth 8 "$OUT"
[ -n "${KEEP_WHOLE:-}" ] && cp "$work/whole.png" "$KEEP_WHOLE"
echo "$OUT"
