#!/usr/bin/env bash
# Adds Debian's contrib component (where the HTS voice package lives) to the apt sources under
# ETC (default /etc/apt) when none of them has it, as a sources file of its own beside the others,
# taking the archive's address and keyring from the source that has main. Prints one line when it
# adds it; prints nothing and changes nothing when contrib is there, when VED4_NO_CONTRIB=1, or
# when no source with main is found (then the voice is left out and speech falls back to espeak-ng).
# Exit status: 0 added, 1 nothing to do.
set -euo pipefail
ETC=${1:-/etc/apt}
[ "${VED4_NO_CONTRIB:-0}" = 1 ] && exit 1
shopt -s nullglob
lists=("$ETC"/sources.list "$ETC"/sources.list.d/*.list)
sources=("$ETC"/sources.list.d/*.sources)
[ -f "$ETC/sources.list" ] || lists=("${lists[@]:1}")
# Already there: a one-line source or a deb822 Components line naming contrib.
for f in "${lists[@]}"; do
  grep -Eq '^[[:space:]]*deb[[:space:]].*[[:space:]]contrib([[:space:]]|$)' "$f" && exit 1
done
for f in "${sources[@]}"; do
  grep -Eiq '^Components:.*[[:space:]]contrib([[:space:]]|$)' "$f" && exit 1
done

uri="" suites="" keyring=""
# The first deb822 stanza with main and not of the security archive.
for f in "${sources[@]}"; do
  read -r uri suites keyring < <(awk '
    function flush() { if (types ~ /deb( |$)/ && comps ~ /(^| )main( |$)/ && suites !~ /-security/ && uri != "" && !done) {
        print uri, suites_joined(), (key == "" ? "-" : key); done = 1 }
      types = uri = suites = comps = key = "" }
    function suites_joined() { s = suites; gsub(/ +/, ",", s); return s }
    /^[[:space:]]*$/ { flush(); next }
    /^#/ { next }
    tolower($1) == "types:" { $1 = ""; types = substr($0, 2) }
    tolower($1) == "uris:" { uri = $2 }
    tolower($1) == "suites:" { $1 = ""; suites = substr($0, 2) }
    tolower($1) == "components:" { $1 = ""; comps = substr($0, 2) }
    tolower($1) == "signed-by:" { key = $2 }
    END { flush() }' "$f") || true
  [ -n "$uri" ] && break
done
# Else the first one-line source with main.
if [ -z "$uri" ]; then
  for f in "${lists[@]}"; do
    line=$(grep -E '^[[:space:]]*deb[[:space:]]' "$f" | grep -Ev -- '-security' | grep -E '[[:space:]]main([[:space:]]|$)' | head -1) || true
    [ -n "$line" ] || continue
    set -- $line
    shift
    opts=""
    if [[ $1 == \[* ]]; then
      while [[ $1 != *\] ]]; do opts+="$1 "; shift; done
      opts+="$1"; shift
    fi
    uri=$1 suites=$2
    keyring=$(sed -n 's/.*signed-by=\([^] ]*\).*/\1/p' <<<"$opts")
    [ -n "$keyring" ] || keyring=-
    break
  done
fi
[ -n "$uri" ] || exit 1

{
  echo "# Added by ved4's install-deps for the HTS voice (hts-voice-nitech-jp-atr503-m001)."
  echo "Types: deb"
  echo "URIs: $uri"
  echo "Suites: ${suites//,/ }"
  echo "Components: contrib"
  [ "$keyring" = - ] || echo "Signed-By: $keyring"
} >"$ETC/sources.list.d/ved4-contrib.sources"
echo "install-deps: adding Debian's contrib component for the HTS voice ($ETC/sources.list.d/ved4-contrib.sources; VED4_NO_CONTRIB=1 skips it)"
exit 0
