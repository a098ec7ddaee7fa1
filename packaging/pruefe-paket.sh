#!/usr/bin/env bash
# Builds the Debian package from a Release build and checks it as a user meets
# it: the menu entry passes desktop-file-validate, lintian reports no errors,
# the package installs with dpkg -i, /usr/bin/linkfeger-cli --version names the
# version, and dpkg -r and dpkg -P leave none of its files behind.
#
# Usage: packaging/pruefe-paket.sh [build directory]   (default build/paket)
# Installs and removes the package linkfeger on this machine, so it runs as
# root (CI) or calls sudo for dpkg. A linkfeger package that is already there,
# from an earlier run or otherwise, is purged first. Expects the packages of
# scripts/installiere-pakete.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
wurzel=$PWD
bau=$(realpath -m "${1:-$wurzel/build/paket}")
paket=linkfeger

fehler() {
  echo "pruefe-paket: $*" >&2
  exit 1
}
schritt() { echo "== pruefe-paket: $*"; }
als_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
zustand() { # installed, config-files, ... or empty when dpkg never saw it
  dpkg-query -W -f='${db:Status-Status}' "$paket" 2>/dev/null || true
}
entferne_altes_paket() {
  case $(zustand) in
    '' | not-installed) ;;
    *)
      schritt "entferne das schon installierte Paket $paket"
      als_root dpkg --purge "$paket"
      ;;
  esac
}

version=$(sed -n 's/^project(Linkfeger VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fehler "keine Version in CMakeLists.txt gefunden"
deb=$bau/${paket}_${version}_$(dpkg --print-architecture).deb

schritt "baue Release in $bau"
# Debian's hardening flags, as a package built by dpkg-buildpackage gets them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$wurzel" -B "$bau" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLINKFEGER_GUI=ON -DLINKFEGER_TESTS=OFF -DLINKFEGER_BENCH=OFF \
  -DLINKFEGER_FUZZ=OFF -DLINKFEGER_SANITIZE=OFF \
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
cmake --build "$bau" -j "$(nproc)"

schritt "baue das Paket"
rm -rf "$bau"/*.deb "$bau/_CPack_Packages"
(cd "$bau" && cpack -G DEB)
[ -f "$deb" ] || fehler "cpack hat $deb nicht gebaut"
dpkg-deb --info "$deb"

schritt "prüfe den Inhalt"
mapfile -t dateien < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|')
printf '%s\n' "${dateien[@]}"
for pflicht in \
  /usr/bin/linkfeger /usr/bin/linkfeger-cli \
  /usr/share/man/man1/linkfeger.1.gz /usr/share/man/man1/linkfeger-cli.1.gz \
  /usr/share/applications/linkfeger.desktop \
  /usr/share/icons/hicolor/32x32/apps/linkfeger.png \
  /usr/share/doc/linkfeger/copyright /usr/share/doc/linkfeger/changelog.gz; do
  printf '%s\n' "${dateien[@]}" | grep -xF "$pflicht" >/dev/null ||
    fehler "$pflicht fehlt im Paket"
done
abhaengig=$(dpkg-deb --field "$deb" Depends)
grep -q 'libc6' <<<"$abhaengig" || fehler "Depends ohne libc6: '$abhaengig'"
auspack=$(mktemp -d)
trap 'rm -rf "$auspack"' EXIT
dpkg-deb --extract "$deb" "$auspack"
for programm in linkfeger linkfeger-cli; do
  art=$(file -b "$auspack/usr/bin/$programm")
  case $art in
    *ELF*", stripped"*) ;;
    *) fehler "/usr/bin/$programm ist nicht gestrippt: $art" ;;
  esac
done

schritt "desktop-file-validate"
desktop-file-validate packaging/linkfeger.desktop
desktop-file-validate "$auspack/usr/share/applications/linkfeger.desktop"

schritt "lintian"
# Exit code 1 means a tag at --fail-on level; anything else is lintian itself.
lintian_rc=0
lintian_ausgabe=$(lintian --display-info --fail-on error "$deb" 2>&1) || lintian_rc=$?
[ -z "$lintian_ausgabe" ] || printf '%s\n' "$lintian_ausgabe"
if grep -q '^E:' <<<"$lintian_ausgabe" || [ "$lintian_rc" -ne 0 ]; then
  fehler "lintian meldet Fehler (Rückgabewert $lintian_rc)"
fi

schritt "dpkg -i"
entferne_altes_paket
als_root dpkg --install "$deb"
[ "$(zustand)" = installed ] || fehler "$paket ist nach dpkg -i nicht installiert"
for programm in linkfeger linkfeger-cli; do
  if ldd "/usr/bin/$programm" | grep 'not found'; then
    fehler "/usr/bin/$programm findet Bibliotheken nicht"
  fi
done
ausgabe=$(/usr/bin/linkfeger-cli --version) ||
  fehler "/usr/bin/linkfeger-cli --version scheitert"
printf '%s\n' "$ausgabe"
grep -qxF "Linkfeger $version" <<<"$ausgabe" ||
  fehler "/usr/bin/linkfeger-cli --version nennt nicht \"Linkfeger $version\""
if command -v man >/dev/null; then
  man -w linkfeger-cli >/dev/null || fehler "man findet linkfeger-cli nicht"
fi

schritt "dpkg -r und dpkg -P"
als_root dpkg --remove "$paket"
for datei in "${dateien[@]}"; do
  [ ! -e "$datei" ] || fehler "$datei ist nach dpkg -r noch da"
done
als_root dpkg --purge "$paket"
case $(zustand) in
  '' | not-installed) ;;
  *) fehler "$paket ist nach dpkg -P noch im Zustand $(zustand)" ;;
esac
[ ! -e /usr/share/doc/$paket ] || fehler "/usr/share/doc/$paket ist noch da"

schritt "alles in Ordnung: $deb"
