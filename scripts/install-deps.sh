#!/usr/bin/env bash
# Installs every Debian package ved4 needs to build, run and test.
# Idempotent: when everything is present it prints nothing and exits 0.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake pkg-config ninja-build
  # windows and controls
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev libxkbcommon-dev
  # media commands: GStreamer with the plugins that decode wav, mp3 and midi
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  # sound output where there is no sound server (the server's sink comes with plugins-good)
  gstreamer1.0-alsa
  timgm6mb-soundfont
  # speech: MeCab, espeak-ng with its Japanese voice
  libmecab-dev libespeak-ng-dev espeak-ng-data
  # faces for the stop-name display and the ticket numbers
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-dejavu-core
  # bar codes on tickets, and the condensed face of their numbers
  libzint-dev fonts-dejavu-extra
  # the tests' hand-made zip archives (damaged and overlapping ones among them)
  zlib1g-dev
  # tests, benchmarks, screenshots
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  # fuzzing and sanitizer builds
  clang libclang-rt-14-dev
  # the house rules: formatting checked by make test
  clang-format git
  # desktop tests: a real X server with a window manager, and X tools to drive and inspect it
  openbox x11-utils xdotool
  # window-manager hints Qt's window flags cannot give (no task-bar entry, no minimise box)
  libxcb1-dev
  # speech: the NAIST dictionary made for speech (pronunciations as spoken, accent types); it reads
  # the sample stop names better than IPADIC, which is no longer needed
  open-jtalk-mecab-naist-jdic
  # GTFS feeds: zip archives through a library that checks sizes, overlaps and CRCs
  libzip-dev
  # the 16-dot JIS bitmap face for the dot display, and FreeType to read its PCF files
  xfonts-shinonome libfreetype-dev
  # installing: the icon's PNG sizes drawn from its SVG, and the checks of the desktop entry and metadata
  librsvg2-bin desktop-file-utils appstream
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: missing ${missing[*]}; run this script as root (sudo is not installed)" >&2
    exit 1
  fi
  SUDO="sudo"
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
