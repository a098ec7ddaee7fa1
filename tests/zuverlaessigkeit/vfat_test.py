#!/usr/bin/env python3
"""linkfeger-cli on a file system that ignores letter case: a vfat image,
loop-mounted (root, mkfs.vfat and a kernel with vfat needed; otherwise the
test is skipped with status 77).

  vfat_test.py LINKFEGER_CLI

Every name is renamed straight to the new one first; where it changes in
letter case alone, vfat sees the entry itself under the new name and refuses,
and the name goes through the temporary one. Either way the end state must be
what the rules give: normal names, a clash left under ".argh!", every content kept,
a second run that changes nothing, and an undo by the journal that brings
every name back as it was.
"""

import os
import shutil
import subprocess
import sys
import tempfile

UEBERSPRINGEN = 77

BAUM = {
    "Index.HTM": b'<A HREF="Bilder/Foto 1.JPG">x</A><A HREF="UEBER UNS.HTM">',
    "INDEX2.HTM": b'<A HREF="Index.HTM">',
    "Bilder/Foto 1.JPG": b"eins",
    "Bilder/Foto\u00a71.JPG": b"zwei",
    "\u00dcber uns.HTM": b"<p>ueber</p>",
    "Neuer Ordner/Datei.TXT": b"d",
    "schon.gut": b"s",
}


def abbild(wurzel):
    bild = {}
    for verz, unter, dateien in os.walk(wurzel):
        for name in unter:
            bild[os.path.relpath(os.path.join(verz, name), wurzel)] = None
        for name in dateien:
            pfad = os.path.join(verz, name)
            with open(pfad, "rb") as f:
                bild[os.path.relpath(pfad, wurzel)] = f.read()
    return bild


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    cli = os.path.abspath(sys.argv[1])
    if os.geteuid() != 0 or shutil.which("mkfs.vfat") is None:
        print("übersprungen: braucht root und mkfs.vfat")
        return UEBERSPRINGEN
    arbeit = tempfile.mkdtemp(prefix="linkfeger-vfat-")
    bild = os.path.join(arbeit, "vfat.img")
    punkt = os.path.join(arbeit, "mnt")
    os.mkdir(punkt)
    eingehaengt = False
    try:
        with open(bild, "wb") as f:
            f.truncate(32 << 20)
        subprocess.run(["mkfs.vfat", bild], check=True, stdout=subprocess.DEVNULL)
        r = subprocess.run(["mount", "-o", "loop,utf8", bild, punkt],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if r.returncode != 0:
            print("übersprungen: das Image lässt sich nicht einhängen")
            return UEBERSPRINGEN
        eingehaengt = True
        site = os.path.join(punkt, "site")
        for name, inhalt in BAUM.items():
            pfad = os.path.join(site, name)
            os.makedirs(os.path.dirname(pfad), exist_ok=True)
            with open(pfad, "wb") as f:
                f.write(inhalt)
        vorher = abbild(site)
        journal = os.path.join(arbeit, "lauf.jsonl")

        fehler = []
        r = subprocess.run([cli, "--journal", journal, site], capture_output=True)
        if r.returncode not in (0, 3):
            fehler.append("erster Lauf: Status %d: %r" % (r.returncode, r.stderr))
        nachher = abbild(site)
        erwartet = {"index.htm", "index.htm.lfg.bak", "index2.htm", "index2.htm.lfg.bak",
                    "bilder", "bilder/foto1.jpg", "bilder/foto1.jpg.argh!", "ueberuns.htm",
                    "neuerordner", "neuerordner/datei.txt", "schon.gut"}
        if set(nachher) != erwartet:
            fehler.append("Namen: %r" % sorted(set(nachher) ^ erwartet))
        geblieben = [v for v in nachher.values() if v is not None]
        for inhalt in (b"eins", b"zwei", b"d", b"s", b"<p>ueber</p>"):
            if inhalt not in geblieben:
                fehler.append("verloren: %r" % inhalt)
        if nachher.get("index.htm") != b'<a href="bilder/foto1.jpg">x</A><a href="ueberuns.htm">':
            fehler.append("index.htm: %r" % nachher.get("index.htm"))

        r = subprocess.run([cli, site], capture_output=True)
        if r.returncode not in (0, 3) or abbild(site) != nachher:
            fehler.append("zweiter Lauf ändert etwas: Status %d" % r.returncode)

        # The second run made no changes of its own; the journal of the first
        # takes everything back.
        r = subprocess.run([cli, "--undo", journal], capture_output=True)
        zurueck = abbild(site)
        if r.returncode not in (0, 3) or zurueck != vorher:
            fehler.append("--undo: Status %d, %r" % (r.returncode,
                                                     sorted(set(zurueck) ^ set(vorher))))
        for f in fehler:
            print("FEHLER: " + f, file=sys.stderr)
        if not fehler:
            print("vfat: Lauf, zweiter Lauf und Rücknahme wie erwartet")
        return 1 if fehler else 0
    finally:
        if eingehaengt:
            subprocess.run(["umount", punkt])
        shutil.rmtree(arbeit, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
