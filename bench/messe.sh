#!/usr/bin/env bash
# Misst linkfeger-cli nebeneinander gegen detox, das Bodenprogramm und cp:
# baut ein Release in ein eigenes Bauverzeichnis, erzeugt die Bäume mit
# tests/support/baum.py und gibt Einträge/s, MB/s, die Verhältnisse und den
# größten Speicherbedarf (RSS, über /usr/bin/time -v) aus. Umbenannt wird
# immer auf einer Kopie aus harten Links (cp -al), der erzeugte Baum bleibt.
#
# Aufruf: bench/messe.sh [Optionen]
#   --bau DIR         Bauverzeichnis (build/messung im Quellbaum)
#   --arbeit DIR      Verzeichnis für die Bäume (neu unter /var/tmp); es sollte
#                     auf der Platte liegen, die gemessen werden soll
#   --eintraege N     Einträge des Baums ohne HTML (100000)
#   --html-mb M       Größe der HTML-Seiten des HTML-Baums in MB (500)
#   --runden R        Läufe je Werkzeug; ausgegeben wird der Median (3)
#   --seed S          Startwert der Bäume (1)
#   --speicher        zusätzlich die langen Speicherproben: eine HTML-Datei
#                     von 2 GiB und ein Baum von 1.000.000 Einträgen, auf dem
#                     auch --undo -n und --undo gemessen werden
#   --alt CLI         ein älteres linkfeger-cli, dessen --undo -n in den
#                     Speicherproben daneben gemessen wird
#   --behalten        das Arbeitsverzeichnis nicht löschen
#
# Ein Werkzeug, das fehlt, wird übersprungen, und die Ausgabe sagt es, mit
# dem Paket, das es bringt; das Skript installiert nie etwas. Keine Messung
# ist ein Test:
# die Ziele stehen zum Vergleich daneben, nichts bricht an ihnen ab.
set -euo pipefail
export LC_ALL=C

wurzel=$(cd "$(dirname "$0")/.." && pwd)
bau=$wurzel/build/messung
arbeit=
eintraege=100000
html_mb=500
runden=3
seed=1
speicher=0
alt=
behalten=0
while [ $# -gt 0 ]; do
  case $1 in
    --bau) bau=$2; shift 2 ;;
    --arbeit) arbeit=$2; shift 2 ;;
    --eintraege) eintraege=$2; shift 2 ;;
    --html-mb) html_mb=$2; shift 2 ;;
    --runden) runden=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --speicher) speicher=1; shift ;;
    --alt) alt=$(realpath "$2"); shift 2 ;;
    --behalten) behalten=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/{/^set/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    *) echo "messe.sh: unbekannte Option: $1" >&2; exit 2 ;;
  esac
done

meldung() { echo "messe.sh: $*" >&2; }

# --- Bauen ------------------------------------------------------------------
meldung "baue Release in $bau"
mkdir -p "$bau"
: >"$bau/messe-bau.log"
cmake -S "$wurzel" -B "$bau" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLINKFEGER_GUI=OFF \
  -DLINKFEGER_TESTS=OFF -DLINKFEGER_BENCH=ON >"$bau/messe-cmake.log" 2>&1 ||
  { cat "$bau/messe-cmake.log" >&2; exit 1; }
# Nur was gemessen wird: ein Test, der (noch) nicht baut, hält hier nichts auf.
for ziel in linkfeger-cli linkfeger-boden linkfeger-bench-engine linkfeger-bench-html; do
  cmake --build "$bau" -j "${JOBS:-$(nproc)}" --target "$ziel" >>"$bau/messe-bau.log" 2>&1 ||
    meldung "$ziel ließ sich nicht bauen (siehe $bau/messe-bau.log)"
done
cli=$bau/src/cli/linkfeger-cli
boden=$bau/bench/linkfeger-boden
htmlbench=$bau/bench/linkfeger-bench-html
erzeuge="python3 $wurzel/tests/support/baum.py"

# Installiert wird nichts: was fehlt, wird genannt und übersprungen.
if ! command -v detox >/dev/null; then
  meldung "detox fehlt (Paket detox, etwa: apt-get install detox): der Vergleich mit detox wird übersprungen"
fi
if [ ! -x /usr/bin/time ]; then
  meldung "/usr/bin/time fehlt (Paket time): ohne RSS gemessen"
fi

if [ -z "$arbeit" ]; then
  arbeit=$(mktemp -d /var/tmp/linkfeger-messung.XXXXXX)
else
  mkdir -p "$arbeit"
