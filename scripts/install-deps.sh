#!/usr/bin/env bash
# Installs every Debian package ved4 needs to build, run and test.
# Idempotent: when everything is present it prints nothing and exits 0.
set -euo pipefail

# What the installed program needs besides the libraries it links (the Debian package takes these
# as its dependencies, and dpkg-shlibdeps finds the libraries): one package a line up to the ")".
RUNTIME=(
  # the windows on X, and the toolkit's own buttons in Japanese
  qt6-qpa-plugins
  qt6-translations-l10n
  # media commands: GStreamer with the plugins that decode wav, mp3 and midi
  gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good
  gstreamer1.0-plugins-bad
  # sound output where there is no sound server (the server's sink comes with plugins-good)
  gstreamer1.0-alsa
  timgm6mb-soundfont
  # speech: espeak-ng's Japanese voice, and the NAIST dictionary made for speech (pronunciations as
  # spoken, accent types), which reads the sample stop names better than IPADIC
  espeak-ng-data
  open-jtalk-mecab-naist-jdic
  # faces for the stop-name display and the ticket numbers, and the condensed face of the bar
  # codes' numbers
  fonts-ipafont-gothic
  fonts-ipafont-mincho
  fonts-dejavu-core
  fonts-dejavu-extra
)
# What it does without, with less (the package recommends these, as Debian wants of X fonts).
RECOMMENDS=(
  # the 16-dot JIS bitmap face of the dot display; the view menu says when it is missing
  xfonts-shinonome
)
# The announcements' HTS voice: in Debian's contrib component, which this script adds to the apt
# sources when they lack it (scripts/apt-contrib.sh; VED4_NO_CONTRIB=1 leaves the sources and the
# voice alone, and espeak-ng speaks instead). The package suggests it.
SUGGESTS=(
  hts-voice-nitech-jp-atr503-m001
)

PACKAGES=(
  "${RUNTIME[@]}" "${RECOMMENDS[@]}"
  # build
  build-essential cmake pkg-config ninja-build
  # windows and controls
  qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
  # media commands
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  # speech: MeCab, espeak-ng, the HTS engine
  libmecab-dev libespeak-ng-dev libhtsengine-dev
  # bar codes on tickets
  libzint-dev
  # the tests' hand-made zip archives (damaged and overlapping ones among them)
  zlib1g-dev
  # tests, benchmarks, screenshots
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  # writers killed at an exact system call (strace's fault injection)
  strace
  # fuzzing and sanitizer builds
  clang libclang-rt-14-dev
  # the house rules checked by make test: formatting, clang-tidy
  clang-format clang-tidy git
  # desktop tests: a real X server with a window manager, and X tools to drive and inspect it
  openbox x11-utils xdotool
  # window-manager hints Qt's window flags cannot give (no task-bar entry, no minimise box)
  libxcb1-dev
  # GTFS feeds: zip archives through a library that checks sizes, overlaps and CRCs
  libzip-dev
  # FreeType to read the dot display's PCF files
  libfreetype-dev
  # installing: the icon's PNG sizes drawn from its SVG, and the checks of the desktop entry and metadata
  librsvg2-bin desktop-file-utils appstream
)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q '^install ok installed$'
}
missing=()
for p in "${PACKAGES[@]}"; do
  installed "$p" || missing+=("$p")
done
voice=()
if [ "${VED4_NO_CONTRIB:-0}" != 1 ]; then
  for p in "${SUGGESTS[@]}"; do
    installed "$p" || voice+=("$p")
  done
fi
[ ${#missing[@]} -eq 0 ] && [ ${#voice[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: missing ${missing[*]} ${voice[*]}; run this script as root (sudo is not installed)" >&2
    exit 1
  fi
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#voice[@]} -gt 0 ]; then
  # Prints its one line when it adds contrib.
  $SUDO bash "$(dirname "$0")/apt-contrib.sh" || true
fi
[ ${#missing[@]} -gt 0 ] && echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
[ ${#missing[@]} -eq 0 ] || $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# The voice only where the sources offer it: without it the program speaks with espeak-ng.
if [ ${#voice[@]} -gt 0 ]; then
  if [ -n "$(apt-cache policy "${voice[@]}" 2>/dev/null | sed -n 's/^ *Candidate: //p' | grep -v '(none)')" ]; then
    echo "install-deps: installing ${voice[*]}"
    $SUDO apt-get install -y -qq --no-install-recommends "${voice[@]}" >/dev/null
  else
    echo "install-deps: ${voice[*]} is not in the apt sources: the announcements use espeak-ng"
  fi
fi
