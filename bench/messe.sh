#!/usr/bin/env bash
# Misst linkfeger-cli nebeneinander gegen detox, das Bodenprogramm, cp und
# ältere Stände: baut ein Release in ein eigenes Bauverzeichnis, erzeugt die
# Bäume mit tests/support/baum.py und misst alle Werkzeuge eines Abschnitts
# abwechselnd (in jeder Runde jedes einmal, jedes auf einer frischen Kopie aus
# harten Links, cp -al), so dass eine Last, die kommt und geht, alle gleich
# trifft. Ausgegeben werden Wanduhr (Median, dahinter die Spanne der Runden),
# Rechenzeit im Programm und im Kern, Einträge/s, MB/s, der größte
# Speicherbedarf (RSS) und die Verhältnisse mit den Zielen daneben, als
# Markdown-Tabellen, die sich so in die README übernehmen lassen; am Ende eine
# Tabelle der Ziele, neu neben alt.
#
#   1. 100.000 Einträge ohne HTML: linkfeger-cli, das Bodenprogramm, detox
#   2. der HTML-Baum (500 MB): cp -r, die Vorgabe (jeder Verweis, so viele
#      Seitenarbeiter wie Kerne), -j 1 und die Vorgabe auf 2 Kernen
#      (taskset), jeder ältere Stand mit seiner Vorgabe und, wo er -j kennt,
#      mit -j 1
#   3. die dichte Seite auf einem Faden: Google Benchmark (16 MiB im
#      Speicher) und ein echter Lauf auf einer großen Seite
#   4. mit --speicher: RSS auf einer Seite von 2 GiB und auf 1.000.000
#      Einträgen, mit -j 1 und mit der Vorgabe; --undo; 20.000 Ebenen
#
# Aufruf: bench/messe.sh [Optionen]
#   --bau DIR         Bauverzeichnis (build/messung im Quellbaum)
#   --arbeit DIR      Verzeichnis für die Bäume (neu unter /var/tmp); es sollte
#                     auf der Platte liegen, die gemessen werden soll
#   --eintraege N     Einträge des Baums ohne HTML (100000)
#   --html-mb M       Größe der HTML-Seiten des HTML-Baums in MB (500)
#   --seite-mb M      Größe der einen Seite des echten Laufs in MB (300)
#   --runden R        Runden je Abschnitt; ausgegeben wird der Median (3)
#   --seed S          Startwert der Bäume (1)
#   --kerne LISTE     die Kerne für die Messung auf wenigen Kernen, wie
#                     taskset -c sie nimmt (0,1); leer: nicht messen
#   --speicher        zusätzlich die langen Speicherproben: eine HTML-Datei
#                     von 2 GiB und ein Baum von 1.000.000 Einträgen, auf dem
#                     auch --undo -n und --undo gemessen werden
#   --alt [NAME=]CLI  ein älteres linkfeger-cli, in jedem Abschnitt daneben
#                     gemessen (auch mehrmals: jedes ist eine Spalte); NAME
#                     steht in den Tabellen (sonst alt1, alt2, ...)
#   --alt-bench [NAME=]PROG
#                     das linkfeger-bench-html eines älteren Stands, neben dem
#                     Benchmark gemessen (auch mehrmals; NAME wie bei --alt)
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
seite_mb=300
runden=3
seed=1
kerne=0,1
speicher=0
alt_angaben=()
alt_bench_angaben=()
behalten=0
while [ $# -gt 0 ]; do
  case $1 in
    --bau) bau=$2; shift 2 ;;
    --arbeit) arbeit=$2; shift 2 ;;
    --eintraege) eintraege=$2; shift 2 ;;
    --html-mb) html_mb=$2; shift 2 ;;
    --seite-mb) seite_mb=$2; shift 2 ;;
    --runden) runden=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --kerne) kerne=$2; shift 2 ;;
    --speicher) speicher=1; shift ;;
    --alt) alt_angaben+=("$2"); shift 2 ;;
    --alt-bench) alt_bench_angaben+=("$2"); shift 2 ;;
    --behalten) behalten=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/{/^set/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    *) echo "messe.sh: unbekannte Option: $1" >&2; exit 2 ;;
  esac
done

meldung() { echo "messe.sh: $*" >&2; }