fi
aufraeumen() {
  if [ "$behalten" -eq 0 ]; then rm -rf "$arbeit"; else meldung "Bäume bleiben in $arbeit"; fi
}
trap aufraeumen EXIT

# --- Messen -----------------------------------------------------------------
# miss BEFEHL...: setzt DAUER (Sekunden, Wanduhr) und RSS (KiB, 0 ohne time).
# Ein Status außer 0 gilt als Fehlschlag; bei linkfeger-cli auch 3 nicht
# (fertig, aber Probleme geblieben, etwa zwei Namen, die gleich bereinigt werden).
miss() {
  local t0 t1 status=0 erlaubt= a
  for a in "$@"; do [ "$a" = "$cli" ] && erlaubt=3; done
  t0=$EPOCHREALTIME
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -v -o "$arbeit/time.txt" "$@" >"$arbeit/ausgabe.txt" 2>&1 </dev/null || status=$?
  else
    "$@" >"$arbeit/ausgabe.txt" 2>&1 </dev/null || status=$?
  fi
  t1=$EPOCHREALTIME
  if [ "$status" -ne 0 ] && [ "$status" != "$erlaubt" ]; then
    meldung "fehlgeschlagen (Status $status): $*"
    tail -5 "$arbeit/ausgabe.txt" >&2
    return 1
  fi
  DAUER=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
  RSS=0
  [ -x /usr/bin/time ] && RSS=$(awk -F': ' '/Maximum resident/ { print $2 }' "$arbeit/time.txt")
  return 0
}

median() { sort -g | awk '{ w[NR] = $1 } END { print w[int((NR + 1) / 2)] }'; }

# Misst einen Befehl `runden` Mal, jedes Mal auf einer frischen Kopie aus
# harten Links (bei cp auf einem neuen Ziel), und setzt ZEIT und RSS_MAX.
# laeufe NAME QUELLE (harte_kopie|cp_ziel) BEFEHL... (das Ziel steht als @ZIEL)
laeufe() {
  local name=$1 quelle=$2 art=$3; shift 3
  local ziel=$arbeit/lauf r zeiten=() rss=0 befehl a
  for ((r = 1; r <= runden; r++)); do
    rm -rf "$ziel"
    [ "$art" = harte_kopie ] && cp -al "$quelle" "$ziel"
    sync
    befehl=()
    for a in "$@"; do befehl+=("${a//@ZIEL/$ziel}"); done
    miss "${befehl[@]}" || return 1
    zeiten+=("$DAUER")
    [ "$RSS" -gt "$rss" ] && rss=$RSS
    rm -rf "$ziel"
    sync
  done
  ZEIT=$(printf '%s\n' "${zeiten[@]}" | median)
  RSS_MAX=$rss
  meldung "$name: ${zeiten[*]} s"
}

zeile() { # Werkzeug Zeit Einträge MB RSS-KiB Bemerkung
  awk -v w="$1" -v t="$2" -v n="$3" -v mb="$4" -v rss="$5" -v b="$6" 'BEGIN {
    es = (t > 0 && n > 1) ? sprintf("%.0f", n / t) : "-"
    ms = (mb > 0 && t > 0) ? sprintf("%.0f", mb / t) : "-"
    printf "%-24s %9.3f %12s %8s %10.1f   %s\n", w, t, es, ms, rss / 1024, b }'
}
kopf() { printf '%-24s %9s %12s %8s %10s   %s\n' Werkzeug "Zeit [s]" "Einträge/s" "MB/s" "RSS [MiB]" Verhältnis; }
verhaeltnis() { # Name Zeit Bezugszeit Ziel Vergleich(le|ge)
  awk -v n="$1" -v a="$2" -v b="$3" -v z="$4" 'BEGIN { printf "%s = %.2f (Ziel <= %s)", n, a / b, z }'
}

hat_cli=1
[ -x "$cli" ] || { hat_cli=0; meldung "linkfeger-cli fehlt ($cli): alle Vergleiche mit ihm übersprungen"; }

# Ohne Fortschrittszeile.
cli_befehl=("$cli" -q)

maschine() {
  local modell fs
  modell=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
  fs=$(df --output=fstype "$arbeit" | tail -1)
  echo "Maschine: $(nproc) Kerne, ${modell:-unbekannte CPU}, $(free -g | awk '/^Mem:/ { print $2 }') GiB RAM," \
    "Dateisystem $fs ($(df --output=source "$arbeit" | tail -1)), Linux $(uname -r)"
}

