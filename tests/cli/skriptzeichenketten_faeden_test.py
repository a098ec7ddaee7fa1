#!/usr/bin/env python3
"""With several page workers, a script string is rewritten exactly as with
one: a Dreamweaver site whose rollover pages, listed before the image
folder, name its images in onLoad/onMouseOver strings and in an external
script, while the walk renames that folder and its images beside the
workers' lookups. Each run with -j 4 must leave the same tree, byte for
byte, as the run with -j 1; repeated, since a lookup that takes a stale
listing does so only when it meets the walk's rename.

  skriptzeichenketten_faeden_test.py LINKFEGER_CLI
"""

import os
import shutil
import subprocess
import sys
import tempfile

RUNDEN = 60


def baue(wurzel):
    seite = (
        "<HTML><HEAD><SCRIPT LANGUAGE=\"JavaScript\" SRC=\"Skripte/Menue.JS\"></SCRIPT></HEAD>\r\n"
        "<BODY onLoad=\"MM_preloadImages('Bilder/Knopf An.GIF','Bilder/Archiv 2004/Foto.JPG')\">\r\n"
        "<A HREF=\"Unter Seiten/Kontakt.htm\" "
        "onMouseOver=\"MM_swapImage('K1','','Bilder/Knopf An.GIF',1)\" "
        "onMouseOut=\"MM_swapImgRestore()\"><IMG NAME=\"K1\" SRC=\"Bilder/Knopf Aus.GIF\"></A>\r\n"
        "<MAP NAME=\"Karte\"><AREA SHAPE=\"rect\" COORDS=\"0,0,9,9\" HREF=\"Unter Seiten/Kontakt.htm\" "
        "onMouseOver=\"bild.src='Bilder/Archiv 2004/Foto.JPG'\"></MAP>\r\n"
        "</BODY></HTML>\r\n")
    dateien = {
        "Bilder/Knopf An.GIF": "GIF89a",
        "Bilder/Knopf Aus.GIF": "GIF89a",
        "Bilder/Logo.GIF": "GIF89a",
        "Bilder/logo.gif": "GIF87a",
        "Bilder/Archiv 2004/Foto.JPG": "JFIF",
        "Skripte/Menue.JS": "var Menue = [{url:'Bilder/Knopf An.GIF'}];\r\n",
        "Unter Seiten/Kontakt.htm":
            "<html><body onload=\"MM_preloadImages('../Bilder/Knopf Aus.GIF')\"></body></html>\r\n",
    }
    dateien.update({
        "Index.HTM": seite,
        "Klassen/Laufschrift.class": "\u00ca",
        "Bilder/Hinter Grund.GIF": "GIF",
        "Skript.htm": "<html><head><script language=\"JavaScript\">\r\n"
                      "var bild = 'bilder/knopf an.gif';\r\n</script></head>"
                      "<body onload=\"MM_swapImage('x','','Bilder/Knopf Aus.gif',1)\"></body></html>\r\n",
        "Basis.htm": "<html><head><base href=\"Unter Seiten/\"></head><body>"
                     "<a href=\"Kontakt.htm\">da</a><img src=\"/Bilder/Logo.GIF\"></body></html>",
        "Format.CSS": ".Kopf { background: url(Bilder/Hinter%20Grund.GIF) }\r\n",
    })
    for n in range(1, 7):
        dateien["Seite %d.HTM" % n] = seite
    for name, inhalt in dateien.items():
        pfad = os.path.join(wurzel, name)
        os.makedirs(os.path.dirname(pfad), exist_ok=True)
        with open(pfad, "w", newline="") as f:
            f.write(inhalt)


def bild(wurzel):
    ergebnis = {}
    for ordner, _, dateien in os.walk(wurzel):
        for name in dateien:
            pfad = os.path.join(ordner, name)
            with open(pfad, "rb") as f:
                ergebnis[os.path.relpath(pfad, wurzel)] = f.read()
    return ergebnis


def lauf(cli, vorlage, ziel, jobs):
    shutil.copytree(vorlage, ziel, symlinks=True)
    ende = subprocess.run([cli, "-q", "-j", jobs, ziel], capture_output=True)
    if ende.returncode not in (0, 3):
        sys.exit("linkfeger-cli -j %s: Status %d\n%s" % (jobs, ende.returncode, ende.stderr.decode()))
    ergebnis = bild(ziel)
    shutil.rmtree(ziel)
    return ergebnis


def main():
    cli = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        vorlage = os.path.join(tmp, "vorlage")
        baue(vorlage)
        erwartet = lauf(cli, vorlage, os.path.join(tmp, "eins"), "1")
        assert any(b"bilder/knopfan.gif" in v for v in erwartet.values()), "nichts umgeschrieben"
        for runde in range(RUNDEN):
            ergebnis = lauf(cli, vorlage, os.path.join(tmp, "vier"), "4")
            if ergebnis != erwartet:
                for name in sorted(set(erwartet) | set(ergebnis)):
                    if erwartet.get(name) != ergebnis.get(name):
                        print("Runde %d, %s:\n  -j 1: %r\n  -j 4: %r" %
                              (runde, name, erwartet.get(name), ergebnis.get(name)))
                sys.exit(1)
    print("%d Läufe mit -j 4 wie einer mit -j 1" % RUNDEN)


if __name__ == "__main__":
    main()
