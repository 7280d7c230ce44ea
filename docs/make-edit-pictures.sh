#!/usr/bin/env bash
# The user guide's pictures of the route editor (docs/images/edit-stops.png, edit-fares.png,
# edit-tape.png): ved4-edit on route 00021 of the samples, with the first run's settings, on a
# private Xvfb screen, its three pages chosen with a click on their tabs. Needs xvfb, xdotool and
# ImageMagick (import, convert).
#   docs/make-edit-pictures.sh [BUILD_DIR]
set -euo pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-$SRC/build}" && pwd)
NAME=make-edit-pictures
. "$SRC/docs/picture-screen.sh"
cp "$BUILD_DIR/bin/ved4-edit" "$work/bin/"

(cd "$work/data/routes" && DISPLAY=:$n QT_QPA_PLATFORM=xcb exec "$work/bin/ved4-edit" 21) \
  >/dev/null 2>&1 &
cpid=$!
sleep 4
# Without a window manager the window stands at the top left: its tabs at these places.
for page in stops:40 fares:110 tape:175; do
  name=${page%:*}
  DISPLAY=:$n xdotool mousemove "${page#*:}" 31 click 1
  sleep 2
  DISPLAY=:$n import -window root -crop 1100x760+0+0 +repage -depth 8 "$SRC/docs/images/edit-$name.png"
  echo "$SRC/docs/images/edit-$name.png"
done