echo
maschine
echo "Aufruf: bench/messe.sh --eintraege $eintraege --html-mb $html_mb --runden $runden --seed $seed$([ "$speicher" -eq 1 ] && echo ' --speicher')"

# --- 1. Lauf und Umbenennungen ----------------------------------------------
# abschnitt TITEL BAUM EINTRÄGE (html|-) ERZEUGER-OPTIONEN...: erzeugt den
# Baum, gibt den Kopf des Abschnitts aus und misst linkfeger-cli auf ihm
# (CLI_ZEIT). Mit "html" zählt MB/s die HTML-Seiten des Baums (HTML_MB).
abschnitt() {
  local titel=$1 ziel=$2 n=$3 mb=0; shift 3
  local mit_html=$1; shift
  local messen=1
  if [ "$1" = --ohne-messung ]; then messen=0; shift; fi
  meldung "erzeuge $ziel"
  $erzeuge --seed "$seed" "$@" "$ziel" >"$arbeit/erzeugt.txt"
  if [ "$mit_html" = html ]; then
    mb=$(find "$ziel" -type f \( -iname '*.htm' -o -iname '*.html' \) -printf '%s\n' |
      awk '{ s += $1 } END { printf "%.1f", s / 1e6 }')
  fi
  HTML_MB=$mb
  echo
  echo "$titel: $(cat "$arbeit/erzeugt.txt")"
  if [ "$messen" -eq 1 ]; then
    echo "   Median aus $runden Läufen, jeder auf einer frischen Kopie (cp -al)"
  else
    echo "   Median aus $runden Runden, in jeder alle Werkzeuge nacheinander, jedes auf einer frischen Kopie (cp -al)"
  fi
  kopf
  CLI_ZEIT=
  if [ "$hat_cli" -eq 1 ] && [ "$messen" -eq 1 ]; then
    laeufe linkfeger-cli "$ziel" harte_kopie "${cli_befehl[@]}" @ZIEL
    CLI_ZEIT=$ZEIT
    zeile linkfeger-cli "$ZEIT" "$n" "$mb" "$RSS_MAX" ""
  fi
}

