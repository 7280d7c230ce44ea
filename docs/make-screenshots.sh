#!/usr/bin/env bash
# Takes the pictures of the user guide (docs/images/) from the real program on a private Xvfb
# screen: ved4-screenshots runs the start-up with the first run's settings, sets
# route 00021 on the keypad, steps to stop 5 and photographs the windows from the X screen.
# ON1 and ON2 use the two sample user panels. Needs xvfb and python3.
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
# The settings of the first run (scripts/first-run.sh), moved to the copies above, with the two
# sample user panels for ON1 and ON2 and both windows placed on the screen.
mkdir -p "$work/first/bin" "$work/first/data"
ln -s "$BUILD_DIR/bin/ved4-in4" "$work/first/bin/ved4-in4"
ln -s "$ROUTES" "$work/first/data/routes"
bash "$SRC/scripts/first-run.sh" "$work/first" >/dev/null
"$BUILD_DIR/bin/ved4-in4" dump "$work/first/bin/ved4.in4" >"$work/first.json"
python3 - "$work/first.json" "$work/settings.json" "$SRC/data/" "$work/" "$PANELS" "$ROUTES" <<'PY'
import json, sys
first, out, src, work, panels, routes = sys.argv[1:7]
s = json.load(open(first, encoding='utf-8'))
for k, v in s.items():
    if isinstance(v, str) and v.startswith(src):
        s[k] = work + v[len(src):]
s.update({
    'PanelAuto': 0, 'PanelIndividual': -1,
    'PanelOn1BuiltIn': 0, 'PanelOn1User': -1, 'PanelOn1File': panels + '/panel-silver.jpg',
    'PanelOn2BuiltIn': 0, 'PanelOn2User': -1, 'PanelOn2File': panels + '/panel-navy.bmp',
    'FareDataDir': routes, 'AnnounceDataDir': routes,
    'PreviewOpen': 1, 'InputPanel': 0,
    'FormLeft': 0, 'FormTop': 0, 'CtlLeft': 1500, 'CtlTop': 5550,
})
json.dump(s, open(out, 'w', encoding='utf-8'), ensure_ascii=False, indent=2)
PY
"$BUILD_DIR/bin/ved4-in4" build "$work/settings.json" -o "$work/ved4.in4"

for n in $(seq 90 140); do [ -e /tmp/.X$n-lock ] || break; done
Xvfb :$n -screen 0 1024x600x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
mkdir -p "$OUT"
DISPLAY=:$n QT_QPA_PLATFORM=xcb "$BUILD_DIR/bin/ved4-screenshots" --settings "$work/ved4.in4" -o "$OUT"
