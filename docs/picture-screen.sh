# Sourced by the guide's picture scripts (make-face-pictures.sh, make-english-pictures.sh), after
# SRC, BUILD_DIR and NAME are set: checks the tools, makes $work (a copy of the program with the
# first run's settings in $work/bin/ved4.in4 and the sample routes in $work/data/routes), starts a
# private Xvfb screen (its number in $n) and, at the exit, ends the program ($cpid), the screen and
# $work.
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "$NAME: $tool missing" >&2; exit 2; }
done

work=$(mktemp -d)
xpid= cpid=
trap '[ -n "$cpid" ] && kill -9 "$cpid" 2>/dev/null; [ -n "$xpid" ] && kill "$xpid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/data"
cp "$BUILD_DIR/bin/ved4" "$work/bin/"
ln -s "$BUILD_DIR/bin/ved4-in4" "$work/bin/ved4-in4"
ln -s "$BUILD_DIR/data/routes" "$work/data/routes"
bash "$SRC/scripts/first-run.sh" "$work" >/dev/null

for n in $(seq 90 140); do [ -e /tmp/.X$n-lock ] || break; done
Xvfb :$n -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
