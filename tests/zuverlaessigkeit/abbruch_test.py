#!/usr/bin/env python3
"""Crash safety: linkfeger-cli is killed with SIGKILL at every change it
makes to the disk while it converts a generated site, one kill point per run.

  abbruch_test.py LINKFEGER_CLI ABBRUCHPUNKTE_SO BAUM_PY [HOECHSTENS]

ABBRUCHPUNKTE_SO is the LD_PRELOAD library that kills the program right before
its n-th change (creating, writing, renaming, deleting). After each kill:
- no content is lost: every original file still exists (by its inode, so
  under its old, temporary or new name, or as a backup) with its bytes;
- a second run ends normally and brings the tree to the end state of an
  uninterrupted run on a copy: the same names and the same contents;
- --undo with the journal of the killed run brings back the tree as it was
  (on a copy of the killed tree, apart from the second run).
A journal keeps a run to one page worker; so the same is done, at an even
spread of a quarter as many kill points, for runs with four workers and no
journal (and so no undo), where several pages may be under way at the kill.

The engine, killed between the two renames of an entry or between making
the backup and putting the work file in place, leaves an entry under its
temporary ".argh!" name or the new page in its work file; the second run
finishes that step. With LINKFEGER_STRENG=1 (as CTest runs it) any
difference fails the test; without it, kill points whose only difference is
such an unfinished step are counted and checked against exactly that
pattern, for comparing builds that do not finish them. So does an undo that brings everything back but ends with
status 3. HOECHSTENS (default 400) caps the kill points; above it,
an even spread of them is used.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import baum  # noqa: E402

TEMPORAER = b".argh!"
ARBEIT = b".lfg.tmp"
SICHERUNG = b".lfg.bak"


def ohne_luecken(zustand):
    """`zustand` as it would be had the interrupted step been finished: an
    entry under its temporary name under its new name, and a work file whose
    page is gone in the page's place."""
    abgebildet = {}
    for pfad, wert in zustand.items():
        teile = [t[:-len(TEMPORAER)] if t.endswith(TEMPORAER) else t
                 for t in pfad.split(b"/")]
        abgebildet[b"/".join(teile)] = wert
    for pfad in [p for p in abgebildet if p.endswith(ARBEIT)]:
        seite = pfad[:-len(ARBEIT)]
        if seite not in abgebildet:
            abgebildet[seite] = abgebildet.pop(pfad)
    return abgebildet


def unterschiede(zustand, referenz):
    return sorted(p for p in set(zustand) | set(referenz)
                  if zustand.get(p) != referenz.get(p))


def nur_luecken(zustand, referenz):
    """True when `zustand` differs from `referenz` only by the unfinished
    steps: once they are mapped back, every difference left is a page that a
    second run could not find under its temporary name, so it holds its
    original bytes and has no backup."""
    abgebildet = ohne_luecken(zustand)
    for pfad in unterschiede(abgebildet, referenz):
        if pfad.endswith(SICHERUNG) and pfad not in abgebildet:
            seite = pfad[:-len(SICHERUNG)]
            if abgebildet.get(seite) == referenz.get(pfad):
                continue
        if pfad in abgebildet and abgebildet[pfad] == referenz.get(pfad + SICHERUNG):
            continue
        return False
    return True