# Zerlegt "[NAME=]PFAD" in ANGABE_NAME und ANGABE_PFAD (absolut); ohne NAME
# gilt der Vorschlag.
zerlege_angabe() { # ANGABE VORSCHLAG
  local angabe=$1
  ANGABE_NAME=$2
  if [[ $angabe == *=* && ${angabe%%=*} != */* ]]; then
    ANGABE_NAME=${angabe%%=*}
    angabe=${angabe#*=}
  fi
  ANGABE_PFAD=$(realpath -e "$angabe" 2>/dev/null) || ANGABE_PFAD=
}

# Die gemessenen Stände: 0 ist der eigene, dann jedes --alt.
stand_name=()
stand_cli=()
for angabe in "${alt_angaben[@]}"; do
  zerlege_angabe "$angabe" "alt$((${#stand_name[@]} + 1))"
  if [ -z "$ANGABE_PFAD" ] || [ ! -x "$ANGABE_PFAD" ]; then
    meldung "--alt $angabe: kein ausführbares Programm, übersprungen"
    continue
  fi
  stand_name+=("$ANGABE_NAME")
  stand_cli+=("$ANGABE_PFAD")
done
bench_name=()
bench_prog=()
for angabe in "${alt_bench_angaben[@]}"; do
  zerlege_angabe "$angabe" "alt$((${#bench_name[@]} + 1))"
  if [ -z "$ANGABE_PFAD" ] || [ ! -x "$ANGABE_PFAD" ]; then
    meldung "--alt-bench $angabe: kein ausführbares Programm, übersprungen"
    continue
  fi
  bench_name+=("$ANGABE_NAME")
  bench_prog+=("$ANGABE_PFAD")
done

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

hat_cli=1
[ -x "$cli" ] || { hat_cli=0; meldung "linkfeger-cli fehlt ($cli): alle Messungen des neuen Stands übersprungen"; }
stand=$(git -C "$wurzel" rev-parse --short HEAD 2>/dev/null) || stand=
if [ -n "$stand" ] && [ -n "$(git -C "$wurzel" status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  stand="$stand mit Änderungen"
fi
stand_name=(neu "${stand_name[@]}")
stand_cli=("$cli" "${stand_cli[@]}")

# Was ein Stand kann, aus seiner Hilfe: -j, und ob seine Vorgabe jeden
# Verweis anpasst (wer --nur-tag-links kennt) oder nur die Tag-Links.
stand_jobs=()
stand_verweise=()
for i in "${!stand_cli[@]}"; do
  hilfe=$("${stand_cli[$i]}" --help 2>&1 || true)
  if grep -q -- '--jobs' <<<"$hilfe"; then stand_jobs[i]=1; else stand_jobs[i]=0; fi
  if grep -q -- '--nur-tag-links' <<<"$hilfe"; then
    stand_verweise[i]="jeder Verweis"
  else
    stand_verweise[i]="nur Tag-Links"
  fi
done
# Ohne Fortschrittszeile.
stand_befehl() { # INDEX: setzt BEFEHL
  BEFEHL=("${stand_cli[$1]}" -q)
}
ist_cli() { # PROGRAMM: ob es eines der gemessenen linkfeger-cli ist
  local c
  for c in "${stand_cli[@]}"; do [ "$1" = "$c" ] && return 0; done
  return 1
}
# Der eigene Stand wird gemessen, wenn er gebaut ist, die älteren immer.
gemessene_staende() {
  local i
  for i in "${!stand_cli[@]}"; do
    [ "$i" -eq 0 ] && [ "$hat_cli" -eq 0 ] && continue
    echo "$i"
  done
}

# Installiert wird nichts: was fehlt, wird genannt und übersprungen.
if ! command -v detox >/dev/null; then
  meldung "detox fehlt (Paket detox, etwa: apt-get install detox): der Vergleich mit detox wird übersprungen"
fi
if [ ! -x /usr/bin/time ]; then
  meldung "/usr/bin/time fehlt (Paket time): ohne RSS und Rechenzeit gemessen"
fi
kerne_zahl=0
if [ -n "$kerne" ]; then
  if ! command -v taskset >/dev/null; then
    meldung "taskset fehlt (Paket util-linux): die Messung auf den Kernen $kerne wird übersprungen"
    kerne=
  elif ! kerne_zahl=$(taskset -c "$kerne" nproc 2>/dev/null); then
    meldung "taskset -c $kerne geht auf dieser Maschine nicht: die Messung auf wenigen Kernen wird übersprungen"
    kerne=
  fi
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
# miss BEFEHL...: setzt STATUS, DAUER (Sekunden, Wanduhr), RSS (KiB, 0 ohne
# time), NUTZER und SYSTEM (Sekunden Rechenzeit im Programm und im Kern, leer
# ohne time). Ein Status außer 0 gilt als Fehlschlag; bei linkfeger-cli auch 3
# nicht (fertig, aber Probleme geblieben, etwa zwei Namen, die gleich
# bereinigt werden).
miss() {
  local t0 t1 status=0 erlaubt= a
  for a in "$@"; do ist_cli "$a" && erlaubt=3; done
  t0=$EPOCHREALTIME
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -v -o "$arbeit/time.txt" "$@" >"$arbeit/ausgabe.txt" 2>&1 </dev/null || status=$?
  else
    "$@" >"$arbeit/ausgabe.txt" 2>&1 </dev/null || status=$?
  fi
  t1=$EPOCHREALTIME
  STATUS=$status
  if [ "$status" -ne 0 ] && [ "$status" != "$erlaubt" ]; then
    meldung "fehlgeschlagen (Status $status): $*"
    tail -5 "$arbeit/ausgabe.txt" >&2
    return 1
  fi
  DAUER=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
  RSS=0
  NUTZER=
  SYSTEM=
  if [ -x /usr/bin/time ]; then
    RSS=$(awk -F': ' '/Maximum resident/ { print $2 }' "$arbeit/time.txt")
    NUTZER=$(awk -F': ' '/User time/ { print $2 }' "$arbeit/time.txt")
    SYSTEM=$(awk -F': ' '/System time/ { print $2 }' "$arbeit/time.txt")
  fi
  return 0
}

median() { sort -g | awk '{ w[NR] = $1 } END { if (NR) print w[int((NR + 1) / 2)] }'; }

# Zahlen, wie die README sie schreibt: Komma vor den Nachkommastellen, Punkt
# zwischen Tausendern.
AWK_DE='function de(x, n,   s, vz, p, ganz, rest) {
  s = sprintf("%." n "f", x); vz = ""
  if (substr(s, 1, 1) == "-") { vz = "-"; s = substr(s, 2) }
  p = index(s, ".")
  if (p) { ganz = substr(s, 1, p - 1); rest = "," substr(s, p + 1) } else { ganz = s; rest = "" }
  while (length(ganz) > 3) {
    rest = "." substr(ganz, length(ganz) - 2) rest; ganz = substr(ganz, 1, length(ganz) - 3)
  }
  return vz ganz rest
}'
de() { # ZAHL NACHKOMMASTELLEN
  awk -v x="$1" -v n="$2" "$AWK_DE"' BEGIN { print de(x, n) }'
}

# Misst mehrere Befehle abwechselnd: in jeder Runde jeden einmal, jeden auf
# einer frischen Kopie aus harten Links, so dass eine Last, die kommt und
# geht, alle gleich trifft. Setzt je NAME: ZEIT_VON (Median), RUNDEN_VON (die
# Zeiten der Runden), NUTZER_VON, SYSTEM_VON (Mediane) und RSS_VON (größter).
# abwechselnd QUELLE NAME:FELD[:neu]... (FELD: Name eines Felds mit dem
# Befehl, das Ziel darin als @ZIEL; mit :neu gibt es das Ziel noch nicht, wie
# für cp -r QUELLE @ZIEL)
declare -A ZEIT_VON=() RUNDEN_VON=() NUTZER_VON=() SYSTEM_VON=() RSS_VON=()
abwechselnd() {
  local quelle=$1; shift
  local ziel=$arbeit/lauf r spec name rest feldname art a
  local -A zeiten=() nutzer=() system=() rss=()
  for ((r = 1; r <= runden; r++)); do
    for spec in "$@"; do
      name=${spec%%:*}
      rest=${spec#*:}
      feldname=${rest%%:*}
      art=
      [ "$rest" != "$feldname" ] && art=${rest#*:}
      local -n feld=$feldname
      local befehl=()
      for a in "${feld[@]}"; do befehl+=("${a//@ZIEL/$ziel}"); done
      unset -n feld
      rm -rf "$ziel"
      [ "$art" = neu ] || cp -al "$quelle" "$ziel"
      sync
      miss "${befehl[@]}" || return 1
      zeiten[$name]+="$DAUER "
      nutzer[$name]+="$NUTZER "
      system[$name]+="$SYSTEM "
      [ "$RSS" -gt "${rss[$name]:-0}" ] && rss[$name]=$RSS
      rm -rf "$ziel"
      sync
    done
  done
  for spec in "$@"; do
    name=${spec%%:*}
    ZEIT_VON[$name]=$(printf '%s\n' ${zeiten[$name]} | median)
    RUNDEN_VON[$name]=${zeiten[$name]% }
    NUTZER_VON[$name]=$(printf '%s\n' ${nutzer[$name]} | median)
    SYSTEM_VON[$name]=$(printf '%s\n' ${system[$name]} | median)
    RSS_VON[$name]=${rss[$name]:-0}
    meldung "$name: ${zeiten[$name]}s"
  done
}

# Ein Feld befehl_SCHLÜSSEL mit dem Befehl, für abwechselnd.
lege_befehl_an() { # SCHLÜSSEL BEFEHL...
  local schluessel=$1; shift
  declare -ga "befehl_$schluessel=()"
  local -n feld=befehl_$schluessel
  feld=("$@")
}

# --- Ausgabe ----------------------------------------------------------------
# Die Verhältnisse mit ihrem Ziel: "0,59 (Ziel ≤ 0,9)", verfehlt dahinter;
# kurz (für die Tabelle der Ziele, die das Ziel in der Zeile nennt):
# "0,59" oder "1,22, verfehlt".
verhaeltnis() { # ZEIT BEZUGSZEIT [ZIEL [le|ge [kurz]]]
  awk -v a="$1" -v b="$2" -v z="${3:-}" -v v="${4:-le}" -v kurz="${5:-}" "$AWK_DE"' BEGIN {
    if (b <= 0) { print "-"; exit }
    q = a / b; s = de(q, 2)
    if (z != "") {
      verfehlt = (v == "le" && q > z + 0) || (v == "ge" && q < z + 0)
      zs = z; gsub(/\./, ",", zs)
      if (kurz != "") { if (verfehlt) s = s ", verfehlt" }
      else s = s " (Ziel " (v == "le" ? "≤ " : "≥ ") zs (verfehlt ? ", verfehlt" : "") ")"
    }
    print s }'
}
# Wanduhr als "Median (kürzeste–längste)" aus der Liste der Runden.
zeitzelle() { # SCHLÜSSEL
  printf '%s\n' ${RUNDEN_VON[$1]} | sort -g | awk -v m="${ZEIT_VON[$1]}" "$AWK_DE"' {
      w[NR] = $1 }
    END { s = de(m, 2); if (NR > 1) s = s " (" de(w[1], 2) "–" de(w[NR], 2) ")"; print s }'
}
rechenzelle() { # SEKUNDEN
  if [ -n "$1" ]; then de "$1" 2; else echo -; fi
}
rsszelle() { # KiB
  if [ "${1:-0}" -gt 0 ]; then de "$(awk -v k="$1" 'BEGIN { print k / 1024 }')" 1; else echo -; fi
}
tabellenkopf() { # MENGE (Einträge/s | MB/s) LETZTE-SPALTE
  echo "| Werkzeug | Wanduhr [s] | Nutzer [s] | System [s] | $1 | RSS [MiB] | $2 |"
  echo "|---|---|---|---|---|---|---|"
}
# Eine Zeile einer Tabelle aus den Messungen von abwechselnd.
tabellenzeile() { # WERKZEUG SCHLÜSSEL MENGE(Einträge oder MB) LETZTE-SPALTE
  local rate
  rate=$(awk -v t="${ZEIT_VON[$2]}" -v n="$3" "$AWK_DE"' BEGIN {
    print (t > 0 && n > 0) ? de(n / t, 0) : "-" }')
  echo "| $1 | $(zeitzelle "$2") | $(rechenzelle "${NUTZER_VON[$2]}") |" \
    "$(rechenzelle "${SYSTEM_VON[$2]}") | $rate | $(rsszelle "${RSS_VON[$2]}") | $4 |"
}

# Die Tabelle der Ziele am Ende: ZIELE[ZEILE|STAND] ist eine Zelle.
declare -A ZIELE=()
ziel_zeilen=()
merke_ziel() { # ZEILE STAND WERT
  local z
  for z in "${ziel_zeilen[@]}"; do [ "$z" = "$1" ] && break; done
  [ "${z:-}" = "$1" ] || ziel_zeilen+=("$1")
  ZIELE["$1|$2"]=$3
}

last() { cut -d' ' -f1-3 /proc/loadavg; }
zwischenzeit() { meldung "nach $SECONDS s: $*"; }
lastzeile() { echo; echo "Last (1, 5, 15 min): $(last)"; }

maschine() {
  local modell fs
  modell=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
  fs=$(df --output=fstype "$arbeit" | tail -1)
  echo "Maschine: $(nproc) Kerne, ${modell:-unbekannte CPU}, $(free -g | awk '/^Mem:/ { print $2 }') GiB RAM," \
    "Dateisystem $fs ($(df --output=source "$arbeit" | tail -1)), Linux $(uname -r)"
}

echo
maschine
aufruf="bench/messe.sh --eintraege $eintraege --html-mb $html_mb --seite-mb $seite_mb --runden $runden --seed $seed"
[ "$kerne" = 0,1 ] || aufruf+=" --kerne '$kerne'"
[ "$speicher" -eq 1 ] && aufruf+=" --speicher"
for i in "${!stand_cli[@]}"; do
  [ "$i" -eq 0 ] || aufruf+=" --alt ${stand_name[$i]}=${stand_cli[$i]}"
done
for i in "${!bench_prog[@]}"; do aufruf+=" --alt-bench ${bench_name[$i]}=${bench_prog[$i]}"; done
echo "Aufruf: $aufruf"
echo "Gemessen am $(date -u '+%d.%m.%Y %H:%M') UTC; Last zu Beginn (1, 5, 15 min): $(last)"
for i in "${!stand_cli[@]}"; do
  if [ "$i" -eq 0 ]; then
    echo "- neu: ${stand:-dieser Quellbaum}, $cli"
  else
    echo "- ${stand_name[$i]}: ${stand_cli[$i]}"
  fi
  echo "  Vorgabe: ${stand_verweise[$i]}, $([ "${stand_jobs[$i]}" -eq 1 ] &&
    echo "so viele Seitenarbeiter wie Kerne (-j)" || echo "ein Faden (kennt -j nicht)")"
done
echo "Jede Tabelle: Median aus $runden Runden, in jeder alle Werkzeuge nacheinander, jedes auf einer" \
  "frischen Kopie (cp -al); in Klammern die kürzeste und die längste Runde."

# abschnitt TITEL BAUM (html|-) ERZEUGER-OPTIONEN...: erzeugt den Baum und
# gibt den Kopf des Abschnitts aus. Mit "html" setzt es HTML_MB, die MB der
# HTML-Seiten des Baums.
abschnitt() {
  local titel=$1 ziel=$2 mit_html=$3; shift 3
  zwischenzeit "$titel"
  meldung "erzeuge $ziel"
  $erzeuge --seed "$seed" "$@" "$ziel" >"$arbeit/erzeugt.txt"
  HTML_MB=0
  if [ "$mit_html" = html ]; then
    HTML_MB=$(find "$ziel" -type f \( -iname '*.htm' -o -iname '*.html' \) -printf '%s\n' |
      awk '{ s += $1 } END { printf "%.1f", s / 1e6 }')
  fi
  echo
  echo "### $titel"
  echo
  echo "$(cat "$arbeit/erzeugt.txt"); Last (1, 5, 15 min): $(last)"
  echo
}

# Eine Seite aus einem Stück: die Seite von baum.py (gewöhnliche Tags, ein
# Link-Tag etwa alle 450 Byte), wiederholt bis BYTES, unter NAME (ohne NAME
# unter ihrem eigenen, so dass ihre Links, die auf sie selbst zeigen, wie
# unter Windows zu ihr führen; unter einem anderen führt jeder ins Leere).
# Setzt SEITE_MB.
erzeuge_grosse_seite() { # VERZEICHNIS BYTES [NAME]
  local verzeichnis=$1 bytes=$2 name=${3:-} einzel=$arbeit/einzelseite seite groesse n i
  rm -rf "$einzel"
  $erzeuge --seed "$seed" --eintraege 1 --tiefe 0 --html-anteil 1 --html-mb 1 "$einzel" >/dev/null
  seite=$(find "$einzel" -type f | head -1)
  [ -n "$name" ] || name=$(basename "$seite")
  groesse=$(stat -c %s "$seite")
  n=$(((bytes + groesse - 1) / groesse))
  mkdir -p "$verzeichnis"
  for ((i = 0; i < n; i++)); do cat "$seite"; done >"$verzeichnis/$name"
  rm -rf "$einzel"
  SEITE_MB=$(awk -v b="$(stat -c %s "$verzeichnis/$name")" 'BEGIN { printf "%.0f", b / 1e6 }')
}

# --- 1. Namen ---------------------------------------------------------------
baum=$arbeit/ohne-html
abschnitt "1. $(de "$eintraege" 0) Einträge ohne HTML" "$baum" - --eintraege "$eintraege" --ohne-html
# Der Boden mit den Umbenennungen, die der Lauf macht; der alte mit zweien je
# Eintrag; der mit einer je Eintrag, wie detox. Die Sequenz "lower" von detox
# macht mit den Buchstaben eines Namens, was Linkfeger macht, und nimmt jedes
# Byte; die Vorgabe bricht am ersten Namen ab, der kein UTF-8 ist.
werkzeuge=()
for i in $(gemessene_staende); do
  stand_befehl "$i"
  lege_befehl_an "n$i" "${BEFEHL[@]}" @ZIEL
  werkzeuge+=("n$i:befehl_n$i")
done
# Der Baum hat leere .css- und .js-Dateien, die die Vorgabe liest; mit
# --nur-tag-links bleiben sie liegen, und es bleibt die Arbeit an den Namen.
nur_tag_links=0
if [ "$hat_cli" -eq 1 ] && [ "${stand_verweise[0]}" = "jeder Verweis" ]; then
  nur_tag_links=1
  stand_befehl 0
  lege_befehl_an n0_tag "${BEFEHL[@]}" --nur-tag-links @ZIEL
  werkzeuge+=("n0_tag:befehl_n0_tag")
fi
if [ -x "$boden" ]; then
  lege_befehl_an boden "$boden" @ZIEL
  lege_befehl_an boden_zweimal "$boden" --weg zweimal @ZIEL
  lege_befehl_an boden_einmal "$boden" --weg einmal @ZIEL
  werkzeuge+=(boden:befehl_boden boden_zweimal:befehl_boden_zweimal boden_einmal:befehl_boden_einmal)
fi
if command -v detox >/dev/null; then
  lege_befehl_an detox detox -r -s lower @ZIEL
  werkzeuge+=(detox:befehl_detox)
fi
tabellenkopf Einträge/s "Verhältnis (Ziel)"
if [ "${#werkzeuge[@]}" -gt 0 ] && abwechselnd "$baum" "${werkzeuge[@]}"; then
  for i in $(gemessene_staende); do
    text=-
    if [ -n "${ZEIT_VON[detox]:-}" ]; then
      text="÷ detox $(verhaeltnis "${ZEIT_VON[n$i]}" "${ZEIT_VON[detox]}" 0.9)"
      merke_ziel "$(de "$eintraege" 0) Namen, ÷ \`detox -r -s lower\` (Ziel ≤ 0,9)" "$i" \
        "$(verhaeltnis "${ZEIT_VON[n$i]}" "${ZEIT_VON[detox]}" 0.9 le kurz)"
    fi
    tabellenzeile "linkfeger-cli ${stand_name[$i]}" "n$i" "$eintraege" "$text"
    if [ "$i" -eq 0 ] && [ "$nur_tag_links" -eq 1 ]; then
      text=-
      [ -n "${ZEIT_VON[detox]:-}" ] &&
        text="÷ detox $(verhaeltnis "${ZEIT_VON[n0_tag]}" "${ZEIT_VON[detox]}" 0.9)"
      tabellenzeile "linkfeger-cli neu, \`--nur-tag-links\` (lässt .css und .js liegen)" n0_tag \
        "$eintraege" "$text"
    fi
  done
  if [ -n "${ZEIT_VON[boden]:-}" ] && [ -n "${ZEIT_VON[n0]:-}" ]; then
    tabellenzeile "Boden (\`linkfeger-boden\`)" boden "$eintraege" \
      "neu ÷ Boden $(verhaeltnis "${ZEIT_VON[n0]}" "${ZEIT_VON[boden]}" 1.25)"
    tabellenzeile "Boden, 2 Umbenennungen" boden_zweimal "$eintraege" \
      "neu ÷ Boden $(verhaeltnis "${ZEIT_VON[n0]}" "${ZEIT_VON[boden_zweimal]}")"
    tabellenzeile "Boden, 1 Umbenennung" boden_einmal "$eintraege" \
      "neu ÷ Boden $(verhaeltnis "${ZEIT_VON[n0]}" "${ZEIT_VON[boden_einmal]}" 1.1)"
  fi
  [ -n "${ZEIT_VON[detox]:-}" ] && tabellenzeile "\`detox -r -s lower\`" detox "$eintraege" ""
fi
[ -x "$boden" ] || echo "Boden: $boden fehlt, übersprungen"
command -v detox >/dev/null || echo "detox: nicht installiert (Paket detox), übersprungen"
rm -rf "$baum"

# --- 2. HTML-Baum -----------------------------------------------------------
html=$arbeit/html
html_eintraege=$(awk -v m="$html_mb" 'BEGIN { n = int(m * 40); print (n < 100 ? 100 : n) }')
abschnitt "2. HTML-Baum (MB/s über die HTML-Seiten)" "$html" html \
  --eintraege "$html_eintraege" --html-anteil 0.5 --html-mb "$html_mb"
html_mbytes=$HTML_MB
html_titel="$(de "$html_mbytes" 0) MB HTML"
lege_befehl_an cp cp -r "$html" @ZIEL
werkzeuge=(cp:befehl_cp:neu)
for i in $(gemessene_staende); do
  stand_befehl "$i"
  lege_befehl_an "h$i" "${BEFEHL[@]}" @ZIEL
  werkzeuge+=("h$i:befehl_h$i")
  if [ "${stand_jobs[$i]}" -eq 1 ]; then
    lege_befehl_an "h${i}_j1" "${BEFEHL[@]}" -j 1 @ZIEL
    werkzeuge+=("h${i}_j1:befehl_h${i}_j1")
    if [ -n "$kerne" ]; then
      lege_befehl_an "h${i}_k" taskset -c "$kerne" "${BEFEHL[@]}" @ZIEL
      werkzeuge+=("h${i}_k:befehl_h${i}_k")
    fi
  fi
done
tabellenkopf MB/s "÷ \`cp -r\` (Ziel)"
if abwechselnd "$html" "${werkzeuge[@]}"; then
  tabellenzeile "\`cp -r\`" cp "$html_mbytes" ""
  for i in $(gemessene_staende); do
    n=${stand_name[$i]}
    if [ "${stand_jobs[$i]}" -eq 1 ]; then
      tabellenzeile "linkfeger-cli $n, Vorgabe (${stand_verweise[$i]}, $(nproc) Seitenarbeiter)" "h$i" \
        "$html_mbytes" "$(verhaeltnis "${ZEIT_VON[h$i]}" "${ZEIT_VON[cp]}" 1.0)"
      merke_ziel "$html_titel, Vorgabe ($(nproc) Kerne), ÷ \`cp -r\` (Ziel ≤ 1,0)" "$i" \
        "$(verhaeltnis "${ZEIT_VON[h$i]}" "${ZEIT_VON[cp]}" 1.0 le kurz)"
      tabellenzeile "linkfeger-cli $n, \`-j 1\`" "h${i}_j1" "$html_mbytes" \
        "$(verhaeltnis "${ZEIT_VON[h${i}_j1]}" "${ZEIT_VON[cp]}" 2.0)"
      merke_ziel "dieselben, \`-j 1\`, ÷ \`cp -r\` (Ziel ≤ 2,0)" "$i" \
        "$(verhaeltnis "${ZEIT_VON[h${i}_j1]}" "${ZEIT_VON[cp]}" 2.0 le kurz)"
      if [ -n "$kerne" ]; then
        q=$(verhaeltnis "${ZEIT_VON[h${i}_k]}" "${ZEIT_VON[cp]}")
        tabellenzeile "linkfeger-cli $n, Vorgabe auf $kerne_zahl Kernen (\`taskset -c $kerne\`)" \
          "h${i}_k" "$html_mbytes" "$q"
        merke_ziel "dieselben, Vorgabe auf $kerne_zahl Kernen, ÷ \`cp -r\`" "$i" "$q"
      fi
    else
      # Ein Stand ohne -j läuft auf einem Faden: seine Vorgabe ist zugleich
      # sein -j 1, und auf wenigen Kernen liefe er ebenso.
      q=$(verhaeltnis "${ZEIT_VON[h$i]}" "${ZEIT_VON[cp]}")
      tabellenzeile "linkfeger-cli $n, Vorgabe (${stand_verweise[$i]}, ein Faden)" "h$i" \
        "$html_mbytes" "$q"
      merke_ziel "$html_titel, Vorgabe ($(nproc) Kerne), ÷ \`cp -r\` (Ziel ≤ 1,0)" "$i" \
        "$q (${stand_verweise[$i]}, ein Faden)"
      merke_ziel "dieselben, \`-j 1\`, ÷ \`cp -r\` (Ziel ≤ 2,0)" "$i" "$q (ohne \`-j\`: ein Faden)"
    fi
  done
fi
rm -rf "$html"

# --- 3. Die dichte Seite auf einem Faden -------------------------------------
zwischenzeit "3. Die dichte Seite"
echo
echo "### 3. Die dichte Seite, jeder Verweis, ein Faden"
lastzeile
# Google Benchmark: KonvertiereHtmlDatei auf SpeicherDateisystem, eine Seite
# von 16 MiB, deren Links umgeschrieben werden. Ein älteres Programm ohne das
# Argument Alle kennt nur die Tag-Links (und hat seine eigene Seite).
# bench_miss PROG FILTER: setzt BENCH_MBS und BENCH_LINKS (leer, wenn nichts kam).
bench_miss() {
  "$1" --benchmark_filter="$2" --benchmark_format=csv 2>/dev/null >"$arbeit/bench.csv" || true
  read -r BENCH_MBS BENCH_LINKS < <(awk -F, '
    NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); spalte[$i] = i }; next }
    /^"?BM_/ { b = $(spalte["bytes_per_second"]); l = ("Links/Datei" in spalte) ? $(spalte["Links/Datei"]) : ""
      print b / 1e6, (l == "" ? "-" : l); exit }' "$arbeit/bench.csv") || true
}
benchs_name=()
benchs_prog=()
benchs_filter=()
benchs_art=()
grundfilter='^BM_KonvertiereHtmlDatei/Bytes:16777216/Windows:1'
if [ -x "$htmlbench" ]; then
  benchs_name+=("neu" "neu")
  benchs_prog+=("$htmlbench" "$htmlbench")
  benchs_filter+=("$grundfilter/Alle:1\$" "$grundfilter/Alle:0\$")
  benchs_art+=("jeder Verweis" "nur Tag-Links")
fi
for i in "${!bench_prog[@]}"; do
  if "${bench_prog[$i]}" --benchmark_list_tests 2>/dev/null | grep -q 'Alle:'; then
    benchs_name+=("${bench_name[$i]}" "${bench_name[$i]}")
    benchs_prog+=("${bench_prog[$i]}" "${bench_prog[$i]}")
    benchs_filter+=("$grundfilter/Alle:1\$" "$grundfilter/Alle:0\$")
    benchs_art+=("jeder Verweis" "nur Tag-Links")
  else
    benchs_name+=("${bench_name[$i]}")
    benchs_prog+=("${bench_prog[$i]}")
    benchs_filter+=("$grundfilter\$")
    benchs_art+=("nur Tag-Links, eigene Seite des Benchmarks")
  fi
done
echo
echo "Google Benchmark, \`KonvertiereHtmlDatei\` auf \`SpeicherDateisystem\`, eine Seite von 16 MiB," \
  "deren Links umgeschrieben werden; Median aus $runden Runden, abwechselnd:"
echo
echo "| Benchmark | Verweise | MB/s | Links je Seite | Ziel |"
echo "|---|---|---|---|---|"
if [ "${#benchs_prog[@]}" -eq 0 ]; then
  echo "| $htmlbench fehlt, übersprungen | | | | |"
else
  declare -A bench_werte=() bench_links=()
  for ((r = 1; r <= runden; r++)); do
    for k in "${!benchs_prog[@]}"; do
      bench_miss "${benchs_prog[$k]}" "${benchs_filter[$k]}"
      [ -n "${BENCH_MBS:-}" ] && bench_werte[$k]+="$BENCH_MBS "
      bench_links[$k]=${BENCH_LINKS:-}
    done
  done
  for k in "${!benchs_prog[@]}"; do
    if [ -z "${bench_werte[$k]:-}" ]; then
      echo "| ${benchs_name[$k]} | ${benchs_art[$k]} | keine Messung | | |"
      continue
    fi
    mbs=$(printf '%s\n' ${bench_werte[$k]} | median)
    meldung "Benchmark ${benchs_name[$k]} (${benchs_art[$k]}): ${bench_werte[$k]}MB/s"
    links=-
    [ -n "${bench_links[$k]}" ] && [ "${bench_links[$k]}" != - ] && links=$(de "${bench_links[$k]}" 0)
    ziel=
    if [ "${benchs_art[$k]}" = "jeder Verweis" ]; then
      ziel=$(awk -v m="$mbs" 'BEGIN { print (m >= 400) ? "≥ 400" : "≥ 400, verfehlt" }')
      for i in "${!stand_name[@]}"; do
        [ "${stand_name[$i]}" = "${benchs_name[$k]}" ] &&
          merke_ziel "dichte Seite, jeder Verweis, ein Faden, Benchmark [MB/s] (Ziel ≥ 400)" "$i" \
            "$(de "$mbs" 0)$(awk -v m="$mbs" 'BEGIN { if (m < 400) print ", verfehlt" }')"
      done
    fi
    if [ "${benchs_art[$k]}" != "jeder Verweis" ] && [ "${benchs_art[$k]}" != "nur Tag-Links" ]; then
      for i in "${!stand_name[@]}"; do
        [ "${stand_name[$i]}" = "${benchs_name[$k]}" ] &&
          merke_ziel "dichte Seite, jeder Verweis, ein Faden, Benchmark [MB/s] (Ziel ≥ 400)" "$i" \
            "$(de "$mbs" 0) (${benchs_art[$k]})"
      done
    fi
    echo "| ${benchs_name[$k]} | ${benchs_art[$k]} | $(de "$mbs" 0) | $links | $ziel |"
  done
fi

# Ein echter Lauf auf einer großen Seite, im Seitencache, auf einem Faden:
# einmal unter ihrem eigenen Namen (das Ziel), einmal unter einem fremden,
# so dass jeder ihrer Verweise ins Leere führt und die Zählung am Ende jeden
# meldet.
# echter_lauf SCHLÜSSEL NAME TITEL MIT_ZIEL
echter_lauf() {
  local schluessel=$1 name=$2 titel=$3 mit_ziel=$4 i mbs ziel werkzeuge=()
  seite=$arbeit/seite
  rm -rf "$seite"
  erzeuge_grosse_seite "$seite" $((seite_mb * 1000000)) "$name"
  for i in $(gemessene_staende); do
    stand_befehl "$i"
    if [ "${stand_jobs[$i]}" -eq 1 ]; then
      lege_befehl_an "$schluessel$i" "${BEFEHL[@]}" -j 1 @ZIEL
    else
      lege_befehl_an "$schluessel$i" "${BEFEHL[@]}" @ZIEL
    fi
    werkzeuge+=("$schluessel$i:befehl_$schluessel$i")
  done
  cat "$seite"/* >/dev/null
  echo
  echo "$titel"
  echo
  tabellenkopf MB/s "Ziel"
  if [ "${#werkzeuge[@]}" -gt 0 ] && abwechselnd "$seite" "${werkzeuge[@]}"; then
    for i in $(gemessene_staende); do
      mbs=$(awk -v t="${ZEIT_VON[$schluessel$i]}" -v m="$SEITE_MB" 'BEGIN { print m / t }')
      ziel=-
      if [ "$mit_ziel" = ja ] && [ "${stand_verweise[$i]}" = "jeder Verweis" ]; then
        ziel=$(awk -v m="$mbs" 'BEGIN { print (m >= 400) ? "≥ 400 MB/s" : "≥ 400 MB/s, verfehlt" }')
      fi
      tabellenzeile "linkfeger-cli ${stand_name[$i]} (${stand_verweise[$i]})" "$schluessel$i" "$SEITE_MB" "$ziel"
      if [ "$mit_ziel" = ja ]; then
        merke_ziel "dichte Seite, ein Faden, echter Lauf auf $SEITE_MB MB [MB/s] (Ziel ≥ 400)" "$i" \
          "$(de "$mbs" 0)$(if [ "${stand_verweise[$i]}" = "jeder Verweis" ]; then
            awk -v m="$mbs" 'BEGIN { if (m < 400) print ", verfehlt" }'
          else echo " (${stand_verweise[$i]})"; fi)"
      else
        merke_ziel "dieselbe unter fremdem Namen, jeder Verweis ins Leere [MB/s]" "$i" \
          "$(de "$mbs" 0)$([ "${stand_verweise[$i]}" = "jeder Verweis" ] || echo " (${stand_verweise[$i]})")"
      fi
    done
  fi
  rm -rf "$seite"
}
echter_lauf s "" "Ein echter Lauf auf einer Seite von $((seite_mb)) MB (die Seite von baum.py aneinandergereiht, ein \
Link-Tag etwa alle 450 Byte, unter ihrem eigenen Namen, so dass ihre Links wie unter Windows zu ihr führen, \
im Seitencache), mit \`-j 1\`, wo der Stand es kennt; die Zeit schließt Start, Zählung der Verweise ins Leere \
und Ende ein:" ja
echter_lauf l "Grosse Seite.HTM" "Dieselbe Seite unter einem fremden Namen (\`Grosse Seite.HTM\`): jeder ihrer \
Verweise führt ins Leere, und die Zählung am Ende meldet jeden:" nein

# --- 4. Speicher ------------------------------------------------------------
if [ "$speicher" -eq 1 ] && [ "$hat_cli" -eq 1 ]; then
  zwischenzeit "4. Speicher"
  echo
  echo "### 4. Speicher"
  lastzeile
  echo
  echo "Je ein Lauf; \`-j 1\` soll unter 20 MiB bleiben, die Vorgabe ($(nproc) Seitenarbeiter) unter 64 MiB."
  echo
  tabellenkopf "Einträge/s, MB/s" "Ziel"
  runden_alt=$runden
  runden=1
  stand_befehl 0
  neu_befehl=("${BEFEHL[@]}")
  # miss_speicher TITEL SCHLÜSSEL QUELLE MENGE ZEILE-DER-ZIELE: -j 1 und die
  # Vorgabe des neuen Stands abwechselnd.
  miss_speicher() {
    local titel=$1 schluessel=$2 quelle=$3 menge=$4 zeile=$5 text
    lege_befehl_an "${schluessel}_j1" "${neu_befehl[@]}" -j 1 @ZIEL
    lege_befehl_an "${schluessel}_vorgabe" "${neu_befehl[@]}" @ZIEL
    abwechselnd "$quelle" "${schluessel}_j1:befehl_${schluessel}_j1" \
      "${schluessel}_vorgabe:befehl_${schluessel}_vorgabe" || return 0
    text=$(awk -v r="${RSS_VON[${schluessel}_j1]}" 'BEGIN { print (r / 1024 < 20) ? "< 20 MiB" : "< 20 MiB, verfehlt" }')
    tabellenzeile "$titel, \`-j 1\`" "${schluessel}_j1" "$menge" "$text"
    merke_ziel "RSS [MiB], $zeile, \`-j 1\` (Ziel < 20)" 0 \
      "$(rsszelle "${RSS_VON[${schluessel}_j1]}")${text#< 20 MiB}"
    text=$(awk -v r="${RSS_VON[${schluessel}_vorgabe]}" 'BEGIN { print (r / 1024 < 64) ? "< 64 MiB" : "< 64 MiB, verfehlt" }')
    tabellenzeile "$titel, Vorgabe" "${schluessel}_vorgabe" "$menge" "$text"
    merke_ziel "RSS [MiB], $zeile, Vorgabe (Ziel < 64)" 0 \
      "$(rsszelle "${RSS_VON[${schluessel}_vorgabe]}")${text#< 64 MiB}"
  }

  gross=$arbeit/gross
  erzeuge_grosse_seite "$gross" $((2 * 1024 * 1024 * 1024)) "Grosse Seite.HTM"
  miss_speicher "1 Seite von 2 GiB" gross "$gross" "$SEITE_MB" "Seite von 2 GiB"
  rm -rf "$gross"

  million=$arbeit/million
  meldung "erzeuge $million"
  $erzeuge --seed "$seed" --eintraege 1000000 --ohne-html "$million" >/dev/null
  miss_speicher "1.000.000 Einträge" million "$million" 1000000 "1.000.000 Einträge"
  # Das Journal nennt seinen Baum: umgewandelt wird eine Kopie an festem Ort,
  # und jede Rücknahme nimmt ihren Lauf auf genau dieser Kopie zurück.
  umkehr=$arbeit/million-undo
  rm -rf "$umkehr" "$arbeit/million.jsonl"
  cp -al "$million" "$umkehr"
  einzelzeile() { # WERKZEUG MENGE ZIEL-MIB (nach miss)
    local ziel
    ziel=$(awk -v r="$RSS" -v z="$3" 'BEGIN { print (r / 1024 < z) ? "< " z " MiB" : "< " z " MiB, verfehlt" }')
    echo "| $1 | $(de "$DAUER" 2) | $(rechenzelle "$NUTZER") | $(rechenzelle "$SYSTEM") |" \
      "$(awk -v t="$DAUER" -v n="$2" "$AWK_DE"' BEGIN { print (t > 0 && n > 0) ? de(n / t, 0) : "-" }') |" \
      "$(rsszelle "$RSS") | $ziel |"
  }
  fehlzeile() { # WERKZEUG (nach miss)
    local wie="Status $STATUS"
    [ "$STATUS" -gt 128 ] && wie="Signal $((STATUS - 128))$([ "$STATUS" -eq 139 ] && echo ", SIGSEGV")"
    # Ein älterer Stand, der die Art eines Schritts nicht kennt, lehnt das
    # ganze Journal ab, ehe er etwas tut.
    [ "$STATUS" -eq 2 ] && [[ $1 == *--undo* ]] && wie="Status 2: liest dieses Journal nicht"
    echo "| $1 | fehlgeschlagen ($wie) | | | | | |"
  }
  if miss "$cli" -q --journal "$arbeit/million.jsonl" "$umkehr"; then
    ueber_undo() { # Name CLI ARGUMENTE...
      local name=$1
      shift
      if miss "$@"; then einzelzeile "$name" 1000000 50; else fehlzeile "$name"; fi
    }
    ueber_undo "neu \`--undo -n\`, 1.000.000" "$cli" --undo "$arbeit/million.jsonl" -n
    for i in "${!stand_cli[@]}"; do
      [ "$i" -eq 0 ] && continue
      ueber_undo "${stand_name[$i]} \`--undo -n\`, 1.000.000" "${stand_cli[$i]}" --undo "$arbeit/million.jsonl" -n
    done
    ueber_undo "neu \`--undo\`, 1.000.000" "$cli" --undo "$arbeit/million.jsonl"
  fi
  rm -rf "$million" "$umkehr" "$arbeit/million.jsonl"

  # 20.000 Ebenen, eine Seite alle 100; mit 1 MiB Stack. Ein so tiefer Pfad
  # lässt sich nicht mit cp -al kopieren: der Baum wird je Lauf neu erzeugt.
  # Wo die Grenze offener Dateien darunter liegt, hält der Lauf dort sauber an
  # und nennt es als Problem (Status 3).
  tief=$arbeit/tief
  meldung "erzeuge $tief"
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
  if miss bash -c 'ulimit -s 1024 && exec "$@"' - "${neu_befehl[@]}" "$tief"; then
    einzelzeile "20.000 Ebenen, \`ulimit -s 1024\`" 20200 20
  else
    fehlzeile "20.000 Ebenen, \`ulimit -s 1024\`"
  fi
  rm -rf "$tief"
  runden=$runden_alt
elif [ "$speicher" -eq 1 ]; then
  echo
  echo "### 4. Speicher: linkfeger-cli fehlt, übersprungen"
fi

# --- Die Ziele, neu neben alt -----------------------------------------------
echo
echo "### Die Ziele, neu neben alt"
echo
kopfzeile="| Messung |"
trennzeile="|---|"
for i in "${!stand_name[@]}"; do
  if [ "$i" -eq 0 ]; then kopfzeile+=" neu${stand:+ ($stand)} |"; else kopfzeile+=" ${stand_name[$i]} |"; fi
  trennzeile+="---|"
done
echo "$kopfzeile"
echo "$trennzeile"
for z in "${ziel_zeilen[@]}"; do
  zeile="| $z |"
  for i in "${!stand_name[@]}"; do zeile+=" ${ZIELE["$z|$i"]:-} |"; done
  echo "$zeile"
done
echo
echo "Last am Ende (1, 5, 15 min): $(last); die Messung dauerte $((SECONDS / 60)) min $((SECONDS % 60)) s" \
  "(mit dem Bauen)."
