#!/usr/bin/env bash
# The manual pages as the build installs them: each names "Linkfeger
# VERSION" in its title line, keeps no placeholder of the build, and groff
# formats it without a single warning (-ww), long lines and characters
# included.
#
# Usage: tests/handbuchseiten.sh VERSION SEITE...
set -uo pipefail
version=$1
shift
schlecht=0
for seite in "$@"; do
  if [ ! -f "$seite" ]; then
    echo "$seite fehlt" >&2
    schlecht=1
    continue
  fi
  titel=$(grep -m1 '^\.TH ' "$seite")
  case $titel in
    *"\"Linkfeger $version\""*) ;;
    *)
      echo "$seite: die Titelzeile nennt nicht \"Linkfeger $version\": $titel" >&2
      schlecht=1
      ;;
  esac
  if grep -n '@[A-Z_]*@' "$seite" >&2; then
    echo "$seite: ein Platzhalter ist stehen geblieben" >&2
    schlecht=1
  fi
  warnungen=$(groff -man -ww -z "$seite" 2>&1)
  if [ -n "$warnungen" ]; then
    printf '%s\n' "$warnungen" >&2
    schlecht=1
  fi
done
exit $schlecht
