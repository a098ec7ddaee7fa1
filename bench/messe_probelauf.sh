#!/usr/bin/env bash
# Misst den größten Speicherbedarf (RSS, über /usr/bin/time -v) und die Dauer
# des Probelaufs `linkfeger-cli -n` auf einer einzigen großen HTML-Seite, in
# der sich Links ändern: der Probelauf muss ihren neuen Inhalt ganz
# "schreiben". Zum Vergleich daneben der echte Lauf auf einer Kopie. Nichts
# hier ist ein Test: das Ziel steht daneben, nichts bricht an ihm ab.
#
# Aufruf: bench/messe_probelauf.sh CLI [Optionen]
#   CLI               das zu messende linkfeger-cli (etwa ein Release-Build)
#   --mb M            Größe der Seite in MB (300; 2048 für die Probe mit 2 GiB)
#   --arbeit DIR      Verzeichnis für die Seite (neu unter /var/tmp)
#   --behalten        das Arbeitsverzeichnis nicht löschen
set -euo pipefail
export LC_ALL=C

wurzel=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { sed -n '2,/^set -euo/{/^set/d;s/^# \{0,1\}//;p}' "$0"; exit 2; }
cli=$(realpath "$1"); shift
mb=300
arbeit=
behalten=0
while [ $# -gt 0 ]; do
  case $1 in
    --mb) mb=$2; shift 2 ;;
    --arbeit) arbeit=$2; shift 2 ;;
    --behalten) behalten=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/{/^set/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    *) echo "messe_probelauf.sh: unbekannte Option: $1" >&2; exit 2 ;;
  esac
done
[ -x /usr/bin/time ] || { echo "messe_probelauf.sh: /usr/bin/time fehlt (Paket time)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "messe_probelauf.sh: python3 fehlt" >&2; exit 1; }

[ -n "$arbeit" ] || arbeit=$(mktemp -d /var/tmp/linkfeger-probelauf-XXXXXX)
mkdir -p "$arbeit"
[ "$behalten" -eq 1 ] || trap 'rm -rf "$arbeit"' EXIT

# Eine Seite aus einem Stück mit gewöhnlichen Tags, wiederholt bis M MB.
web=$arbeit/web
mkdir -p "$web"
python3 "$wurzel/tests/support/baum.py" --seed 1 --eintraege 1 --tiefe 0 --html-anteil 1 \
  --html-mb 1 "$arbeit/stueck" >/dev/null
stueck=$(find "$arbeit/stueck" -type f | head -1)
groesse=$(stat -c %s "$stueck")
n=$(((mb * 1000 * 1000 + groesse - 1) / groesse))
for ((i = 0; i < n; i++)); do cat "$stueck"; done >"$web/Grosse Seite.HTM"
rm -rf "$arbeit/stueck"
bytes=$(stat -c %s "$web/Grosse Seite.HTM")

# Misst einen Aufruf: setzt SEK und RSS (KiB).
miss() {
  /usr/bin/time -v "$@" >/dev/null 2>"$arbeit/time.txt" || true
  SEK=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0
        for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$arbeit/time.txt")
  RSS=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$arbeit/time.txt")
}

echo "Seite: $(awk -v b="$bytes" 'BEGIN { printf "%.0f MB", b / 1e6 }'), $cli"
printf '%-22s %10s %12s %14s\n' "Messung" "Sekunden" "MB/s" "RSS"
zeile() {
  printf '%-22s %10.2f %12.0f %10.1f MiB%s\n' "$1" "$SEK" \
    "$(awk -v b="$bytes" -v s="$SEK" 'BEGIN { print (s > 0 ? b / 1e6 / s : 0) }')" \
    "$(awk -v r="$RSS" 'BEGIN { print r / 1024 }')" "$2"
}
miss "$cli" -n -q "$web"
zeile "Probelauf (-n)" "  (Ziel < 20 MiB)"
cp -al "$web" "$arbeit/kopie"
miss "$cli" -q "$arbeit/kopie"
zeile "echter Lauf" ""
