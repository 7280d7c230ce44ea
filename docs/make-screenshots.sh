#!/usr/bin/env bash
# Takes the pictures of the user guide (docs/images/) from the real program on a private Xvfb
# screen: ved4-screenshots runs the start-up with a settings file like the first run's, sets
# route 00021 on the keypad, steps to stop 5 and photographs the windows from the X screen.
# ON1 and ON2 use the two sample user panels. Needs xvfb and imagemagick.
#   docs/make-screenshots.sh [BUILD_DIR]
set -euo pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-$SRC/build}" && pwd)
OUT="$SRC/docs/images"
command -v Xvfb >/dev/null || { echo "make-screenshots: Xvfb missing (apt-get install xvfb)" >&2; exit 2; }

# The sample files under a short neutral folder, as the options pages show their paths.
work=/tmp/ved4-guide
rm -rf "$work"
mkdir -p "$work"
xpid=
trap '[ -n "$xpid" ] && kill "$xpid" 2>/dev/null; rm -rf "$work"' EXIT
cp -r "$BUILD_DIR/data/routes" "$SRC/data/sounds" "$SRC/data/panels" "$SRC/data/plugins" "$work/"
ROUTES="$work/routes"
SOUNDS="$work/sounds"
PANELS="$work/panels"
cat >"$work/settings.json" <<JSON
{
  "FareDataDir": "$ROUTES", "AnnounceDataDir": "$ROUTES",
  "RouteSetSound": "$SOUNDS/setting.wav", "ResetSound": "$SOUNDS/key.wav",
  "StepSound": "$SOUNDS/step.wav", "AnnounceSound": "$SOUNDS/chime.wav",
  "PanelAuto": 0, "PanelIndividual": -1,
  "PanelOn1BuiltIn": 0, "PanelOn1User": -1, "PanelOn1File": "$PANELS/panel-silver.jpg",
  "PanelOn2BuiltIn": 0, "PanelOn2User": -1, "PanelOn2File": "$PANELS/panel-navy.bmp",
  "ChimeiFont": 0, "TsugiwaShowMode": 1, "TsugiwaFont": 0,
  "ScrollSpeed": 2, "ScrollInterval": 1000,
  "UseSeiriPrev": 1, "SeiriPlgPath": "$work/plugins/date-route-stop.4SP",
  "PreviewOpen": 1, "InputPanel": 0,
  "FormLeft": 0, "FormTop": 0, "CtlLeft": 1500, "CtlTop": 5550
}
JSON
"$BUILD_DIR/bin/ved4-in4" build "$work/settings.json" -o "$work/ved4.in4"

for n in $(seq 90 140); do [ -e /tmp/.X$n-lock ] || break; done
Xvfb :$n -screen 0 1024x600x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
mkdir -p "$OUT"
DISPLAY=:$n QT_QPA_PLATFORM=xcb "$BUILD_DIR/bin/ved4-screenshots" --settings "$work/ved4.in4" -o "$OUT"
