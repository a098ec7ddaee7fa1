#!/usr/bin/env bash
# The real program under Xvfb: started in a temporary Windows-style site, the
# start button clicked with the mouse, the report box awaited, the tree
# checked. Screenshots go to the artifact directory.
#
# Aufruf: teste-unter-xvfb.sh LINKFEGER ARTEFAKTVERZEICHNIS
set -euo pipefail

if [ "${1-}" != --unter-x ]; then
  programm=$(realpath "$1")
  artefakte=$2
  mkdir -p "$artefakte"
  rm -f "$artefakte"/*.png
  artefakte=$(realpath "$artefakte")
  site=$(mktemp -d)
  trap 'rm -rf "$site"' EXIT
  mkdir -p "$site/Meine Seite/Bilder"
  printf '<HTML><A HREF="Bilder/Foto 1.JPG">Foto</A></HTML>' \
    >"$site/Meine Seite/Über uns.HTM"
  printf 'JPEG' >"$site/Meine Seite/Bilder/Foto 1.JPG"
  export programm artefakte site
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --unter-x
fi

fehler() {
  echo "FEHLER: $*" >&2
  [ -n "${artefakte-}" ] && import -window root "$artefakte/fehler.png" || true
  exit 1
}

# Waits up to 30 s for a visible window whose name matches the pattern.
warte_auf_fenster() {
  local muster=$1 id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "$muster" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

cd "$site/Meine Seite"
QT_QPA_PLATFORM=xcb "$programm" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

fenster=$(warte_auf_fenster '^Linkfeger 0\.83$') || fehler "kein Hauptfenster"
titel=$(xdotool getwindowname "$fenster")
[ "$titel" = "Linkfeger 0.83" ] || fehler "Fenstertitel ist '$titel'"
xprop -id "$fenster" _NET_WM_NAME | grep -qx '_NET_WM_NAME(UTF8_STRING) = "Linkfeger 0.83"' ||
  fehler "_NET_WM_NAME ist $(xprop -id "$fenster" _NET_WM_NAME)"
sleep 1
import -window root "$artefakte/fenster.png"

# The middle of the start button (182, 278, 250 x 34 in the inner area).
xdotool mousemove --window "$fenster" 307 295 click 1
bericht=$(warte_auf_fenster '^Linkfeger$') || fehler "keine Berichtsbox"
sleep 1
import -window root "$artefakte/bericht.png"

for eintrag in ueberuns.htm ueberuns.htm.lfg.bak bilder/foto1.jpg; do
  [ -e "$eintrag" ] || fehler "$eintrag fehlt nach der Konvertierung"
done
[ ! -e "Über uns.HTM" ] || fehler "Über uns.HTM ist noch da"
grep -q '<a href="bilder/foto1.jpg">' ueberuns.htm || fehler "Link nicht angepasst"

# Closing the report: Enter on its OK button.
xdotool windowfocus --sync "$bericht" key Return
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^Linkfeger$' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name '^Linkfeger$' >/dev/null 2>&1 &&
  fehler "die Berichtsbox ging nicht zu"
kill -0 "$pid" 2>/dev/null || fehler "das Programm lief nicht weiter"
echo "Xvfb: Bericht erschienen, Baum konvertiert, Titel '$titel'"
