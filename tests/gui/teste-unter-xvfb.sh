#!/usr/bin/env bash
# The real program under Xvfb, driven with mouse and keyboard. What its boxes
# say is read from the program's own record of them (LINKFEGER_MELDUNGSPROTOKOLL,
# one JSON object per box, with the directory list as it stood and the box's
# window), and the trees are checked on disk:
#   - a clean run: the report's text, the tree, the list under its new names;
#   - a run with a clash, started with Enter: the report names the problems;
#   - $HOME as start directory (HOME set to a temporary directory): refused;
#   - a page that cannot be read (run as nobody through setpriv, when root):
#     the engine's message, then the error box that names the page.
# Screenshots go to the artifact directory: fenster.png, bericht.png,
# bericht-mit-problemen.png, ablehnung.png, fehlerbox.png; on a failure also
# fehler.png, fehler.txt and the record of the boxes (protokoll.jsonl).
#
# Every wait is for something the test can see (the server's own word that it
# is ready, a window, a line of the record, the focus) and has a deadline; a
# deadline that runs out fails the test and names the wait. The deadlines are
# multiplied by LINKFEGER_ZEITFAKTOR (default 1; e.g. 3 on a slow machine).
#
# Aufruf: teste-unter-xvfb.sh LINKFEGER ARTEFAKTVERZEICHNIS VERSION
set -euo pipefail

