#!/usr/bin/env bash
# Misst, was das Journal und --undo kosten: die Dauer eines Laufs mit und ohne
# --journal, die Größe des Journals, den größten Speicherbedarf (RSS, über
# /usr/bin/time -v) und die Dauer von --undo und --undo -n, auf einem Baum von
# N Einträgen ohne HTML (tests/support/baum.py) und auf einer Kette von T
# verschachtelten Verzeichnissen mit je einer Datei. Nichts hier ist ein Test:
# die Ziele stehen daneben, nichts bricht an ihnen ab.
#
# Aufruf: bench/messe_journal.sh CLI [Optionen]
#   CLI               das zu messende linkfeger-cli (etwa ein Release-Build)
#   --arbeit DIR      Verzeichnis für Bäume und Journale (neu unter /var/tmp)
#   --eintraege N     Einträge des breiten Baums (100000; 0: auslassen)
#   --tiefe T         Ebenen der Kette (20000; 0: auslassen)
#   --baum DIR        einen schon erzeugten breiten Baum verwenden
#   --ohne-probelauf  --undo -n nicht messen (der Probelauf hält jede Änderung
#                     im Speicher)
#   --behalten        das Arbeitsverzeichnis nicht löschen
set -euo pipefail
export LC_ALL=C

wurzel=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { sed -n '2,/^set -euo/{/^set/d;s/^# \{0,1\}//;p}' "$0"; exit 2; }
cli=$(realpath "$1"); shift
arbeit=
eintraege=100000
tiefe=20000
baum=
behalten=0
probelauf=1
while [ $# -gt 0 ]; do
  case $1 in
    --arbeit) arbeit=$2; shift 2 ;;
    --eintraege) eintraege=$2; shift 2 ;;
    --tiefe) tiefe=$2; shift 2 ;;
    --baum) baum=$(realpath "$2"); shift 2 ;;
    --ohne-probelauf) probelauf=0; shift ;;
    --behalten) behalten=1; shift ;;
    *) echo "messe_journal.sh: unbekannte Option: $1" >&2; exit 2 ;;
  esac
done
if [ ! -x /usr/bin/time ]; then
  echo "messe_journal.sh: /usr/bin/time fehlt (Debian-Paket time); nichts gemessen" >&2
  exit 2
fi
if [ -z "$arbeit" ]; then
  arbeit=$(mktemp -d /var/tmp/linkfeger-journal.XXXXXX)
else
  mkdir -p "$arbeit"
fi
aufraeumen() {
  if [ "$behalten" -eq 0 ]; then rm -rf "$arbeit"; else echo "Bäume bleiben in $arbeit" >&2; fi
}
trap aufraeumen EXIT

# miss NAME BEFEHL...: gibt Dauer (s), RSS (KiB) und Status aus.
miss() {
  local name=$1 t0 t1 status=0; shift
  sync
  t0=$EPOCHREALTIME
  /usr/bin/time -v -o "$arbeit/time.txt" "$@" >"$arbeit/ausgabe.txt" 2>&1 </dev/null || status=$?
  t1=$EPOCHREALTIME
  local rss
  rss=$(awk -F': ' '/Maximum resident/ { print $2 }' "$arbeit/time.txt")
  awk -v n="$name" -v a="$t0" -v b="$t1" -v r="$rss" -v s="$status" \
    'BEGIN { printf "%-34s %8.3f s %10.1f MiB RSS  Status %s\n", n, b - a, r / 1024, s }'
  [ "$status" -eq 0 ] || [ "$status" -eq 3 ] || tail -c 600 "$arbeit/ausgabe.txt" >&2
  grep -c 'Name zu lang\|File name too long' "$arbeit/ausgabe.txt" | sed 's/^/    Meldungen "Name zu lang": /' >&2 || true
}

groesse() { # NAME DATEI
  printf '%-34s %10.1f MB, %d Zeilen\n' "$1" "$(stat -c %s "$2" | awk '{ print $1 / 1e6 }')" \
    "$(wc -l <"$2")"
}

# lege_an QUELLE ZIEL: eine Kopie aus harten Links, oder eine neue Kette
# (cp geht nicht tiefer als PATH_MAX).
lege_an() {
  entferne "$2"
  if [ "$1" = kette ]; then kette "$2"; else cp -al "$1" "$2"; fi
}
entferne() { rm -rf "$1"; }

# Jede Ebene: ein Verzeichnis und eine Datei, beide mit Namen, die sich ändern.
kette() {
  python3 - "$1" "$tiefe" <<'EOF2'
import os, sys
ziel, tiefe = sys.argv[1], int(sys.argv[2])
os.makedirs(ziel)
fd = os.open(ziel, os.O_RDONLY | os.O_DIRECTORY)
for ebene in range(tiefe):
    os.close(os.open("Datei %d.TXT" % ebene, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
    os.mkdir("Ebene %d" % ebene, dir_fd=fd)
    neu = os.open("Ebene %d" % ebene, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
    os.close(fd)
    fd = neu
os.close(fd)
EOF2
}

# messe_baum NAME QUELLE: ein Lauf ohne, einer mit Journal (beide auf einer
# frischen Kopie), dann --undo -n und --undo.
messe_baum() {
  local name=$1 quelle=$2 ziel=$arbeit/lauf
  lege_an "$quelle" "$ziel"
  miss "$name: Lauf ohne Journal" "$cli" -q "$ziel"
  lege_an "$quelle" "$ziel"
  rm -f "$arbeit/j.jsonl"
  miss "$name: Lauf mit --journal" "$cli" -q --journal "$arbeit/j.jsonl" "$ziel"
  groesse "$name: Journal" "$arbeit/j.jsonl"
  [ "$probelauf" -eq 0 ] || miss "$name: --undo -n" "$cli" --undo "$arbeit/j.jsonl" -n
  miss "$name: --undo" "$cli" --undo "$arbeit/j.jsonl"
  entferne "$ziel"
}

if [ "$eintraege" -gt 0 ]; then
  if [ -z "$baum" ]; then
    baum=$arbeit/breit
    python3 "$wurzel/tests/support/baum.py" --seed 1 --eintraege "$eintraege" --ohne-html \
      "$baum" >/dev/null
  fi
  messe_baum "$(find "$baum" -mindepth 1 | wc -l) Einträge" "$baum"
fi

if [ "$tiefe" -gt 0 ]; then
  messe_baum "Kette von $tiefe Ebenen" kette
fi
