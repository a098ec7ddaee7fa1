#!/usr/bin/env bash
# The real program under Xvfb, driven with mouse and keyboard. What its boxes
# say is read from the program's own record of them (LINKFEGER_MELDUNGSPROTOKOLL,
# one JSON object per box, with the directory list as it stood), and the trees
# are checked on disk:
#   - a clean run: the report's text, the tree, the list under its new names;
#   - a run with a clash, started with Enter: the report names the problems;
#   - $HOME as start directory (HOME set to a temporary directory): refused;
#   - a page that cannot be read (run as nobody through setpriv, when root):
#     the engine's message, then the error box that names the page.
# Screenshots go to the artifact directory: fenster.png, bericht.png,
# bericht-mit-problemen.png, ablehnung.png, fehlerbox.png; on a failure also
# fehler.png, fehler.txt and the record of the boxes (protokoll.jsonl).
#
# Aufruf: teste-unter-xvfb.sh LINKFEGER ARTEFAKTVERZEICHNIS VERSION
set -euo pipefail

if [ "${1-}" != --unter-x ]; then
  programm=$(realpath "$1")
  artefakte=$2
  version=$3
  mkdir -p "$artefakte"
  rm -f "$artefakte"/*.png "$artefakte"/fehler.txt
  artefakte=$(realpath "$artefakte")
  arbeit=$(mktemp -d)
  trap 'rm -rf "$arbeit"' EXIT
  # Others (nobody) must reach their part of it.
  chmod 755 "$arbeit"
  # A sanitizer build checks for leaks when the program ends; the system
  # libraries' own are no concern of this test.
  install -m 644 "$(dirname "$(realpath "$0")")/lsan-unterdrueckungen.txt" "$arbeit/lsan.txt"
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$arbeit/lsan.txt"
  export programm artefakte arbeit version
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --unter-x
fi

pid=
fehler() {
  echo "FEHLER: $*" | tee "$artefakte/fehler.txt" >&2
  [ -n "${protokoll-}" ] && [ -f "$protokoll" ] && cp "$protokoll" "$artefakte/protokoll.jsonl"
  import -window root "$artefakte/fehler.png" 2>/dev/null || true
  exit 1
}
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null || true' EXIT

# Waits up to 30 s for a visible window whose name matches the pattern.
warte_auf_fenster() {
  local muster=$1 id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "$muster" 2>/dev/null | tail -n1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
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
  fenster=$(warte_auf_fenster "^Linkfeger ${version//./\\.}\$") || fehler "kein Hauptfenster"
  sleep 0.5
}

# Ends the program as a logout or a system shutdown would: SIGTERM, which it
# handles, so that it quits on its own with 128 + 15.
beende() {
  local status=0
  kill -TERM "$pid"
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 143 ] || fehler "nach SIGTERM Rückgabewert $status statt 143"
}

# warte_auf_box N: until the record holds N boxes (30 s).
warte_auf_box() {
  for _ in $(seq 300); do
    [ -f "$protokoll" ] && [ "$(wc -l <"$protokoll")" -ge "$1" ] && return 0
    sleep 0.1
  done
  fehler "keine ${1}. Box"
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

# schliesse_box N: closes the N-th box, which is open, with Enter on it.
# The progress window has the same title but takes no Enter. Done when no
# such window is left or the next box has come.
schliesse_box() {
  local id
  sleep 0.5
  for id in $(xdotool search --onlyvisible --name '^Linkfeger$' 2>/dev/null); do
    xdotool windowfocus --sync "$id" key Return 2>/dev/null || true
  done
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Linkfeger$' >/dev/null 2>&1 || return 0
    [ "$(wc -l <"$protokoll")" -gt "$1" ] && return 0
    sleep 0.1
  done
  fehler "die Box ging nicht zu"
}

# bild NAME FENSTER...: the part of the screen that holds the windows.
bild() {
  local name=$1 id x y b h links=99999 oben=99999 rechts=0 unten=0
  shift
  for id in "$@"; do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    x=$X y=$Y b=$WIDTH h=$HEIGHT
    ((x < links)) && links=$x
    ((y < oben)) && oben=$y
    ((x + b > rechts)) && rechts=$((x + b))
    ((y + h > unten)) && unten=$((y + h))
  done
  import -window root -crop "$((rechts - links))x$((unten - oben))+$links+$oben" +repage \
    "$artefakte/$name"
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
bericht=$(warte_auf_fenster '^Linkfeger$') || fehler "keine Berichtsbox"
sleep 0.5
bild bericht.png "$fenster" "$bericht"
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
xdotool windowfocus --sync "$fenster"
for _ in $(seq 50); do
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$fenster" ] && break
  sleep 0.1
done
# Qt makes the window active only once it has seen the focus come in.
sleep 0.5
# Tab order: list, drive box, button.
xdotool key Tab Tab Return
warte_auf_box 1
erwarte "Symbol bei Problemen" "$(box 1 symbol)" warnung
erwarte "Bericht mit Problemen" "$(box 1 text)" "Konvertierung beendet. 3 Dateien wurden umbenannt und 2 Links wurden angepasst.

2 Probleme sind geblieben:
• unter vorläufigem Namen geblieben: $site/foto.jpg.argh! ($site/foto.jpg: Name schon vergeben); Namenskonflikt: „Foto.JPG“ und „foto.jpg“ heißen bereinigt beide foto.jpg, Verweise auf „Foto.JPG“ führen jetzt zu „foto.jpg“
• nicht umbenannt: $site/FOTO.jpg → $site/foto.jpg (Name schon vergeben)"
bericht=$(warte_auf_fenster '^Linkfeger$') || fehler "keine Berichtsbox"
sleep 0.5
bild bericht-mit-problemen.png "$fenster" "$bericht"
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
ablehnung=$(warte_auf_fenster '^Linkfeger$') || fehler "keine Fehlerbox"
sleep 0.5
bild ablehnung.png "$fenster" "$ablehnung"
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
  fehlerbox=$(warte_auf_fenster '^Linkfeger$') || fehler "keine Fehlerbox"
  sleep 0.5
  bild fehlerbox.png "$fenster" "$fehlerbox"
  schliesse_box 2
  kill -0 "$pid" 2>/dev/null || fehler "das Programm lief nach der Fehlerbox nicht weiter"
  beende
fi
echo "Xvfb: Bericht, Bericht mit Problemen, Ablehnung von \$HOME und Fehlerbox wie erwartet"
