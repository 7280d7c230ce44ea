#!/usr/bin/env bash
# First run: when no settings file lies beside the simulator, write one that points the fare and
# announcement folders at the bundled sample routes, the sounds and the ticket plug-in at the
# samples, with the look of an LED unit (amber on black, no second 次は over the one the built-in
# panel prints; data/first-run.json). An existing settings file is never touched.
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
# The values live in data/first-run.json, which an installed program fills in for itself.
template=$(<"$SRC/data/first-run.json")
template=${template//@ROUTES@/$ROUTES}
template=${template//@SOUNDS@/$SOUNDS}
template=${template//@PLUGINS@/$SRC/data/plugins}
printf '%s\n' "$template" >"$json"
"$BUILD_DIR/bin/ved4-in4" build "$json" -o "$SETTINGS"
echo "first run: wrote $SETTINGS (sample routes 3, 7, 12, 00021 and 310 in $ROUTES)"
