#!/usr/bin/env bash
# Builds Linkfeger twice, normally and with ASan+UBSan, and runs every test;
# then runs each fuzz target for a minute. Changes nothing on the machine
# outside the build folders under build/.
#
#   JOBS=N                     parallel build and test jobs (default: nproc)
#   LINKFEGER_PAKETPRUEFUNG=1  also build, install and remove the Debian
#                              packages (packaging/pruefe-paket.sh; needs root
#                              or sudo). CI sets it.
#
# Expects the packages of scripts/installiere-pakete.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
wurzel=$PWD
jobs=${JOBS:-$(nproc)}
case $jobs in
  '' | *[!0-9]* | 0) echo "teste.sh: JOBS muss eine positive Zahl sein: $jobs" >&2; exit 2 ;;
esac
protokolle=$(mktemp -d)
trap 'rm -rf "$protokolle"' EXIT

baue() { # name, cmake options...
  local name=$1; shift
  cmake -S "$wurzel" -B "$wurzel/build/$name" -G Ninja -DLINKFEGER_WERROR=ON "$@"
  cmake --build "$wurzel/build/$name" -j "$jobs"
}

baue normal -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build/normal && ctest --output-on-failure -j "$jobs") | tee "$protokolle/normal"

baue sanitizer -DCMAKE_BUILD_TYPE=Debug -DLINKFEGER_SANITIZE=ON -DLINKFEGER_BENCH=OFF
(cd build/sanitizer && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   ctest --output-on-failure -j "$jobs") | tee "$protokolle/sanitizer"

# Each libFuzzer target for 60 seconds on its seed corpus (clang, ASan, UBSan).
JOBS=$jobs bash fuzz/laufe.sh 60

# The Debian packages: built, checked, installed and removed again (as root or
# through sudo); only on request, since it changes the machine.
if [ "${LINKFEGER_PAKETPRUEFUNG:-0}" = 1 ]; then
  JOBS=$jobs bash packaging/pruefe-paket.sh build/paket
else
  echo "teste.sh: Paketprüfung übersprungen (LINKFEGER_PAKETPRUEFUNG=1 schaltet sie ein)"
fi

# One closing line over both test runs (each run has stopped the script
# already if anything failed).
gesamt=0
for p in "$protokolle"/normal "$protokolle"/sanitizer; do
  n=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$p" | tail -n 1)
  gesamt=$((gesamt + ${n:-0}))
done
echo "Tests: $gesamt passed, 0 failed"
