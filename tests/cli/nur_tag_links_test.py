#!/usr/bin/env python3
"""--nur-tag-links is the classic rewriting, byte for byte: over generated
Windows-made sites (tests/support/baum.py), `linkfeger-cli --nur-tag-links`
must leave exactly the tree, and print exactly the report line, that
linkfeger-cli left and printed without any option while the classic
rewriting was its default. The pictures of those runs are kept below as
SHA-256 digests.

  nur_tag_links_test.py LINKFEGER_CLI BAUM_PY
  nur_tag_links_test.py LINKFEGER_CLI BAUM_PY --aufnehmen OPTION...

With --aufnehmen, the digests of runs with OPTION... (none for the old
default) are printed instead of checked.

Each tree gets a small Dreamweaver/FrontPage site of its own beside the
generated pages (a rollover with an external script, an image map, an
iframe, references in single quotes and without quotes, a stylesheet), whose
references only the rewriting of every reference changes. Each tree is also
converted with no option at all, which must differ from the classic run, so
that the check notices a --nur-tag-links that is ignored.
"""

import hashlib
import importlib.util
import os
import subprocess
import sys
import tempfile

# The trees: baum.py arguments, and the digest of tree and report line after
# the classic run.
BAEUME = [
    (["--seed", "1", "--eintraege", "600", "--html-anteil", "0.3", "--tiefe", "4"],
     "70ec39e4fb33634f474912b79c51a362bcf991d25bd44eb3f4625b1fb249f126"),
    (["--seed", "2", "--eintraege", "600", "--html-anteil", "0.5", "--latin1-anteil",
      "0.4", "--kollisionen"],
     "eae9bf2eca02138b0b41f008b2a83767cea7d710964708e87cdab5f236edb183"),
    (["--seed", "3", "--eintraege", "300", "--html-anteil", "0.8", "--normal-anteil",
      "0.5"],
     "32fdd2553d1fbcd1d54ed592a396a727d527561fd45ac2d16c4791fdc9b42a22"),
    (["--seed", "4"], "ad3a5530bef980b850b4ce04fc6da6d87687abfb9a2e234f789751eca2fb07fa"),
]


# Beside the generated pages: references the classic rewriting leaves alone.
BEISPIELSITE = {
    "Verein/Start.HTM": b"""<HTML><HEAD><TITLE>Verein</TITLE>\r
<SCRIPT LANGUAGE="JavaScript" SRC="Skripte/Menue.JS"></SCRIPT>\r
<LINK REL="stylesheet" HREF="Format.CSS">\r
</HEAD>\r
<BODY BACKGROUND="Bilder/Hinter Grund.GIF" onLoad="MM_preloadImages('Bilder/Knopf An.GIF')">\r
<A HREF="Seite Zwei.htm" onMouseOver="MM_swapImage('K1','','Bilder/Knopf An.GIF',1)"><IMG NAME="K1" SRC='Bilder/Knopf Aus.GIF'></A>\r
<IMG SRC="Bilder/Karte.GIF" USEMAP="#Karte"><MAP NAME="Karte"><AREA SHAPE=rect COORDS="0,0,9,9" HREF="Seite%20Zwei.htm"></MAP>\r
<IFRAME SRC="Seite Zwei.htm"></IFRAME><a href=Seite%20Zwei.htm>Weiter</a>\r
</BODY></HTML>\r
""",
    "Verein/Seite Zwei.htm": b"<html><body><a href='Start.HTM'>Start</a></body></html>\r\n",
    "Verein/Format.CSS": b".Kopf { background: url(Bilder/Hinter%20Grund.GIF) }\r\n",
    "Verein/Skripte/Menue.JS": b"function MM_swapImgRestore() {}\r\n",
    "Verein/Bilder/Hinter Grund.GIF": b"GIF89a",
    "Verein/Bilder/Knopf An.GIF": b"GIF89a",
    "Verein/Bilder/Knopf Aus.GIF": b"GIF89a",
    "Verein/Bilder/Karte.GIF": b"GIF89a",
}


def lade_baum(pfad):
    spec = importlib.util.spec_from_file_location("baum", pfad)
    modul = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(modul)
    return modul


def bild(baum, wurzel, bericht):
    """The digest of the tree's names and contents and of the report line.
    Which of two clashing names wins depends on the listing's order, but
    the generator gives clashing files the same content, so the picture
    does not."""
    summe = hashlib.sha256()
    for pfad, (art, inhalt) in sorted(baum.endzustand(baum.abbild(wurzel)).items()):
        summe.update(repr((pfad, art, inhalt)).encode())
    summe.update(bericht.encode())
    return summe.hexdigest()


def wandle(programm, baum_py, baum, argumente, optionen, arbeit, name):
    wurzel = os.path.join(arbeit, name)
    subprocess.run([sys.executable, baum_py, wurzel] + argumente, check=True,
                   stdout=subprocess.DEVNULL)
    for name, inhalt in BEISPIELSITE.items():
        pfad = os.path.join(wurzel, name)
        os.makedirs(os.path.dirname(pfad), exist_ok=True)
        with open(pfad, "xb") as datei:
            datei.write(inhalt)
    lauf = subprocess.run([programm, "-q"] + optionen + ["--", wurzel], capture_output=True)
    # 3: clashes leave names behind, which is no failure of the run.
    if lauf.returncode not in (0, 3):
        raise SystemExit("%s %s: Status %d\n%s" % (name, optionen, lauf.returncode,
                                                   lauf.stderr.decode(errors="replace")))
    bericht = lauf.stdout.decode(errors="replace").splitlines()[0]
    return bild(baum, wurzel, bericht), bericht


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    programm, baum_py = sys.argv[1], sys.argv[2]
    aufnehmen = len(sys.argv) > 3 and sys.argv[3] == "--aufnehmen"
    baum = lade_baum(baum_py)
    fehler = []
    with tempfile.TemporaryDirectory(prefix="linkfeger-nur-tag-links-") as arbeit:
        for nummer, (argumente, erwartet) in enumerate(BAEUME):
            if aufnehmen:
                digest, bericht = wandle(programm, baum_py, baum, argumente, sys.argv[4:],
                                         arbeit, "a%d" % nummer)
                print("%r: %s  (%s)" % (argumente, digest, bericht))
                continue
            klassisch, bericht = wandle(programm, baum_py, baum, argumente,
                                        ["--nur-tag-links"], arbeit, "k%d" % nummer)
            if klassisch != erwartet:
                fehler.append("%r: --nur-tag-links gibt %s (%s), erwartet %s" %
                              (argumente, klassisch, bericht, erwartet))
            alle, _ = wandle(programm, baum_py, baum, argumente, [], arbeit, "v%d" % nummer)
            if alle == klassisch:
                fehler.append("%r: ohne Option dasselbe wie mit --nur-tag-links" % (argumente,))
    for zeile in fehler:
        print(zeile, file=sys.stderr)
    return 1 if fehler else 0


if __name__ == "__main__":
    sys.exit(main())
