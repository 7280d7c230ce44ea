#!/usr/bin/env bash
# First run: when no settings file lies beside the simulator, write one that points the fare and
# announcement folders at the bundled sample routes, the sounds and the ticket plug-in at the
# samples, with the look of an LED unit (amber on black, no second 次は over the one the built-in
# panel prints). An existing settings file is never touched.
#   scripts/first-run.sh BUILD_DIR
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
SRC=$(cd "$(dirname "$0")/.." && pwd)
SETTINGS="$BUILD_DIR/bin/ved4.in4"
[ -e "$SETTINGS" ] && exit 0

ROUTES="$BUILD_DIR/data/routes"
SOUNDS="$SRC/data/sounds"
json=$(mktemp)
trap 'rm -f "$json"' EXIT
cat >"$json" <<JSON
{
  "FareDataDir": "$ROUTES",
  "AnnounceDataDir": "$ROUTES",
  "RouteSetSound": "$SOUNDS/setting.wav",
  "ResetSound": "$SOUNDS/key.wav",
  "StepSoundAlways": -1,
  "StepSoundByColumn": 0,
  "StepSound": "$SOUNDS/step.wav",
  "StepSound1": "$SOUNDS/step.wav",
  "StepSound2": "$SOUNDS/step-low.mp3",
  "StepSound3": "$SOUNDS/step-bell.mid",
  "AnnounceSoundAlways": 0,
  "AnnounceSoundByFlag": -1,
  "AnnounceSoundSync": -1,
  "AnnounceSoundAsync": 0,
  "AnnounceSound": "$SOUNDS/chime.wav",
  "AnnounceSound1": "$SOUNDS/chime.wav",
  "AnnounceSound2": "$SOUNDS/chime3.mp3",
  "AnnounceSound3": "$SOUNDS/chime-glocken.mid",
  "DigitBackColor": $((0x101010)),
  "DigitUnlitColor": $((0x2A2A2A)),
  "DigitLitColor": $((0x00A5FF)),
  "ChimeiBackColor": $((0x101010)),
  "ChimeiTextColor": $((0x00A5FF)),
  "ChimeiFont": 0,
  "TsugiwaShowMode": 0,
  "TsugiwaTextColor": $((0x00A5FF)),
  "TsugiwaFont": 0,
  "ScrollSpeed": 2,
  "ScrollInterval": 1000,
  "UseSeiriPrev": 1,
  "SeiriPlgPath": "$SRC/data/plugins/date-route-stop.4SP",
  "PreviewOpen": 1,
  "InputPanel": 0
}
JSON
"$BUILD_DIR/bin/ved4-in4" build "$json" -o "$SETTINGS"
echo "first run: wrote $SETTINGS (sample routes 3, 7, 12, 00021 and 310 in $ROUTES)"
