#!/usr/bin/env bash
# Installs, with Debian's apt-get, everything the build, the tests, the benchmarks and the fuzzers need.
# Quick when everything is there: only missing packages reach apt-get.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ make pkg-config
  # Qt 6: widgets, printing, multimedia, and the platform plugins (offscreen, xcb)
  qt6-base-dev qt6-multimedia-dev qt6-qpa-plugins libqt6svg6
  # pictures of pages of any height, written band by band
  libpng-dev
  # Unicode: character properties, case folding, line breaks, the pages' character sets
  libicu-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # fonts that lay pages out as their authors designed them, and the face unknown names fall back to,
  # whose ligatures the canvas tests measure
  fonts-liberation fonts-dejavu-core
  # faces for the scripts Liberation lacks (Arabic, Hebrew, Devanagari, Thai, ...; Chinese and Japanese)
  fonts-noto-core fonts-wqy-zenhei
  # tests, benchmarks, fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev libfuzzer-14-dev
  # peers that keep the compression engine honest, and yardsticks for the benchmarks
  lhasa jlha-utils libdeflate-tools libdeflate-dev gzip hyperfine
  python3 ripgrep
  # reading documents as a person would: text dumps and PDF pages
  w3m lynx poppler-utils
  # animations made and composed by a GIF implementation we did not write
  imagemagick
  # the viewer under a virtual display: screenshots of the real window; the tour's pictures and sound
  xvfb xauth x11-utils xdotool imagemagick sox desktop-file-utils appstream
  # the Debian package (make package) and the shell's completion
  dpkg-dev fakeroot lintian bash-completion
  # the page as a screen reader sees it: the desktop's accessibility bus and its Python client
  at-spi2-core python3-pyatspi dbus
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
