#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Linkfeger
# needs. Run as root (or through sudo) on Debian 12 or newer.
set -euo pipefail

pakete=(
  # build
  build-essential cmake ninja-build pkg-config git
  # engine, command line, tests, benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
  # the check value in the journal of linkfeger-cli (SHA-256)
  libssl-dev
  # Unicode categories: names are shown on a terminal without format characters;
  # composing decomposed letters (NFC) before names and links are normalized
  libutf8proc-dev
  # window
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # window tests under a real X server
  xvfb xauth xdotool x11-utils imagemagick
  # the window's font: a face narrow enough for its labels at 11 pixels
  fonts-liberation fonts-dejavu-core
  # fuzzing
  clang libclang-rt-dev
  # scripts and end-to-end tests
  python3 time util-linux
  # ACLs on test pages (setfacl) for the tests of what a rewritten page keeps
  acl
  # the walk on a file system that ignores letter case (a vfat image)
  dosfstools
  # end-to-end test against a real web server
  apache2 wget curl
  # the end-to-end test loads every converted page in a real browser (headless)
  chromium
  # the .deb and its checks
  desktop-file-utils lintian dpkg-dev fakeroot file
  # the manual pages are checked with groff
  groff-base
)

if [ "$(id -u)" -ne 0 ]; then
  exec sudo "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive
fehlend=()
for p in "${pakete[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || fehlend+=("$p")
done
if [ ${#fehlend[@]} -gt 0 ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${fehlend[@]}"
fi