# Misst mehrere Befehle abwechselnd: in jeder Runde jeden einmal, jeden auf
# einer frischen Kopie aus harten Links, so dass eine Last, die kommt und
# geht, alle gleich trifft. Setzt ZEIT_VON[NAME] (Median) und RSS_VON[NAME].
# abwechselnd QUELLE NAME:FELD... (FELD: Name eines Felds mit dem Befehl, das
# Ziel darin als @ZIEL)
declare -A ZEIT_VON=() RSS_VON=()
abwechselnd() {
  local quelle=$1; shift
  local ziel=$arbeit/lauf r spec name a
  local -A zeiten=() rss=()
  for ((r = 1; r <= runden; r++)); do
    for spec in "$@"; do
      name=${spec%%:*}
      local -n feld=${spec#*:}
      local befehl=()
      for a in "${feld[@]}"; do befehl+=("${a//@ZIEL/$ziel}"); done
      unset -n feld
      rm -rf "$ziel"
      cp -al "$quelle" "$ziel"
      sync
      miss "${befehl[@]}" || return 1
      zeiten[$name]+="$DAUER "
      [ "$RSS" -gt "${rss[$name]:-0}" ] && rss[$name]=$RSS
      rm -rf "$ziel"
      sync
    done
  done
  for spec in "$@"; do
    name=${spec%%:*}
    ZEIT_VON[$name]=$(printf '%s\n' ${zeiten[$name]} | median)
    RSS_VON[$name]=${rss[$name]:-0}
    meldung "$name: ${zeiten[$name]}s"
  done
}

baum=$arbeit/ohne-html
abschnitt "1. Baum ohne HTML" "$baum" "$eintraege" - --ohne-messung --eintraege "$eintraege" --ohne-html
# Der Boden mit den Umbenennungen, die der Lauf macht; der alte mit zweien je
# Eintrag; der mit einer je Eintrag, wie detox. Die Sequenz "lower" von detox
# macht mit den Buchstaben eines Namens, was Linkfeger macht, und nimmt jedes
# Byte; die Vorgabe bricht am ersten Namen ab, der kein UTF-8 ist.
mit_cli=("${cli_befehl[@]}" @ZIEL)
mit_boden=("$boden" @ZIEL)
mit_boden_zweimal=("$boden" --weg zweimal @ZIEL)
mit_boden_einmal=("$boden" --weg einmal @ZIEL)
mit_detox=(detox -r -s lower @ZIEL)
werkzeuge=()
[ "$hat_cli" -eq 1 ] && werkzeuge+=(cli:mit_cli)
if [ -x "$boden" ]; then
  werkzeuge+=(boden:mit_boden boden_zweimal:mit_boden_zweimal boden_einmal:mit_boden_einmal)
fi
command -v detox >/dev/null && werkzeuge+=(detox:mit_detox)
abwechselnd "$baum" "${werkzeuge[@]}"
cli_zeit=${ZEIT_VON[cli]:-}
bezug() { # Name Bezugswerkzeug Ziel
  [ -n "$cli_zeit" ] && verhaeltnis "$1" "$cli_zeit" "${ZEIT_VON[$2]}" "$3"
}
[ -n "$cli_zeit" ] && zeile linkfeger-cli "$cli_zeit" "$eintraege" 0 "${RSS_VON[cli]}" ""
if [ -x "$boden" ]; then
  zeile "Boden (linkfeger-boden)" "${ZEIT_VON[boden]}" "$eintraege" 0 "${RSS_VON[boden]}" \
    "$(bezug cli/Boden boden 1.25)"
  zeile "Boden, 2 Umbenennungen" "${ZEIT_VON[boden_zweimal]}" "$eintraege" 0 \
    "${RSS_VON[boden_zweimal]}" "$(bezug cli/Boden-zweimal boden_zweimal -)"
  zeile "Boden, 1 Umbenennung" "${ZEIT_VON[boden_einmal]}" "$eintraege" 0 \
    "${RSS_VON[boden_einmal]}" "$(bezug cli/Boden-einmal boden_einmal 1.10)"
else
  echo "Boden: $boden fehlt, übersprungen"
fi
if command -v detox >/dev/null; then
  zeile "detox -r -s lower" "${ZEIT_VON[detox]}" "$eintraege" 0 "${RSS_VON[detox]}" \
    "$(bezug cli/detox detox 0.90)"
else
  echo "detox: nicht installiert, übersprungen"
fi

# --- 2. HTML ----------------------------------------------------------------
html=$arbeit/html
html_eintraege=$(awk -v m="$html_mb" 'BEGIN { n = int(m * 40); print (n < 100 ? 100 : n) }')
abschnitt "2. HTML-Baum (MB/s über die HTML-Seiten)" "$html" "$html_eintraege" html \
  --eintraege "$html_eintraege" --html-anteil 0.5 --html-mb "$html_mb"
cli_zeit=$CLI_ZEIT
html_mbytes=$HTML_MB
laeufe "cp -r" "$html" cp_ziel cp -r "$html" @ZIEL
zeile "cp -r" "$ZEIT" "$html_eintraege" "$html_mbytes" "$RSS_MAX" \
  "$([ -n "$cli_zeit" ] && verhaeltnis cli/cp "$cli_zeit" "$ZEIT" 1.5)"

if [ -x "$htmlbench" ]; then
  "$htmlbench" --benchmark_filter='BM_KonvertiereHtmlDatei/Bytes:1048576/' \
    --benchmark_format=csv 2>/dev/null >"$arbeit/bench.csv"
  echo
  echo "   Im Speicher (Google Benchmark, KonvertiereHtmlDatei auf SpeicherDateisystem, 1 MiB je Datei):"
  awk -F, 'NR > 1 && $1 ~ /Bytes/ {
      gsub(/"/, "", $1); art = ($1 ~ /Windows:1/) ? "Links werden umgeschrieben" : "schon umgewandelt"
      printf "   %-28s %8.0f MB/s (Ziel >= 500)\n", art, $6 / 1e6 }' "$arbeit/bench.csv"
else
  echo "   Im Speicher: $htmlbench fehlt, übersprungen"
fi

# --- 3. Speicher ------------------------------------------------------------
if [ "$speicher" -eq 1 ] && [ "$hat_cli" -eq 1 ]; then
  echo
  echo "3. Speicher"
  kopf
  # Eine Seite mit gewöhnlichen Tags, wiederholt bis 2 GiB.
  einzel=$arbeit/seite
  $erzeuge --seed "$seed" --eintraege 1 --tiefe 0 --html-anteil 1 --html-mb 1 "$einzel" >/dev/null
  seite=$(find "$einzel" -type f | head -1)
  gross=$arbeit/gross
  mkdir -p "$gross"
  groesse=$(stat -c %s "$seite")
  n=$(((2 * 1024 * 1024 * 1024 + groesse - 1) / groesse))
  for ((i = 0; i < n; i++)); do cat "$seite"; done >"$gross/Grosse Seite.HTM"
  gross_mb=$(awk -v b="$(stat -c %s "$gross/Grosse Seite.HTM")" 'BEGIN { printf "%.0f", b / 1e6 }')
  runden_alt=$runden; runden=1
  laeufe "2 GiB" "$gross" harte_kopie "${cli_befehl[@]}" @ZIEL
  zeile "cli, 1 Datei 2 GiB" "$ZEIT" 1 "$gross_mb" "$RSS_MAX" \
    "$(awk -v r="$RSS_MAX" 'BEGIN { printf "RSS %.1f MiB (Ziel < 20)", r / 1024 }')"
  rm -rf "$gross" "$einzel"

  million=$arbeit/million
  meldung "erzeuge $million"
  $erzeuge --seed "$seed" --eintraege 1000000 --ohne-html "$million" >/dev/null
  laeufe "1.000.000" "$million" harte_kopie "${cli_befehl[@]}" @ZIEL
  zeile "cli, 1.000.000 Einträge" "$ZEIT" 1000000 0 "$RSS_MAX" \
    "$(awk -v r="$RSS_MAX" 'BEGIN { printf "RSS %.1f MiB (Ziel < 20)", r / 1024 }')"
  # Das Journal nennt seinen Baum: umgewandelt wird eine Kopie an festem Ort,
  # und jede Rücknahme nimmt ihren Lauf auf genau dieser Kopie zurück.
  umkehr=$arbeit/million-undo
  rm -rf "$umkehr" "$arbeit/million.jsonl"
  cp -al "$million" "$umkehr"
  if miss "$cli" -q --journal "$arbeit/million.jsonl" "$umkehr"; then
    ueber_undo() { # Name CLI ARGUMENTE...
      local name=$1
      shift
      miss "$@" && zeile "$name" "$DAUER" 1000000 0 "$RSS" \
        "$(awk -v r="$RSS" 'BEGIN { printf "RSS %.1f MiB (Ziel < 50)", r / 1024 }')"
    }
    ueber_undo "cli --undo -n, 1.000.000" "$cli" --undo "$arbeit/million.jsonl" -n
    if [ -n "$alt" ]; then
      ueber_undo "alt --undo -n, 1.000.000" "$alt" --undo "$arbeit/million.jsonl" -n
    fi
    ueber_undo "cli --undo, 1.000.000" "$cli" --undo "$arbeit/million.jsonl"
  fi
  rm -rf "$million" "$umkehr" "$arbeit/million.jsonl"

  # 20.000 Ebenen, eine Seite alle 100; mit 1 MiB Stack. Ein so tiefer Pfad
  # lässt sich nicht mit cp -al kopieren: der Baum wird je Lauf neu erzeugt.
  # Wo die Grenze offener Dateien darunter liegt, hält der Lauf dort sauber an
  # und nennt es als Problem (Status 3).
  tief=$arbeit/tief
  meldung "erzeuge $tief"
  tief_zeiten=()
  tief_rss=0
  for ((r = 1; r <= runden; r++)); do
    rm -rf "$tief"
    python3 - "$tief" 20000 <<'PY'
import os, sys
ziel, ebenen = sys.argv[1], int(sys.argv[2])
os.mkdir(ziel)
fd = os.open(ziel, os.O_RDONLY | os.O_DIRECTORY)
for i in range(ebenen):
    if i % 100 == 0:
        with open(os.open("Seite.HTM", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd), "w") as f:
            f.write('<A HREF="D/Bild.GIF">')
    os.mkdir("D", dir_fd=fd)
    neu = os.open("D", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
    os.close(fd)
    fd = neu
os.close(fd)
PY
    miss bash -c 'ulimit -s 1024 && exec "$@"' - "${cli_befehl[@]}" "$tief" || true
    tief_zeiten+=("$DAUER")
    [ "$RSS" -gt "$tief_rss" ] && tief_rss=$RSS
  done
  rm -rf "$tief"
  zeile "cli, 20.000 Ebenen" "$(printf '%s\n' "${tief_zeiten[@]}" | median)" 20200 0 "$tief_rss" \
    "$(awk -v r="$tief_rss" 'BEGIN { printf "RSS %.1f MiB (Ziel < 20), ulimit -s 1024", r / 1024 }')"
  runden=$runden_alt
elif [ "$speicher" -eq 1 ]; then
  echo "3. Speicher: linkfeger-cli fehlt, übersprungen"
fi