def verteilt(anzahl, hoechstens):
    """The kill points 1 .. `anzahl`, or an even spread of `hoechstens` of
    them."""
    if anzahl <= hoechstens:
        return list(range(1, anzahl + 1))
    return sorted({1 + (i * (anzahl - 1)) // (hoechstens - 1) for i in range(hoechstens)})


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    cli, bibliothek, erzeuger = (os.path.abspath(a) for a in sys.argv[1:4])
    hoechstens = int(sys.argv[4]) if len(sys.argv) == 5 else 400
    streng = os.environ.get("LINKFEGER_STRENG") == "1"

    arbeit = tempfile.mkdtemp(prefix="linkfeger-abbruch-")
    try:
        original = os.path.join(arbeit, "original")
        subprocess.run([sys.executable, erzeuger, "--seed", "11", "--eintraege", "90",
                        "--html-anteil", "0.3", "--tiefe", "3", "--latin1-anteil", "0.2",
                        original], check=True, stdout=subprocess.DEVNULL)
        # An ASan build of the program accepts the library in front of its
        # runtime.
        asan = os.environ.get("ASAN_OPTIONS", "")
        vorladen = {"LD_PRELOAD": bibliothek,
                    "ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0"}

        referenz_baum = os.path.join(arbeit, "referenz")
        baum.kopiere(original, referenz_baum)
        zaehler = os.path.join(arbeit, "anzahl")
        r = baum.lauf([cli, "--journal", os.path.join(arbeit, "referenz.jsonl"),
                       referenz_baum],
                      umgebung={**vorladen, "LINKFEGER_ABBRUCH_ZAEHLER": zaehler})
        if r.status != 0:
            print("FEHLER: der ununterbrochene Lauf: %r" % r, file=sys.stderr)
            return 1
        with open(zaehler) as f:
            anzahl = int(f.read())
        referenz = baum.endzustand(baum.abbild(referenz_baum))
        anfang = baum.endzustand(baum.abbild(original))

        punkte = verteilt(anzahl, hoechstens)
        print("%d Änderungen im ununterbrochenen Lauf; %d Abbruchpunkte" %
              (anzahl, len(punkte)))

        fehler = []
        luecken = 0
        vorsichtig = []
        lauf_baum = os.path.join(arbeit, "lauf")
        journal = os.path.join(arbeit, "lauf.jsonl")
        for punkt in punkte:
            shutil.rmtree(lauf_baum, ignore_errors=True)
            if os.path.exists(journal):
                os.unlink(journal)
            baum.kopiere(original, lauf_baum)
            vorher = baum.abbild(lauf_baum)

            r = baum.lauf([cli, "--journal", journal, lauf_baum],
                          umgebung={**vorladen, "LINKFEGER_ABBRUCH_VOR": str(punkt)})
            if r.status != -signal.SIGKILL:
                fehler.append("Punkt %d: nicht abgebrochen: %r" % (punkt, r))
                continue
            verloren = baum.verlorene_dateien(vorher, baum.abbild(lauf_baum))
            if verloren:
                fehler.append("Punkt %d: verloren oder verändert: %r" % (punkt, verloren[:3]))
                continue

            # The journal of the killed run takes the tree back to what it was.
            zweiter_baum = os.path.join(arbeit, "zweiter")
            shutil.rmtree(zweiter_baum, ignore_errors=True)
            baum.kopiere(lauf_baum, zweiter_baum)
            if os.path.exists(journal):
                r = baum.lauf([cli, "--undo", journal])
            else:
                # Killed before the journal was made: nothing has happened.
                r = baum.Ergebnis(0, "", "", 0, 0)
            zurueck = baum.endzustand(baum.abbild(lauf_baum))
            if r.status not in (0, 3):
                fehler.append("Punkt %d: --undo: %r" % (punkt, r))
            elif zurueck != anfang:
                fehler.append("Punkt %d: --undo bringt nicht den alten Baum zurück: %r" %
                              (punkt, unterschiede(zurueck, anfang)[:4]))
            elif r.status == 3:
                # Everything is back, and yet the undo reports a problem: a
                # step the kill cut off before its outcome was written.
                if streng:
                    fehler.append("Punkt %d: --undo meldet Probleme: %r" % (punkt, r))
                else:
                    vorsichtig.append(punkt)

            r = baum.lauf([cli, zweiter_baum])
            zustand = baum.endzustand(baum.abbild(zweiter_baum))
            if r.status not in (0, 3):
                fehler.append("Punkt %d: zweiter Lauf: %r" % (punkt, r))
            elif zustand != referenz:
                if not streng and nur_luecken(zustand, referenz):
                    luecken += 1
                else:
                    fehler.append("Punkt %d: anderer Endzustand als ohne Abbruch: %r" %
                                  (punkt, unterschiede(zustand, referenz)[:4]))

        # Four page workers, killed at a spread of their changes: a journal
        # keeps a run to one worker, so these runs have none (and no undo).
        # Several pages may be under way at the kill, each at its own step;
        # nothing is lost, and a second run with four workers finishes every
        # one and reaches the end state of the uninterrupted run.
        parallel_baum = os.path.join(arbeit, "parallel")
        baum.kopiere(original, parallel_baum)
        r = baum.lauf([cli, "-j", "4", parallel_baum],
                      umgebung={**vorladen, "LINKFEGER_ABBRUCH_ZAEHLER": zaehler})
        if r.status != 0 or baum.endzustand(baum.abbild(parallel_baum)) != referenz:
            fehler.append("-j 4 ohne Abbruch: %r" % r)
        with open(zaehler) as f:
            parallel_anzahl = int(f.read())
        parallel_punkte = verteilt(parallel_anzahl, max(2, hoechstens // 4))
        print("%d Änderungen mit -j 4; %d Abbruchpunkte" %
              (parallel_anzahl, len(parallel_punkte)))
        parallel_luecken = 0
        for punkt in parallel_punkte:
            shutil.rmtree(parallel_baum, ignore_errors=True)
            baum.kopiere(original, parallel_baum)
            vorher = baum.abbild(parallel_baum)
            r = baum.lauf([cli, "-j", "4", parallel_baum],
                          umgebung={**vorladen, "LINKFEGER_ABBRUCH_VOR": str(punkt)})
            if r.status != -signal.SIGKILL:
                fehler.append("-j 4, Punkt %d: nicht abgebrochen: %r" % (punkt, r))
                continue
            verloren = baum.verlorene_dateien(vorher, baum.abbild(parallel_baum))
            if verloren:
                fehler.append("-j 4, Punkt %d: verloren oder verändert: %r" %
                              (punkt, verloren[:3]))
                continue
            r = baum.lauf([cli, "-j", "4", parallel_baum])
            zustand = baum.endzustand(baum.abbild(parallel_baum))
            if r.status not in (0, 3):
                fehler.append("-j 4, Punkt %d: zweiter Lauf: %r" % (punkt, r))
            elif zustand != referenz:
                if not streng and nur_luecken(zustand, referenz):
                    parallel_luecken += 1
                else:
                    fehler.append("-j 4, Punkt %d: anderer Endzustand als ohne Abbruch: %r" %
                                  (punkt, unterschiede(zustand, referenz)[:4]))
        print("%d Abbruchpunkte mit -j 4, %d davon mit einem unterbrochenen Schritt, den "
              "der zweite Lauf nicht vollendet" % (len(parallel_punkte), parallel_luecken))

        # --undo killed at each of its changes: a second --undo finishes the
        # rest, with status 0 and no problem, and reaches exactly the tree
        # before the run; a third changes nothing and says so.
        referenz_journal = os.path.join(arbeit, "referenz.jsonl")
        umgewandelt = os.path.join(arbeit, "umgewandelt")
        baum.kopiere(referenz_baum, umgewandelt)
        r = baum.lauf([cli, "--undo", referenz_journal],
                      umgebung={**vorladen, "LINKFEGER_ABBRUCH_ZAEHLER": zaehler})
        if r.status != 0 or baum.endzustand(baum.abbild(referenz_baum)) != anfang:
            fehler.append("--undo ohne Abbruch: %r" % r)
        with open(zaehler) as f:
            undo_anzahl = int(f.read())
        undo_punkte = verteilt(undo_anzahl, hoechstens)
        print("%d Änderungen von --undo; %d Abbruchpunkte" % (undo_anzahl, len(undo_punkte)))
        for punkt in undo_punkte:
            shutil.rmtree(referenz_baum, ignore_errors=True)
            baum.kopiere(umgewandelt, referenz_baum)
            r = baum.lauf([cli, "--undo", referenz_journal],
                          umgebung={**vorladen, "LINKFEGER_ABBRUCH_VOR": str(punkt)})
            if r.status != -signal.SIGKILL:
                fehler.append("Undo-Punkt %d: nicht abgebrochen: %r" % (punkt, r))
                continue
            for mal in ("zweites", "drittes"):
                r = baum.lauf([cli, "--undo", referenz_journal])
                zurueck = baum.endzustand(baum.abbild(referenz_baum))
                if r.status != 0 or r.fehler:
                    fehler.append("Undo-Punkt %d: %s --undo: %r" % (punkt, mal, r))
                    break
                if zurueck != anfang:
                    fehler.append("Undo-Punkt %d: %s --undo bringt nicht den alten Baum "
                                  "zurück: %r" % (punkt, mal, unterschiede(zurueck, anfang)[:4]))
                    break
                if mal == "drittes" and "0 Namen zurückbenannt und 0 Dateien" not in r.ausgabe:
                    fehler.append("Undo-Punkt %d: drittes --undo tat etwas: %r" % (punkt, r))

        print("%d Abbruchpunkte: %d ohne Verlust und mit demselben Endzustand, %d mit "
              "einem unterbrochenen Schritt, den der zweite Lauf nicht vollendet, "
              "%d fehlerhaft" % (len(punkte), len(punkte) - luecken - len(fehler),
                                 luecken, len(fehler)))
        if vorsichtig:
            print("%d Abbruchpunkte, nach denen --undo alles zurückbringt und doch mit "
                  "Status 3 ein Problem meldet (z. B. Punkt %d)" % (len(vorsichtig), vorsichtig[0]))
        for f in fehler[:20]:
            print("FEHLER: " + f, file=sys.stderr)
        return 1 if fehler else 0
    finally:
        shutil.rmtree(arbeit, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
