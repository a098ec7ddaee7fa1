#!/usr/bin/env python3
"""--pruefe on several threads gives what it gives on one, byte for byte:
over generated Windows-made sites (tests/support/baum.py) and one dense
with references that lead nowhere (more than the run lists), before and after
a run, `linkfeger-cli --pruefe -j N` must print exactly the list, the
summary and the problems, with exactly the exit code, of `--pruefe -j 1`,
in the plain form, with -v and in --json. The run itself must print the
same count and list of references that lead nowhere with -j N as with
-j 1 (its check takes the run's number of workers), and so must the dry
run.

  pruefe_faeden_test.py LINKFEGER_CLI BAUM_PY
"""

import json
import os
import subprocess
import sys
import tempfile

BAEUME = [
    ["--seed", "1", "--eintraege", "800", "--html-anteil", "0.4", "--tiefe", "4"],
    ["--seed", "2", "--eintraege", "800", "--html-anteil", "0.5", "--latin1-anteil", "0.4",
     "--kollisionen"],
    ["--seed", "3", "--eintraege", "400", "--html-anteil", "0.8", "--normal-anteil", "0.5"],
    "dicht",
]
FAEDEN = ["2", "5", "16"]
FORMEN = [[], ["-v"], ["--json"], ["--json", "-v"]]


def baue_dicht(wurzel):
    """A site of rollover pages dense with images that are missing: more in
    each page than a worker may hold before its page is the next one, and
    more in all than the run lists."""
    for ordner in ["", "Unter Seiten", "Unter Seiten/Tiefer"]:
        os.makedirs(os.path.join(wurzel, ordner, "Bilder"))
        with open(os.path.join(wurzel, ordner, "Bilder", "Knopf 1.GIF"), "wb") as f:
            f.write(b"GIF89a")
        for seite in range(3):
            zeilen = [b"<HTML><BODY>"]
            for i in range(2000):
                zeilen.append(
                    b'<A HREF="Seite %d.HTM" onMouseOver="this.src=\'Bilder/Knopf %d an.GIF\'">'
                    b'<IMG SRC="Bilder/Knopf %d.GIF" NAME="k%d"></A>' % (seite, i, i, i))
            zeilen.append(b"</BODY></HTML>")
            with open(os.path.join(wurzel, ordner, "Seite %d.HTM" % seite), "wb") as f:
                f.write(b"\r\n".join(zeilen))


def lauf(argumente):
    p = subprocess.run(argumente, capture_output=True)
    return p.returncode, p.stdout, p.stderr


def main():
    programm, baum_py = sys.argv[1], sys.argv[2]
    fehler = 0
    gelistet = 0
    with tempfile.TemporaryDirectory() as arbeit:
        for nummer, argumente in enumerate(BAEUME):
            vorher = os.path.join(arbeit, "b%d" % nummer)
            if argumente == "dicht":
                baue_dicht(vorher)
            else:
                subprocess.run([sys.executable, baum_py, vorher] + argumente, check=True,
                               stdout=subprocess.DEVNULL)
            # The run, once with one worker and once with several, on copies:
            # the same references that lead nowhere, in the same order (the
            # order of its other events is the workers' affair).
            berichte = {}
            for jobs in ["1"] + FAEDEN[-1:]:
                kopie = os.path.join(arbeit, "k%d_%s" % (nummer, jobs))
                subprocess.run(["cp", "-a", vorher, kopie], check=True)
                code, aus, _ = lauf([programm, "-q", "--json", "-j", jobs, "--", kopie])
                leer = json.loads(aus)["leerverweise"]
                berichte[jobs] = (code, json.dumps(leer).replace(kopie, "WURZEL"))
            if argumente == "dicht":
                leer = json.loads(berichte["1"][1])
                if leer["anzahl"] != 9 * 1999 or len(leer["liste"]) + leer["ausgelassen"] \
                        != leer["anzahl"] or leer["ausgelassen"] == 0:
                    print("dichter Baum: %d ins Leere, %d gelistet, %d ausgelassen" %
                          (leer["anzahl"], len(leer["liste"]), leer["ausgelassen"]))
                    fehler += 1
            if berichte["1"] != berichte[FAEDEN[-1]]:
                print("Baum %s: der Lauf mit -j %s zählt anders ins Leere als mit -j 1" %
                      (argumente, FAEDEN[-1]))
                fehler += 1
            # The dry run's check too, over the simulated tree.
            probe = [lauf([programm, "-q", "-n", "--json", "-j", jobs, "--", vorher])
                     for jobs in ["1", FAEDEN[-1]]]
            probe = [(code, json.dumps(json.loads(aus)["leerverweise"])) for code, aus, _ in probe]
            if probe[0] != probe[1] or json.loads(probe[0][1])["anzahl"] == 0:
                print("Baum %s: der Probelauf mit -j %s zählt anders ins Leere als mit -j 1" %
                      (argumente, FAEDEN[-1]))
                fehler += 1
            nachher = os.path.join(arbeit, "k%d_1" % nummer)
            for wurzel in [vorher, nachher]:
                for form in FORMEN:
                    einer = lauf([programm, "--pruefe", "-j", "1"] + form + ["--", wurzel])
                    if einer[0] == 3:
                        gelistet += 1
                    for n in FAEDEN:
                        mehrere = lauf([programm, "--pruefe", "-j", n] + form + ["--", wurzel])
                        if mehrere != einer:
                            print("Baum %s, %s, %s: -j %s gibt anderes als -j 1" %
                                  (argumente, wurzel, " ".join(form), n))
                            fehler += 1
    if gelistet < len(BAEUME) * len(FORMEN):
        print("zu wenige Bäume mit Verweisen ins Leere: %d" % gelistet)
        fehler += 1
    if fehler:
        sys.exit(1)
    print("gleich")


if __name__ == "__main__":
    main()
