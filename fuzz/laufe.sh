#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan, and runs each one
# for SEKUNDEN seconds (60 if not given) on a copy of its seed corpus in
# fuzz/korpus/, so that the repository stays as it is. Fails as soon as a
# target finds a crash or a broken property; the input that did it is kept
# in BAUVERZEICHNIS/funde/.
#
#   fuzz/laufe.sh [SEKUNDEN] [ZIEL...]
#
# BAUVERZEICHNIS: build/fuzz in the repository, or $LINKFEGER_FUZZ_BAU.
# JOBS: parallel build jobs (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
wurzel=$PWD
sekunden=${1:-60}
shift || true
ziele=("$@")
[ ${#ziele[@]} -gt 0 ] || ziele=(BereinigeName PasseTagAn Verweise KonvertiereHtmlDatei)
bau=${LINKFEGER_FUZZ_BAU:-$wurzel/build/fuzz}

case $sekunden in
  '' | *[!0-9]*) echo "laufe.sh: SEKUNDEN muss eine Zahl sein: $sekunden" >&2; exit 2 ;;
esac

CC=clang CXX=clang++ cmake -S "$wurzel" -B "$bau" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLINKFEGER_FUZZ=ON \
  -DLINKFEGER_GUI=OFF -DLINKFEGER_BENCH=OFF >/dev/null
cmake --build "$bau" -j "${JOBS:-$(nproc)}" --target "${ziele[@]/#/fuzz_}"

arbeit=$(mktemp -d)
trap 'rm -rf "$arbeit"' EXIT
mkdir -p "$bau/funde"

for ziel in "${ziele[@]}"; do
  mkdir -p "$arbeit/$ziel/korpus" "$arbeit/$ziel/funde"
  cp -r "$wurzel/fuzz/korpus/$ziel/." "$arbeit/$ziel/korpus/"
  echo "== fuzz_$ziel: $sekunden s auf $(ls "$wurzel/fuzz/korpus/$ziel" | wc -l) Startdateien"
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
       UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
       "$bau/fuzz/fuzz_$ziel" -max_total_time="$sekunden" -timeout=10 \
         -rss_limit_mb=2048 -print_final_stats=1 \
         -artifact_prefix="$arbeit/$ziel/funde/" "$arbeit/$ziel/korpus" \
         >"$arbeit/$ziel/log" 2>&1; then
    tail -n 60 "$arbeit/$ziel/log" >&2
    cp "$arbeit/$ziel/funde/"* "$bau/funde/" 2>/dev/null || true
    echo "laufe.sh: fuzz_$ziel hat einen Fehler gefunden; die Eingabe liegt in $bau/funde/" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$arbeit/$ziel/log" || true
done
echo "laufe.sh: kein Fund in ${#ziele[@]} Zielen"
