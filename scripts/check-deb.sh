#!/usr/bin/env bash
# The Debian package on a clean Debian 12: a minimal root made by debootstrap from the mirror this
# machine's apt uses, the package installed there with apt, the program's first run and a tool run
# as an ordinary user from any folder, then the package removed and nothing of it left behind.
# Slow (it downloads a root and the package's dependencies); needs root and debootstrap.
#   scripts/check-deb.sh PACKAGE.deb|FOLDER (the newest ved4_*.deb in it)
set -euo pipefail
DEB=$1
[ -d "$DEB" ] && DEB=$(ls -t "$DEB"/ved4_*.deb | head -1)
DEB=$(realpath "$DEB")
[ "$(id -u)" -eq 0 ] || { echo "check-deb: run as root (debootstrap and chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "check-deb: needs debootstrap (apt-get install debootstrap)" >&2; exit 1; }

# The mirror of this machine's own Debian sources, in either format.
mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | grep -v security | head -1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $3 == "bookworm" {print $2; exit}' /etc/apt/sources.list 2>/dev/null)
[ -n "$mirror" ] || { echo "check-deb: no Debian mirror in /etc/apt/sources.list*" >&2; exit 1; }

root=$(mktemp -d /var/tmp/ved4-clean-root.XXXXXX)
chmod 755 "$root" # a root for everyone, as / is
cleanup() {
  mountpoint -q "$root/proc" && umount "$root/proc"
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
fail() { echo "check-deb: FAIL: $*" >&2; exit 1; }
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
as_user() { in_root setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp/home QT_QPA_PLATFORM=offscreen "$@"; }

echo "check-deb: a minimal bookworm root in $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 || { tail -20 "$root.log" >&2; fail "debootstrap"; }
rm -f "$root.log"
mount -t proc proc "$root/proc"
cp "$DEB" "$root/tmp/"

in_root apt-get update -qq
(cd "$root" && in_root sh -c "cd /tmp && apt install -y -q ./$(basename "$DEB")") >"$root/tmp/install.log" 2>&1 ||
  { tail -30 "$root/tmp/install.log" >&2; fail "apt install ./$(basename "$DEB")"; }
echo "check-deb: installed ($(grep -c '^Setting up' "$root/tmp/install.log") packages set up)"

mkdir -p "$root/tmp/home" && chown 65534:65534 "$root/tmp/home"
settings=$(as_user sh -c 'cd / && ved4 --help' 2>/dev/null | sed -n 's/^Settings file: //p')
[ "$settings" = /tmp/home/.config/ved4/ved4.in4 ] || fail "ved4 --help names the settings file '$settings'"
# The first run, from the menu entry's command line, writes its settings; then it is ended.
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/org.ved4.ved4.desktop")
as_user sh -c "cd / && timeout 15 $exec_line" >/dev/null 2>&1 || true
[ -s "$root$settings" ] || fail "the first run wrote no settings"
as_user sh -c 'cd /tmp && ved4-render --route 3 --section 1 --stop 2 -o /tmp/home/stop2.png' >/dev/null 2>&1 ||
  fail "ved4-render could not set route 3 on the installed samples"
[ -s "$root/tmp/home/stop2.png" ] || fail "no picture"
echo "check-deb: the first run wrote $settings; route 3 set on the installed samples"

in_root apt-get remove --purge -y -q ved4 >/dev/null 2>&1
left=$(cd "$root" && ls -d usr/bin/ved4* usr/share/ved4 usr/share/doc/ved4 usr/share/applications/org.ved4.ved4.desktop \
  usr/share/metainfo/org.ved4.ved4.metainfo.xml usr/share/man/man1/ved4*.1.gz 2>/dev/null || true)
[ -z "$left" ] || fail "left after removal: $left"
echo "check-deb: removed, nothing left"
