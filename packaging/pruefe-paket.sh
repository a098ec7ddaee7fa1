#!/usr/bin/env bash
# Builds the two Debian packages from a Release build and checks each as a
# user meets it: linkfeger-cli (the command line, no Qt library among its
# dependencies) and linkfeger (the window). The menu entry passes
# desktop-file-validate, lintian reports no errors or warnings, each package
# installs alone with dpkg -i, its program finds its libraries,
# linkfeger-cli --version names the version, and dpkg -r and dpkg -P leave
# none of its files behind. Last, the upgrade from the time when Linkfeger
# was one package: a linkfeger 0.83 that holds /usr/bin/linkfeger-cli, built
# here, is installed and then upgraded to the pair in one dpkg call, as apt
# makes it; linkfeger-cli takes the file over (Replaces, Breaks).
#
# Usage: packaging/pruefe-paket.sh [build directory]   (default build/paket)
# Installs and removes the packages on this machine, so it runs as root (CI)
# or calls sudo for dpkg; scripts/teste.sh calls it only with
# LINKFEGER_PAKETPRUEFUNG=1. A package of either name that is already there,
# from an earlier run or otherwise, is purged first. JOBS: parallel build
# jobs (default: nproc). Expects the packages of scripts/installiere-pakete.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
wurzel=$PWD
bau=$(realpath -m "${1:-$wurzel/build/paket}")
pakete=(linkfeger-cli linkfeger)

fehler() {
  echo "pruefe-paket: $*" >&2
  exit 1
}
schritt() { echo "== pruefe-paket: $*"; }
als_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
zustand() { # PAKET: installed, config-files, ... or empty when dpkg never saw it
  dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null || true
}
entferne_alte_pakete() {
  local paket
  for paket in "${pakete[@]}"; do
    case $(zustand "$paket") in
      '' | not-installed) ;;
      *)
        schritt "entferne das schon installierte Paket $paket"
        als_root dpkg --purge "$paket"
        ;;
    esac
  done
}

version=$(sed -n 's/^project(Linkfeger VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fehler "keine Version in CMakeLists.txt gefunden"
arch=$(dpkg --print-architecture)
deb_von() { echo "$bau/${1}_${version}_${arch}.deb"; }

schritt "baue Release in $bau"
# Debian's hardening flags, as a package built by dpkg-buildpackage gets them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$wurzel" -B "$bau" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLINKFEGER_GUI=ON -DLINKFEGER_TESTS=OFF -DLINKFEGER_BENCH=OFF \
  -DLINKFEGER_FUZZ=OFF -DLINKFEGER_SANITIZE=OFF \
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
cmake --build "$bau" -j "${JOBS:-$(nproc)}"

schritt "baue die Pakete"
rm -rf "$bau"/*.deb "$bau/_CPack_Packages"
(cd "$bau" && cpack -G DEB)
for paket in "${pakete[@]}"; do
  [ -f "$(deb_von "$paket")" ] || fehler "cpack hat $(deb_von "$paket") nicht gebaut"
done

auspack=$(mktemp -d)
trap 'rm -rf "$auspack"' EXIT

# What each package must hold, beside its copyright and changelog.
pflicht_linkfeger_cli=(/usr/bin/linkfeger-cli /usr/share/man/man1/linkfeger-cli.1.gz)
pflicht_linkfeger=(/usr/bin/linkfeger /usr/share/man/man1/linkfeger.1.gz
  /usr/share/applications/linkfeger.desktop /usr/share/icons/hicolor/32x32/apps/linkfeger.png)

# pruefe_inhalt PAKET: fills DATEIEN with the package's files.
pruefe_inhalt() {
  local paket=$1 deb pflicht art programm
  deb=$(deb_von "$paket")
  schritt "prüfe den Inhalt von $paket"
  dpkg-deb --info "$deb"
  mapfile -t DATEIEN < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|')
  printf '%s\n' "${DATEIEN[@]}"
  local -n liste=pflicht_${paket//-/_}
  for pflicht in "${liste[@]}" /usr/share/doc/$paket/copyright /usr/share/doc/$paket/changelog.gz; do
    printf '%s\n' "${DATEIEN[@]}" | grep -xF "$pflicht" >/dev/null ||
      fehler "$pflicht fehlt im Paket $paket"
  done
  abhaengig=$(dpkg-deb --field "$deb" Depends)
  grep -q 'libc6' <<<"$abhaengig" || fehler "$paket: Depends ohne libc6: '$abhaengig'"
  mkdir -p "$auspack/$paket"
  dpkg-deb --extract "$deb" "$auspack/$paket"
  for programm in "$auspack/$paket"/usr/bin/*; do
    art=$(file -b "$programm")
    case $art in
      *ELF*", stripped"*) ;;
      *) fehler "$paket: /usr/bin/${programm##*/} ist nicht gestrippt: $art" ;;
    esac
  done
}

