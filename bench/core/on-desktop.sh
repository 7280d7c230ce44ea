#!/usr/bin/env bash
# Runs a measuring program on a private X desktop: its own Xvfb (1280 × 1024) and, with --wm,
# openbox, with a home of its own so that neither touches the user's configuration.
#   bench/core/on-desktop.sh [--wm] -- build/bench/bench_startup [RUNS] [SETTINGS.in4]
set -euo pipefail
wm=0
[ "${1:-}" = --wm ] && { wm=1; shift; }
[ "${1:-}" = -- ] && shift
[ $# -gt 0 ] || { echo "usage: on-desktop.sh [--wm] -- COMMAND [ARG...]" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "on-desktop.sh: Xvfb missing (apt-get install -y xvfb)" >&2; exit 2; }
home=$(mktemp -d)
fifo=$home/displayfd
mkfifo "$fifo"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset 5>"$fifo" >"$home/xvfb.log" 2>&1 &
xpid=$!
wpid=
cleanup() {
  [ -n "$wpid" ] && kill "$wpid" 2>/dev/null
  kill "$xpid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
read -r display <"$fifo"
if [ "$wm" = 1 ]; then
  command -v openbox >/dev/null || { echo "on-desktop.sh: openbox missing (apt-get install -y openbox)" >&2; exit 2; }
  HOME=$home DISPLAY=:$display openbox --sm-disable >"$home/openbox.log" 2>&1 &
  wpid=$!
  sleep 1 # openbox takes the screen
fi
echo "on :$display, $([ "$wm" = 1 ] && echo "openbox" || echo "no window manager")"
env -u QT_QPA_PLATFORM HOME="$home" XDG_CONFIG_HOME="$home/.config" DISPLAY=":$display" "$@"
