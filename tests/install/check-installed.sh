#!/usr/bin/env bash
# Installs the build into a DESTDIR and runs the installed copy as a user would: where its settings
# file lives (a read-only program folder, a writable one, no XDG variable) and its first run, from
# a working folder of no importance, on the installed samples.
#   check-installed.sh BUILD_DIR
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
tmp=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$tmp/root" cmake --install "$BUILD_DIR" --prefix /usr >/dev/null
usr="$tmp/root/usr"
for f in bin/ved4 bin/ved4-edit bin/ved4-hy3 bin/ved4-in4 bin/ved4-render bin/ved4-say share/ved4/first-run.json \
  share/ved4/routes/3.hy3 share/ved4/routes/310.hy3 share/ved4/sounds/chime.wav share/ved4/plugins/date-route-stop.4SP \
  share/ved4/panels/panel-navy.bmp share/applications/org.ved4.ved4.desktop share/metainfo/org.ved4.ved4.metainfo.xml \
  share/icons/hicolor/scalable/apps/org.ved4.ved4.svg share/icons/hicolor/48x48/apps/org.ved4.ved4.png \
  share/doc/ved4/LICENSE share/man/man1/ved4.1.gz share/man/man1/ved4-say.1.gz; do
  [ -e "$usr/$f" ] || fail "not installed: $f"
done

home="$tmp/home"
run() { (cd / && env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "$@"); }

# An installed copy keeps its settings out of bin/ even for a user who may write there.
got=$(run XDG_CONFIG_HOME="$home/owner" "$usr/bin/ved4" --help | sed -n 's/^Settings file: //p')
[ "$got" = "$home/owner/ved4/ved4.in4" ] || fail "installed copy, bin/ writable: settings file '$got'"

# A settings file beside the read-only program does not count: it could keep nothing.
printf 'stray' >"$usr/bin/ved4.in4"

# As an ordinary user, for whom the installed bin/ is read-only (root passes every permission check).
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  chmod a-w "$usr/bin"
  trap 'chmod u+w "$usr/bin"; [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
fi
mkdir -p "$home/xdg"
[ "$(id -u)" -eq 0 ] && chown -R 65534:65534 "$home"
got=$(run XDG_CONFIG_HOME="$home/xdg" "${as_user[@]}" "$usr/bin/ved4" --help | sed -n 's/^Settings file: //p')
[ "$got" = "$home/xdg/ved4/ved4.in4" ] || fail "read-only program folder: settings file '$got'"
got=$(run "${as_user[@]}" "$usr/bin/ved4" --help | sed -n 's/^Settings file: //p')
[ "$got" = "$home/.config/ved4/ved4.in4" ] || fail "no XDG_CONFIG_HOME: settings file '$got'"
[ "$(id -u)" -eq 0 ] && rm -f "$usr/bin/ved4.in4"

# A program folder the user may write keeps the file beside the program, as it always has.
mine="$home/mine"
mkdir -p "$mine" && cp "$usr/bin/ved4" "$mine/" && { [ "$(id -u)" -ne 0 ] || chown -R 65534:65534 "$mine"; }
got=$(run XDG_CONFIG_HOME="$home/xdg" "${as_user[@]}" "$mine/ved4" --help | sed -n 's/^Settings file: //p')
[ "$got" = "$mine/ved4.in4" ] || fail "writable program folder: settings file '$got'"

# The first run writes its settings into the XDG folder, on the installed samples.
settings="$home/xdg/ved4/ved4.in4"
(cd / && exec env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$home/xdg" \
  "${as_user[@]}" "$usr/bin/ved4" >"$tmp/run.log" 2>&1) &
pid=$!
for _ in $(seq 1 600); do
  [ -s "$settings" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -s "$settings" ] || { cat "$tmp/run.log" >&2; fail "the first run wrote no $settings"; }
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""
json=$("$BUILD_DIR/bin/ved4-in4" dump "$settings")
grep -q "\"FareDataDir\": \"$usr/share/ved4/routes\"" <<<"$json" || fail "fare folder not the installed routes: $json"
grep -q "\"StepSound\": \"$usr/share/ved4/sounds/step.wav\"" <<<"$json" || fail "step sound not the installed one"
grep -q "\"SeiriPlgPath\": \"$usr/share/ved4/plugins/date-route-stop.4SP\"" <<<"$json" || fail "plug-in not the installed one"

# The installed tools take the same settings file: route 3 sets on the installed samples.
(cd / && exec env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$home/xdg" \
  "${as_user[@]}" "$usr/bin/ved4-render" --route 3 --section 1 --stop 2 -o "$home/stop2.png") >"$tmp/render.log" 2>&1 ||
  { cat "$tmp/render.log" >&2; fail "the installed ved4-render could not set route 3"; }
[ -s "$home/stop2.png" ] || fail "ved4-render wrote no picture"
echo "installed copy: settings in $settings, samples in $usr/share/ved4"