pruefe_inhalt linkfeger-cli
cli_dateien=("${DATEIEN[@]}")
# For servers: nothing of Qt, neither in Depends nor among the program's libraries.
if grep -qi 'qt' <<<"$(dpkg-deb --field "$(deb_von linkfeger-cli)" Depends)"; then
  fehler "linkfeger-cli hängt von Qt ab: $(dpkg-deb --field "$(deb_von linkfeger-cli)" Depends)"
fi
if printf '%s\n' "${cli_dateien[@]}" | grep -v '^/usr/share/doc/linkfeger-cli/' | grep -q '/linkfeger$\|desktop\|icons'; then
  fehler "linkfeger-cli enthält Teile des Fensters"
fi
pruefe_inhalt linkfeger
fenster_dateien=("${DATEIEN[@]}")
if printf '%s\n' "${fenster_dateien[@]}" | grep -q 'linkfeger-cli'; then
  fehler "linkfeger enthält Teile der Kommandozeile"
fi

schritt "desktop-file-validate"
desktop-file-validate packaging/linkfeger.desktop
desktop-file-validate "$auspack/linkfeger/usr/share/applications/linkfeger.desktop"

schritt "lintian"
for paket in "${pakete[@]}"; do
  # Exit code 1 means a tag at --fail-on level; anything else is lintian itself.
  lintian_rc=0
  lintian_ausgabe=$(lintian --display-info --fail-on error,warning "$(deb_von "$paket")" 2>&1) ||
    lintian_rc=$?
  [ -z "$lintian_ausgabe" ] || printf '%s\n' "$lintian_ausgabe"
  if grep -q '^[EW]:' <<<"$lintian_ausgabe" || [ "$lintian_rc" -ne 0 ]; then
    fehler "lintian meldet Fehler oder Warnungen für $paket (Rückgabewert $lintian_rc)"
  fi
done

# installiere_und_entferne PAKET DATEI...: dpkg -i, the checks, dpkg -r and
# dpkg -P, with only this package installed.
installiere_und_entferne() {
  local paket=$1 datei programm
  shift
  schritt "$paket: dpkg -i"
  als_root dpkg --install "$(deb_von "$paket")"
  [ "$(zustand "$paket")" = installed ] || fehler "$paket ist nach dpkg -i nicht installiert"
  for programm in /usr/bin/linkfeger /usr/bin/linkfeger-cli; do
    printf '%s\n' "$@" | grep -qxF "$programm" || continue
    if ldd "$programm" | grep 'not found'; then
      fehler "$programm findet Bibliotheken nicht"
    fi
  done
  if [ "$paket" = linkfeger-cli ]; then
    if ldd /usr/bin/linkfeger-cli | grep -i 'libQt'; then
      fehler "/usr/bin/linkfeger-cli lädt Qt"
    fi
    ausgabe=$(/usr/bin/linkfeger-cli --version) ||
      fehler "/usr/bin/linkfeger-cli --version scheitert"
    printf '%s\n' "$ausgabe"
    grep -qxF "Linkfeger $version" <<<"$ausgabe" ||
      fehler "/usr/bin/linkfeger-cli --version nennt nicht \"Linkfeger $version\""
  fi
  if command -v man >/dev/null; then
    man -w "${paket}" >/dev/null || fehler "man findet $paket nicht"
  fi

  schritt "$paket: dpkg -r und dpkg -P"
  als_root dpkg --remove "$paket"
  for datei in "$@"; do
    [ ! -e "$datei" ] || fehler "$datei ist nach dpkg -r noch da"
  done
  als_root dpkg --purge "$paket"
  case $(zustand "$paket") in
    '' | not-installed) ;;
    *) fehler "$paket ist nach dpkg -P noch im Zustand $(zustand "$paket")" ;;
  esac
  [ ! -e "/usr/share/doc/$paket" ] || fehler "/usr/share/doc/$paket ist noch da"
}

