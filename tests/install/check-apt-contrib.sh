#!/usr/bin/env bash
# scripts/apt-contrib.sh on apt folders made here: it adds contrib once, in one line, where the
# sources lack it, from the source that has main; it leaves everything alone with contrib already
# there, with no source to copy, and with VED4_NO_CONTRIB=1 (the machine then speaks with espeak-ng).
set -uo pipefail
unset VED4_NO_CONTRIB # each case sets it where it is the case
SCRIPT=$1/scripts/apt-contrib.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

fresh() { rm -rf "$work/etc"; mkdir -p "$work/etc/sources.list.d"; }
deb822() {
  cat >"$work/etc/sources.list.d/debian.sources" <<SRC
Types: deb
URIs: http://mirror.invalid/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror.invalid/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
}
added=$work/etc/sources.list.d/ved4-contrib.sources

# Without contrib: one line, and a source of contrib from the main archive (not security).
fresh; deb822
out=$(bash "$SCRIPT" "$work/etc"); rc=$?
[ $rc -eq 0 ] || fail "exit $rc adding contrib"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] && [[ $out == *"adding Debian's contrib component"* ]] || fail "not one line: $out"
grep -qx 'Components: contrib' "$added" || fail "no contrib source"
grep -qx 'URIs: http://mirror.invalid/debian' "$added" || fail "not the main archive: $(cat "$added")"
grep -qx 'Suites: bookworm bookworm-updates' "$added" || fail "not its suites"
grep -qx 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' "$added" || fail "not its keyring"
# Run again: contrib is there now, nothing is said or written.
before=$(cat "$added")
out=$(bash "$SCRIPT" "$work/etc"); rc=$?
[ $rc -eq 1 ] && [ -z "$out" ] && [ "$(cat "$added")" = "$before" ] || fail "second run: exit $rc, '$out'"

# VED4_NO_CONTRIB=1: nothing added.
fresh; deb822
out=$(VED4_NO_CONTRIB=1 bash "$SCRIPT" "$work/etc"); rc=$?
[ $rc -eq 1 ] && [ -z "$out" ] && [ ! -e "$added" ] || fail "VED4_NO_CONTRIB=1 changed the sources: exit $rc, '$out'"

# Contrib already in a one-line source: nothing added.
fresh
echo "deb http://mirror.invalid/debian bookworm main contrib" >"$work/etc/sources.list"
out=$(bash "$SCRIPT" "$work/etc"); rc=$?
[ $rc -eq 1 ] && [ ! -e "$added" ] || fail "contrib was there: exit $rc"

# A one-line source with options: its archive and keyring are taken.
fresh
echo "deb [arch=amd64 signed-by=/etc/apt/keyrings/d.gpg] http://mirror.invalid/debian bookworm main" >"$work/etc/sources.list"
bash "$SCRIPT" "$work/etc" >/dev/null || fail "one-line source: not added"
grep -qx 'Signed-By: /etc/apt/keyrings/d.gpg' "$added" && grep -qx 'Suites: bookworm' "$added" || fail "one-line source: $(cat "$added")"

# No source with main to copy: nothing made up.
fresh
out=$(bash "$SCRIPT" "$work/etc"); rc=$?
[ $rc -eq 1 ] && [ ! -e "$added" ] || fail "no source: exit $rc"

[ $failed -eq 0 ] && echo "apt-contrib: all cases passed"
exit $failed
