#!/usr/bin/env bash
# End to end with the real server: Debian's apache2 serves a generated
# Windows-style site on a free port of 127.0.0.1. Every page and every local
# link is fetched before and after linkfeger-cli has converted the site; the
# test passes when nothing is missing afterwards, and prints both counts.
#
#   apache_test.sh LINKFEGER_CLI BAUM_PY
#
# The wait for the server has a deadline, stretched by LINKFEGER_ZEITFAKTOR
# (default 1).
#
# Exit 77 (skipped) when apache2 is not installed.
set -euo pipefail
cli=$1
erzeuger=$2
hier=$(cd "$(dirname "$0")" && pwd)
apache=/usr/sbin/apache2
module=/usr/lib/apache2/modules

if [ ! -x "$apache" ]; then
  echo "apache_test: $apache fehlt (scripts/installiere-pakete.sh installiert es)" >&2
  exit 77
fi

faktor=${LINKFEGER_ZEITFAKTOR:-1}
[[ $faktor =~ ^[0-9]+([.][0-9]+)?$ ]] && [[ $faktor =~ [1-9] ]] || faktor=1
# Tenths of a second in SEKUNDEN times the factor.
zehntel() { awk -v s="$1" -v f="$faktor" 'BEGIN { printf "%.0f", s * f * 10 }'; }

arbeit=$(mktemp -d)
apache_pid=
aufraeumen() {
  if [ -n "$apache_pid" ] && kill -0 "$apache_pid" 2>/dev/null; then
    kill -TERM "$apache_pid" 2>/dev/null || true
    for _ in $(seq "$(zehntel 10)"); do kill -0 "$apache_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$apache_pid" 2>/dev/null || true
  fi
  rm -rf "$arbeit"
}
trap aufraeumen EXIT
trap 'exit 1' INT TERM

site=$arbeit/site
laufzeit=$arbeit/apache
mkdir -p "$laufzeit"
python3 "$erzeuger" --seed 7 --eintraege 400 --html-anteil 0.3 --tiefe 3 "$site"

# The server's workers run as nobody when the test runs as root; they must be
# able to read the site and nothing else of ours.
benutzer=
if [ "$(id -u)" -eq 0 ]; then
  benutzer="User nobody
Group nogroup"
  chmod 755 "$arbeit"
  chmod -R a+rX "$site"
fi

# Apache on a free port with its own configuration. Another program may take
# the port between the choice and the start; then the next port is tried. The
# server answers only when our own access log has the request.
starte_apache() {
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  rm -f "$laufzeit/access.log"
  cat >"$laufzeit/httpd.conf" <<KONF
ServerRoot "$laufzeit"
ServerName 127.0.0.1
Listen 127.0.0.1:$port
PidFile "$laufzeit/httpd.pid"
ErrorLog "$laufzeit/error.log"
LogFormat "%>s %U" kurz
CustomLog "$laufzeit/access.log" kurz
DefaultRuntimeDir "$laufzeit"
Mutex file:$laufzeit default
$benutzer
LoadModule mpm_event_module $module/mod_mpm_event.so
LoadModule authz_core_module $module/mod_authz_core.so
LoadModule mime_module $module/mod_mime.so
LoadModule dir_module $module/mod_dir.so
TypesConfig /etc/mime.types
StartServers 1
ServerLimit 1
ThreadsPerChild 8
MaxRequestWorkers 8
DocumentRoot "$site"
<Directory />
  Require all denied
  AllowOverride None
</Directory>
<Directory "$site">
  Require all granted
  Options None
</Directory>
KONF
  "$apache" -f "$laufzeit/httpd.conf" -DFOREGROUND &
  apache_pid=$!
  for _ in $(seq "$(zehntel 30)"); do
    kill -0 "$apache_pid" 2>/dev/null || return 1
    if curl -s -o /dev/null "http://127.0.0.1:$port/" && [ -s "$laufzeit/access.log" ]; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

bereit=
for _ in 1 2 3; do
  if starte_apache; then bereit=1; break; fi
  kill -TERM "$apache_pid" 2>/dev/null || true
  wait "$apache_pid" 2>/dev/null || true
done
if [ -z "$bereit" ]; then
  echo "apache_test: apache2 ist nicht angelaufen" >&2
  cat "$laufzeit/error.log" >&2 || true
  exit 1
fi

pruefe() { python3 "$hier/linkpruefer.py" "$site" "$port"; }
zahl() { sed -n "s/.*$1=\([0-9]*\).*/\1/p" <<<"$2"; }

vorher=$(pruefe)
echo "vorher:  $vorher"
echo "linkfeger-cli: $("$cli" "$site")"
nachher=$(pruefe)
echo "nachher: $nachher"

fehlend_vorher=$(zahl fehlend "$vorher")
fehlend_nachher=$(zahl fehlend "$nachher")
andere_nachher=$(zahl andere "$nachher")
echo "404 vor der Konvertierung: $fehlend_vorher, danach: $fehlend_nachher"
if [ "$fehlend_vorher" -eq 0 ]; then
  echo "apache_test: schon vorher fehlte nichts; der Baum prüft nichts" >&2
  exit 1
fi
if [ "$fehlend_nachher" -ne 0 ] || [ "$andere_nachher" -ne 0 ]; then
  echo "apache_test: nach der Konvertierung fehlen Seiten oder Links" >&2
  exit 1
fi