entferne_alte_pakete
installiere_und_entferne linkfeger-cli "${cli_dateien[@]}"
installiere_und_entferne linkfeger "${fenster_dateien[@]}"

# The one package of release 0.83: the window and the command line together.
alte_version=0.83
dpkg --compare-versions "$alte_version" lt "$version" ||
  fehler "die Version $version ist nicht neuer als $alte_version"
for feld in Replaces Breaks; do
  wert=$(dpkg-deb --field "$(deb_von linkfeger-cli)" "$feld")
  [ "$wert" = "linkfeger (<< $version)" ] ||
    fehler "linkfeger-cli: $feld ist '$wert', nicht 'linkfeger (<< $version)'"
done
schritt "baue das eine Paket linkfeger $alte_version"
alt=$auspack/alt
mkdir -p "$alt/DEBIAN" "$alt/usr/bin" "$alt/usr/share/doc/linkfeger"
cat >"$alt/DEBIAN/control" <<STEUER
Package: linkfeger
Version: $alte_version
Architecture: $arch
Maintainer: Linkfeger-Team <team@linkfeger.example>
Section: web
Priority: optional
Description: Macht Windows-Websites fit für Apache
 Das eine Paket von Linkfeger $alte_version: Fenster und Kommandozeile.
STEUER
for programm in linkfeger linkfeger-cli; do
  printf '#!/bin/sh\necho "Linkfeger %s"\n' "$alte_version" >"$alt/usr/bin/$programm"
  chmod 755 "$alt/usr/bin/$programm"
done
printf 'Linkfeger %s\n' "$alte_version" >"$alt/usr/share/doc/linkfeger/copyright"
alt_deb=$auspack/linkfeger_${alte_version}_$arch.deb
dpkg-deb --build --root-owner-group "$alt" "$alt_deb" >/dev/null

schritt "Aufstieg von linkfeger $alte_version auf linkfeger-cli und linkfeger $version"
als_root dpkg --install "$alt_deb"
[ "$(/usr/bin/linkfeger-cli --version)" = "Linkfeger $alte_version" ] ||
  fehler "das alte Paket hat /usr/bin/linkfeger-cli nicht installiert"
# apt installs both in one dpkg call, and lets dpkg deconfigure what the new
# linkfeger-cli breaks until the new linkfeger is unpacked too.
als_root dpkg --auto-deconfigure --install "$(deb_von linkfeger-cli)" "$(deb_von linkfeger)"
for paket in "${pakete[@]}"; do
  [ "$(zustand "$paket")" = installed ] || fehler "$paket ist nach dem Aufstieg nicht installiert"
  neu=$(dpkg-query -W -f='${Version}' "$paket")
  [ "$neu" = "$version" ] || fehler "$paket hat nach dem Aufstieg die Version $neu"
done
besitzer=$(dpkg-query -S /usr/bin/linkfeger-cli | cut -d: -f1)
[ "$besitzer" = linkfeger-cli ] || fehler "/usr/bin/linkfeger-cli gehört nach dem Aufstieg $besitzer"
grep -qxF "Linkfeger $version" <<<"$(/usr/bin/linkfeger-cli --version)" ||
  fehler "/usr/bin/linkfeger-cli ist nach dem Aufstieg nicht die neue"
als_root dpkg --purge "${pakete[@]}"
for paket in "${pakete[@]}"; do
  case $(zustand "$paket") in
    '' | not-installed) ;;
    *) fehler "$paket ist nach dpkg -P noch im Zustand $(zustand "$paket")" ;;
  esac
done
[ ! -e /usr/bin/linkfeger-cli ] || fehler "/usr/bin/linkfeger-cli ist nach dpkg -P noch da"

schritt "alles in Ordnung: $(deb_von linkfeger-cli) $(deb_von linkfeger)"