programm=$(realpath "$1")
artefakte=$2
version=$3
mkdir -p "$artefakte"
rm -f "$artefakte"/*.png "$artefakte"/fehler.txt "$artefakte"/protokoll.jsonl
artefakte=$(realpath "$artefakte")
faktor=${LINKFEGER_ZEITFAKTOR:-1}
[[ $faktor =~ ^[0-9]+([.][0-9]+)?$ ]] && [[ $faktor =~ [1-9] ]] || {
  echo "FEHLER: LINKFEGER_ZEITFAKTOR muss eine positive Zahl sein: $faktor" >&2
  exit 2
}
arbeit=$(mktemp -d)
pid=
xserver=
aufraeumen() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$xserver" ] && kill "$xserver" 2>/dev/null || true
  rm -rf "$arbeit"
}
trap aufraeumen EXIT
# Others (nobody) must reach their part of it.
chmod 755 "$arbeit"
# A sanitizer build checks for leaks when the program ends; the system
# libraries' own are no concern of this test.
install -m 644 "$(dirname "$(realpath "$0")")/lsan-unterdrueckungen.txt" "$arbeit/lsan.txt"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$arbeit/lsan.txt"

fehler() {
  echo "FEHLER: $*" | tee "$artefakte/fehler.txt" >&2
  [ -n "${protokoll-}" ] && [ -f "$protokoll" ] && cp "$protokoll" "$artefakte/protokoll.jsonl"
  [ -n "${DISPLAY-}" ] && import -window root "$artefakte/fehler.png" 2>/dev/null || true
  exit 1
}

# warte WAS SEKUNDEN BEFEHL...: runs BEFEHL until it succeeds. After SEKUNDEN
# times LINKFEGER_ZEITFAKTOR the test fails with "Wartezeit abgelaufen: WAS".
warte() {
  local was=$1 sekunden=$2
  shift 2
  local frist
  frist=$(awk -v s="$sekunden" -v f="$faktor" -v t="${EPOCHREALTIME/[.,]/}" \
    'BEGIN { printf "%.0f", t + s * f * 1000000 }')
  until "$@"; do
    ((${EPOCHREALTIME/[.,]/} < frist)) ||
      fehler "Wartezeit abgelaufen ($(awk -v s="$sekunden" -v f="$faktor" 'BEGIN { print s * f }') s): $was"
    sleep 0.05
  done
}

# The X server picks a free display itself and writes its number to the
# given descriptor once it accepts clients (-displayfd), so no client starts
# before it is ready and two tests never take the same display. The server
# reads every cookie of its authority file, whatever display the entry names.
# Without -noreset it would start afresh whenever its last client goes, and
# refuse the next program for that while.
export XAUTHORITY=$arbeit/Xauthority
cookie=$(mcookie)
: >"$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add :0 . "$cookie"
Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -noreset -screen 0 1024x768x24 \
  3>"$arbeit/anzeige" 2>"$arbeit/xvfb.log" &
xserver=$!
anzeige_gemeldet() {
  kill -0 "$xserver" 2>/dev/null || fehler "Xvfb endete vor dem Start: $(cat "$arbeit/xvfb.log")"
  grep -q '^[0-9][0-9]*$' "$arbeit/anzeige"
}
warte "Xvfb meldet seine Anzeige" 60 anzeige_gemeldet
export DISPLAY=:$(cat "$arbeit/anzeige")
xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"

sichtbar() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
weg() { ! sichtbar "$1"; }

# Prints the id of the newest visible window whose name matches the pattern.
fenster_mit_namen() {
  local id
  id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n1 || true)
  [ -n "$id" ] && echo "$id"
}

# A window shows its content once the server holds a picture of it that is
# not one colour and stays the same from one look to the next (compared as
# PPM, which holds no time stamp). The picture then goes to BILDDATEI.
gezeichnet() { # BILDDATEI FENSTER...
  local datei=$1
  shift
  bild_von "ppm:$datei.ppm.neu" "$@" || return 1
  if [ "$(identify -format %k "$datei.ppm.neu")" -gt 1 ] && [ -f "$datei.ppm" ] &&
    cmp -s "$datei.ppm" "$datei.ppm.neu"; then
    convert "$datei.ppm" "$datei"
    rm -f "$datei.ppm" "$datei.ppm.neu"
    return 0
  fi
  mv "$datei.ppm.neu" "$datei.ppm"
  return 1
}

hauptfenster_da() {
  if beendet "$pid"; then
    wait "$pid" || fehler "das Programm endete mit $?, bevor sein Hauptfenster erschien"
    fehler "das Programm endete, bevor sein Hauptfenster erschien"
  fi
  fenster_mit_namen "^Linkfeger ${version//./\\.}\$" >/dev/null
}

# starte VERZEICHNIS [VORSATZ...]: the program in VERZEICHNIS, its record in
# $protokoll; VORSATZ runs it (env, setpriv). Sets pid and fenster.
starte() {
  local verzeichnis=$1
  shift
  protokoll=${protokoll_datei:-$arbeit/protokoll-$RANDOM.jsonl}
  (cd "$verzeichnis" && exec "$@" env LINKFEGER_MELDUNGSPROTOKOLL="$protokoll" \
    QT_QPA_PLATFORM=xcb "${ziel:-$programm}") &
  pid=$!
  warte "das Hauptfenster erscheint" 60 hauptfenster_da
  fenster=$(fenster_mit_namen "^Linkfeger ${version//./\\.}\$")
  rm -f "$arbeit"/hauptfenster.png*
  warte "das Hauptfenster ist gezeichnet" 60 gezeichnet "$arbeit/hauptfenster.png" "$fenster"
}

# Ends the program as a logout or a system shutdown would: SIGTERM, which it
# handles, so that it quits on its own with 128 + 15.
beende() {
  local status=0
  kill -TERM "$pid"
  warte "das Programm endet nach SIGTERM" 60 beendet "$pid"
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 143 ] || fehler "nach SIGTERM Rückgabewert $status statt 143"
}

beendet() {
  local zustand
  zustand=$(ps -o stat= -p "$1" 2>/dev/null) || return 0
  [[ $zustand == Z* ]]
}

boxen() { [ -f "$protokoll" ] && wc -l <"$protokoll" || echo 0; }

# warte_auf_box N: until the record holds N boxes and the N-th is on the
# screen. Sets box to its window.
warte_auf_box() {
  warte "die ${1}. Box steht im Protokoll" 60 eval '[ "$(boxen)" -ge '"$1"' ]'
  box=$(box "$1" fenster)
  warte "die ${1}. Box erscheint" 60 sichtbar "$box"
}

# box N FELD: a field of the N-th box; a list one entry a line.
box() {
  python3 - "$protokoll" "$1" "$2" <<'PY'
import json, sys
zeile = open(sys.argv[1], encoding="utf-8").read().splitlines()[int(sys.argv[2]) - 1]
wert = json.loads(zeile)[sys.argv[3]]
print("\n".join(wert) if isinstance(wert, list) else wert)
PY
}

erwarte() {
  local was=$1 ist=$2 soll=$3
  [ "$ist" = "$soll" ] || fehler "$was: '$ist' statt '$soll'"
}

# Gives the window the keyboard focus; Qt sees the focus come in before any
# key that follows, since the server sends both down the same connection.
fokussiere() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

# schliesse_box N: closes the N-th box, which is on the screen, with Enter
# on it, and waits until it is gone.
schliesse_box() {
  local id
  id=$(box "$1" fenster)
  warte "die ${1}. Box erscheint" 60 sichtbar "$id"
  warte "die ${1}. Box bekommt den Fokus" 60 fokussiere "$id"
  xdotool key Return
  warte "die ${1}. Box geht zu" 60 weg "$id"
}

# bild_von DATEI FENSTER...: the part of the screen that holds the windows.
bild_von() {
  local datei=$1 id x y b h links=99999 oben=99999 rechts=0 unten=0
  shift
  for id in "$@"; do
    eval "$(xdotool getwindowgeometry --shell "$id")" || return 1
    x=$X y=$Y b=$WIDTH h=$HEIGHT
    ((x < links)) && links=$x
    ((y < oben)) && oben=$y
    ((x + b > rechts)) && rechts=$((x + b))
    ((y + h > unten)) && unten=$((y + h))
  done
  import -window root -crop "$((rechts - links))x$((unten - oben))+$links+$oben" +repage \
    "$datei" 2>/dev/null
}

# bild NAME FENSTER...: the windows as they stand once they are drawn.
bild() {
  local name=$1
  shift
  rm -f "$artefakte/$name"*
  warte "$name ist gezeichnet" 60 gezeichnet "$artefakte/$name" "$@"
}

# 1. A clean run, started with the mouse.
site=$arbeit/sauber
mkdir -p "$site/Meine Seite/Bilder"
printf '<HTML><A HREF="Bilder/Foto 1.JPG">Foto</A></HTML>' >"$site/Meine Seite/Über uns.HTM"
printf 'JPEG' >"$site/Meine Seite/Bilder/Foto 1.JPG"
starte "$site/Meine Seite"
titel=$(xdotool getwindowname "$fenster")
erwarte "Fenstertitel" "$titel" "Linkfeger $version"
xprop -id "$fenster" _NET_WM_NAME | grep -qxF "_NET_WM_NAME(UTF8_STRING) = \"Linkfeger $version\"" ||
  fehler "_NET_WM_NAME ist $(xprop -id "$fenster" _NET_WM_NAME)"
bild fenster.png "$fenster"
# The middle of the start button (182, 278, 250 x 34 in the inner area).
xdotool mousemove --window "$fenster" 307 295 click 1
warte_auf_box 1
erwarte "Bericht" "$(box 1 text)" \
  "Konvertierung beendet. 3 Dateien wurden umbenannt und 1 Links wurden angepasst."
erwarte "Symbol des Berichts" "$(box 1 symbol)" keins
erwarte "Titel des Berichts" "$(box 1 titel)" Linkfeger
# The list under its new names while the report is open, the start selected.
box 1 liste | grep -qx bilder || fehler "die Liste zeigt bilder nicht: $(box 1 liste)"
! box 1 liste | grep -qx Bilder || fehler "die Liste zeigt noch Bilder"
erwarte "Auswahl" "$(box 1 auswahl)" "Meine Seite"
bild bericht.png "$fenster" "$box"
cd "$site/Meine Seite"
for eintrag in ueberuns.htm ueberuns.htm.lfg.bak bilder/foto1.jpg; do
  [ -e "$eintrag" ] || fehler "$eintrag fehlt nach der Konvertierung"
done
[ ! -e "Über uns.HTM" ] || fehler "Über uns.HTM ist noch da"
grep -q '<a href="bilder/foto1.jpg">' ueberuns.htm || fehler "Link nicht angepasst"
cd "$arbeit"
schliesse_box 1
kill -0 "$pid" 2>/dev/null || fehler "das Programm lief nach dem Bericht nicht weiter"
beende

# 2. A clash, started with Enter on the focused button.
site=$arbeit/kollision
mkdir -p "$site"
printf 1 >"$site/Foto.JPG"
printf 2 >"$site/foto.jpg"
printf 3 >"$site/FOTO.jpg"
printf '<a href="Foto.JPG">a</a><a href="FOTO.jpg">b</a>' >"$site/Seite.htm"
starte "$site"
warte "das Hauptfenster bekommt den Fokus" 60 fokussiere "$fenster"
# Tab order: list, drive box, button.
xdotool key Tab Tab Return
warte_auf_box 1
erwarte "Symbol bei Problemen" "$(box 1 symbol)" warnung
erwarte "Bericht mit Problemen" "$(box 1 text)" "Konvertierung beendet. 3 Dateien wurden umbenannt und 2 Links wurden angepasst.

2 Probleme sind geblieben:
• unter vorläufigem Namen geblieben: $site/foto.jpg.argh! ($site/foto.jpg: Name schon vergeben); Namenskonflikt: „Foto.JPG“ und „foto.jpg“ heißen bereinigt beide foto.jpg, Verweise auf „Foto.JPG“ führen jetzt zu „foto.jpg“
• nicht umbenannt: $site/FOTO.jpg → $site/foto.jpg (Name schon vergeben)"
bild bericht-mit-problemen.png "$fenster" "$box"
schliesse_box 1
beende

# 3. $HOME as the start directory: refused, nothing renamed.
heim=$arbeit/heim
mkdir -p "$heim/Bilder"
printf x >"$heim/Bilder/Foto.JPG"
starte "$heim" env HOME="$heim"
xdotool mousemove --window "$fenster" 307 295 click 1
warte_auf_box 1
erwarte "Symbol der Ablehnung" "$(box 1 symbol)" fehler
case $(box 1 text) in
  "Das Startverzeichnis $heim "*) ;;
  *) fehler "keine Ablehnung für \$HOME: $(box 1 text)" ;;
esac
bild ablehnung.png "$fenster" "$box"
schliesse_box 1
[ -e "$heim/Bilder/Foto.JPG" ] || fehler "im abgelehnten \$HOME wurde umbenannt"
beende

# 4. A page that cannot be read, as a user who is not root.
if [ "$(id -u)" -ne 0 ]; then
  echo "Xvfb: nicht root, die unlesbare Seite (als nobody) entfällt"
else
  site=$arbeit/unlesbar
  mkdir -p "$site/web" "$arbeit/nobody"
  printf x >"$site/web/A.TXT"
  printf '<a href="A.TXT">a</a>' >"$site/web/Seite.HTM"
  chmod 000 "$site/web/Seite.HTM"
  chown -R nobody "$site" "$arbeit/nobody"
  # nobody needs its own copy of the program and of the X authority.
  install -m 755 "$programm" "$arbeit/nobody/linkfeger"
  install -m 644 "${XAUTHORITY:-/dev/null}" "$arbeit/nobody/Xauthority"
  protokoll_datei=$arbeit/nobody/protokoll.jsonl ziel=$arbeit/nobody/linkfeger \
    starte "$site/web" setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
    env HOME="$arbeit/nobody" XAUTHORITY="$arbeit/nobody/Xauthority"
  protokoll=$arbeit/nobody/protokoll.jsonl
  xdotool mousemove --window "$fenster" 307 295 click 1
  warte_auf_box 1
  erwarte "Meldung der Engine" "$(box 1 text)" "Komisch... ich kann $site/web/seite.htm nicht öffnen...?"
  schliesse_box 1
  warte_auf_box 2
  erwarte "Symbol der Fehlerbox" "$(box 2 symbol)" fehler
  erwarte "Fehlerbox" "$(box 2 text)" "E/A-Fehler 104.

Die Konvertierung wurde bei der Seite $site/web/seite.htm abgebrochen (Öffnen: keine Berechtigung). Bis dahin wurden 2 Dateien umbenannt und 0 Links angepasst. Ein zweiter Lauf über dasselbe Verzeichnis setzt die Konvertierung fort."
  bild fehlerbox.png "$fenster" "$box"
  schliesse_box 2
  kill -0 "$pid" 2>/dev/null || fehler "das Programm lief nach der Fehlerbox nicht weiter"
  beende
fi
echo "Xvfb: Bericht, Bericht mit Problemen, Ablehnung von \$HOME und Fehlerbox wie erwartet"
