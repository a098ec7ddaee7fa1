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
# WORKER: worker processes per target (libFuzzer -jobs=N -workers=N), each
#   for SEKUNDEN seconds on the target's one corpus; "alle" takes every core
#   (nproc), shared out among the targets with ZUGLEICH. Default 1.
# ZUGLEICH=1: every target at once instead of one after the other.
#
# A longer campaign on all cores, every target for 20 minutes at once:
#   WORKER=alle ZUGLEICH=1 fuzz/laufe.sh 1200
set -euo pipefail
cd "$(dirname "$0")/.."
wurzel=$PWD
sekunden=${1:-60}
shift || true
ziele=("$@")
[ ${#ziele[@]} -gt 0 ] || ziele=(BereinigeName PasseTagAn Verweise KonvertiereHtmlDatei)
bau=${LINKFEGER_FUZZ_BAU:-$wurzel/build/fuzz}
zugleich=${ZUGLEICH:-0}

case $sekunden in
  '' | *[!0-9]*) echo "laufe.sh: SEKUNDEN muss eine Zahl sein: $sekunden" >&2; exit 2 ;;
esac
case $zugleich in
  0 | 1) ;;
  *) echo "laufe.sh: ZUGLEICH muss 0 oder 1 sein: $zugleich" >&2; exit 2 ;;
esac
worker=${WORKER:-1}
if [ "$worker" = alle ]; then
  worker=$(nproc)
  [ "$zugleich" = 1 ] && worker=$((worker / ${#ziele[@]}))
  [ "$worker" -ge 1 ] || worker=1
fi
case $worker in
  '' | *[!0-9]* | 0) echo "laufe.sh: WORKER muss eine positive Zahl oder alle sein: $worker" >&2; exit 2 ;;
esac

CC=clang CXX=clang++ cmake -S "$wurzel" -B "$bau" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLINKFEGER_FUZZ=ON \
  -DLINKFEGER_GUI=OFF -DLINKFEGER_BENCH=OFF >/dev/null
cmake --build "$bau" -j "${JOBS:-$(nproc)}" --target "${ziele[@]/#/fuzz_}"

arbeit=$(mktemp -d)
trap 'rm -rf "$arbeit"' EXIT
mkdir -p "$bau/funde"

# laufe ZIEL: one target on its corpus; its log and any finding stay in
# $arbeit/ZIEL. With several workers libFuzzer writes one log per job
# (fuzz-N.log) beside the corpus.
laufe() {
  local ziel=$1 optionen=()
  mkdir -p "$arbeit/$ziel/korpus" "$arbeit/$ziel/funde"
  cp -r "$wurzel/fuzz/korpus/$ziel/." "$arbeit/$ziel/korpus/"
  echo "== fuzz_$ziel: $sekunden s auf $(ls "$wurzel/fuzz/korpus/$ziel" | wc -l) Startdateien, $worker Worker"
  [ "$worker" -gt 1 ] && optionen=(-jobs="$worker" -workers="$worker")
  (cd "$arbeit/$ziel" &&
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$bau/fuzz/fuzz_$ziel" "${optionen[@]}" -max_total_time="$sekunden" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$arbeit/$ziel/funde/" "$arbeit/$ziel/korpus" \
      >"$arbeit/$ziel/log" 2>&1) || return 1
  # A job that found something may leave the others' status alone.
  [ -z "$(ls -A "$arbeit/$ziel/funde")" ]
}

# melde ZIEL STATUS: the statistics of a clean run, or the end of the log and
# where the finding went.
melde() {
  local ziel=$1 status=$2
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$arbeit/$ziel/log" "$arbeit/$ziel"/fuzz-*.log 2>/dev/null >&2 || true
    cp "$arbeit/$ziel/funde/"* "$bau/funde/" 2>/dev/null || true
    echo "laufe.sh: fuzz_$ziel hat einen Fehler gefunden; die Eingabe liegt in $bau/funde/" >&2
    return 1
  fi
  local logs=("$arbeit/$ziel"/fuzz-*.log)
  [ -e "${logs[0]}" ] || logs=("$arbeit/$ziel/log")
  cat "${logs[@]}" | grep -E '^stat::number_of_executed_units|^Done' || true
}

if [ "$zugleich" = 1 ]; then
  declare -A prozess
  for ziel in "${ziele[@]}"; do
    laufe "$ziel" &
    prozess[$ziel]=$!
  done
  gescheitert=0
  for ziel in "${ziele[@]}"; do
    status=0
    wait "${prozess[$ziel]}" || status=$?
    echo "== fuzz_$ziel:"
    melde "$ziel" "$status" || gescheitert=1
  done
  [ "$gescheitert" = 0 ] || exit 1
else
  for ziel in "${ziele[@]}"; do
    status=0
    laufe "$ziel" || status=$?
    melde "$ziel" "$status" || exit 1
  done
fi
echo "laufe.sh: kein Fund in ${#ziele[@]} Zielen"
