#!/usr/bin/env bash
# Runs every benchmark program of a build folder. The scroll measurement runs under Xvfb when
# xvfb-run is there (frames are what an X server gets), the others offscreen.
set -euo pipefail
BUILD_DIR=${1:-build}
shopt -s nullglob
# Every figure is printed also as a ratio to the yardsticks of its own run; the machine and its
# load go beside the absolute figures.
echo "== $(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) processors ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')); load average $(cut -d' ' -f1-3 /proc/loadavg)"
found=0
for b in "$BUILD_DIR"/bench/*; do
  [ -x "$b" ] && [ -f "$b" ] || continue
  found=1
  echo "== $(basename "$b") (load average $(cut -d' ' -f1 /proc/loadavg))"
  if [ "$(basename "$b")" = bench_scroll ] && command -v xvfb-run >/dev/null; then
    env -u QT_QPA_PLATFORM xvfb-run -a "$b"
  else
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$b"
  fi
done
[ "$found" = 1 ] || echo "no benchmarks built yet"
