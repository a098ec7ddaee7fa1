#!/usr/bin/env python3
"""Bäume für Tests und Messungen: der Generator einer Website, wie sie unter
Windows entsteht, und die Bilder eines Baums, die die Tests vergleichen.

Als Programm erzeugt es einen Verzeichnisbaum, wie ihn eine unter Windows
gebaute Website mitbringt: Namen in gemischter Schreibweise, mit
Leerzeichen, Umlauten (meist UTF-8, manche als Latin-1-Bytes), "%", "&" und
großgeschriebenen Endungen, und HTML-Seiten (Windows-1252) mit Links auf die
Dateien des Baums in anderer Schreibweise. Derselbe Startwert gibt denselben
Baum.

Beispiele:
  baum.py --eintraege 100000 --ohne-html /tmp/baum
  baum.py --eintraege 20000 --html-anteil 0.5 --html-mb 500 /tmp/html

Nur die Standardbibliothek; gibt zum Schluss eine Zeile mit der Übersicht aus.

Als Modul (import baum) hat es außerdem, für die Zuverlässigkeitstests:
Bilder eines Baums (abbild, endzustand, verlorene_dateien, unnormale_namen),
kopiere und Läufe von linkfeger-cli als Kindprozess mit Grenzen und Frist
(lauf, Ergebnis, ist_absturz).
"""

import argparse
import hashlib
import os
import random
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

# os.fwalk and shutil.rmtree recurse once per level of a tree; the hostile
# trees are 1,000 levels deep.
sys.setrecursionlimit(max(sys.getrecursionlimit(), 20000))

def abbild(wurzel, hash_ab=16 << 20):
    """Every entry below `wurzel`: relative path (bytes) -> (kind, inode,
    content). Kind is "d", "f" or "l"; content is the bytes of a file (its
    SHA-256 from `hash_ab` bytes on), the target of a link, None for a
    directory. Works through directory descriptors, so paths longer than
    PATH_MAX are no obstacle; a file only its owner may write is read all
    the same."""
    bild = {}
    for verzeichnis, unterverzeichnisse, dateien, fd in os.fwalk(
            os.fsencode(wurzel), follow_symlinks=False):
        relativ_verz = os.path.relpath(verzeichnis, os.fsencode(wurzel))
        for name in unterverzeichnisse + dateien:
            relativ = os.path.normpath(os.path.join(relativ_verz, name))
            st = os.lstat(name, dir_fd=fd)
            if stat.S_ISLNK(st.st_mode):
                bild[relativ] = ("l", st.st_ino, os.readlink(name, dir_fd=fd))
            elif stat.S_ISDIR(st.st_mode):
                bild[relativ] = ("d", st.st_ino, None)
            else:
                bild[relativ] = ("f", st.st_ino, _inhalt(name, fd, st, hash_ab))
    return bild


def _inhalt(name, fd, st, hash_ab):
    try:
        datei = os.open(name, os.O_RDONLY | os.O_NOFOLLOW, dir_fd=fd)
    except PermissionError:
        os.chmod(name, st.st_mode | stat.S_IRUSR, dir_fd=fd)
        try:
            datei = os.open(name, os.O_RDONLY | os.O_NOFOLLOW, dir_fd=fd)
        finally:
            os.chmod(name, st.st_mode, dir_fd=fd)
    with os.fdopen(datei, "rb") as f:
        if st.st_size < hash_ab:
            return f.read()
        summe = hashlib.sha256()
        for block in iter(lambda: f.read(1 << 20), b""):
            summe.update(block)
        return "sha256:" + summe.hexdigest()


KOPIERT = set(b"!#()+-./:_~0123456789abcdefghijklmnopqrstuvwxyz")


def unnormale_namen(bild):
    """Entries whose own name holds a character that the normalization does
    not copy: what a complete run leaves behind cannot look like that."""
    return sorted(p for p in bild if not set(os.path.basename(p)) <= KOPIERT)


def verlorene_dateien(vorher, nachher):
    """The files of picture `vorher` whose inode is gone from `nachher` or
    holds other bytes there. A rename keeps the inode, so a file is found
    under its old, temporary or new name, or as a backup."""
    nach_inode = {ino: inhalt for art, ino, inhalt in nachher.values() if art == "f"}
    return sorted(p for p, (art, ino, inhalt) in vorher.items()
                  if art == "f" and nach_inode.get(ino) != inhalt)


def endzustand(bild):
    """The names of a tree and the contents of its files, without inodes."""
    return {p: (art, inhalt) for p, (art, ino, inhalt) in bild.items()}


def kopiere(quelle, ziel):
    shutil.copytree(os.fsencode(quelle), os.fsencode(ziel), symlinks=True)


class Ergebnis:
    def __init__(self, status, ausgabe, fehler, spitze_kib, dauer):
        self.status = status          # exit code, or -signal
        self.ausgabe = ausgabe        # standard output (str)
        self.fehler = fehler          # standard error (str)
        self.spitze_kib = spitze_kib  # peak resident memory
        self.dauer = dauer

    def __repr__(self):
        return "Status %s, stdout %r, stderr %r" % (self.status, self.ausgabe[-500:],
                                                    self.fehler[-500:])


def lauf(befehl, zeitlimit=120, umgebung=None, dateigrenze=None, als=None, stapelgrenze=None):
    """Runs `befehl` and waits for it, at most `zeitlimit` seconds (then it is
    killed and the status is "Zeitüberschreitung"). `dateigrenze` lowers the
    child's limit of open files, `stapelgrenze` its stack (in bytes, as
    `ulimit -s` does); `als` = (user, group) runs it through
    setpriv as that user. The peak memory is the child's own (wait4)."""
    if als is not None:
        benutzer, gruppe = als
        befehl = ["setpriv", "--reuid=" + benutzer, "--regid=" + gruppe,
                  "--clear-groups", "--"] + befehl

    def vorbereiten():
        if dateigrenze is not None:
            resource.setrlimit(resource.RLIMIT_NOFILE, (dateigrenze, dateigrenze))
        if stapelgrenze is not None:
            resource.setrlimit(resource.RLIMIT_STACK,
                               (stapelgrenze, resource.getrlimit(resource.RLIMIT_STACK)[1]))

    env = dict(os.environ)
    env.update(umgebung or {})
    anfang = time.monotonic()
    with tempfile.TemporaryFile() as aus, tempfile.TemporaryFile() as err:
        kind = subprocess.Popen(befehl, stdin=subprocess.DEVNULL, stdout=aus,
                                stderr=err, env=env, preexec_fn=vorbereiten)
        pause = 0.0005
        while True:
            pid, wartestatus, nutzung = os.wait4(kind.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() - anfang > zeitlimit:
                os.kill(kind.pid, signal.SIGKILL)
                pid, wartestatus, nutzung = os.wait4(kind.pid, 0)
                wartestatus = None
                break
            time.sleep(pause)
            pause = min(pause * 2, 0.02)
        kind.returncode = 0  # reaped here; keeps Popen from waiting again
        aus.seek(0)
        err.seek(0)
        ausgabe = aus.read().decode(errors="replace")
        fehler = err.read().decode(errors="replace")
    if wartestatus is None:
        status = "Zeitüberschreitung"
    else:
        status = os.waitstatus_to_exitcode(wartestatus)
    return Ergebnis(status, ausgabe, fehler, nutzung.ru_maxrss,
                    time.monotonic() - anfang)


def ist_absturz(status):
    """A signal other than SIGKILL from us, or a sanitizer's report status."""
    return isinstance(status, int) and status < 0 and status != -signal.SIGKILL


# --- Der Generator ------------------------------------------------------------

# --- Namen -----------------------------------------------------------------

WOERTER = [
    "Bilder", "Foto", "Seite", "Über uns", "Straße", "Grüße", "Preisliste",
    "Anfahrt", "Kontakt", "Impressum", "Müller & Söhne", "100% Bio", "Urlaub",
    "Sommerfest", "Vereinsheim", "Mannschaft", "Jugend", "Tabelle", "Spielplan",
    "Neuigkeiten", "Archiv", "Galerie", "Hochzeit", "Geburtstag", "Ausflug",
    "Größe", "Öffnungszeiten", "Übersicht", "Menü", "Logo", "Hintergrund",
    "Knopf", "Pfeil links", "Pfeil rechts", "Startseite", "Chronik", "Satzung",
    "Vorstand", "Mitglieder", "Termine", "Downloads", "Presse", "Sponsoren",
    "Gästebuch", "Café", "Bäckerei", "Fußball", "Tennis & Squash", "Straßenfest",
    "Weihnachtsmarkt", "Kirmes", "Rathaus", "Schützenverein", "Dorfgeschichte",
    "Hinweise", "AGB", "Datenschutz", "Lageplan", "Karte", "Wegbeschreibung",
]
ZUSAETZE = ["", "", "", " 1", " 2", " (alt)", "_neu", "-2003", " Kopie",
            "§3", " [1]", " 5%", "'99", ",klein"]
ENDUNGEN = [".jpg", ".JPG", ".gif", ".GIF", ".css", ".CSS", ".png", ".PNG",
            ".pdf", ".PDF", ".txt", ".js", ".JPEG", ".doc"]
HTML_ENDUNGEN = [".htm", ".HTM", ".html", ".HTML", ".Htm"]

HEX = set(b"0123456789abcdef")
ERSETZT = {0xE4: b"ae", 0xF6: b"oe", 0xFC: b"ue", 0xDF: b"ss", 0x5C: b"/"}


def klein(b):
    """Windows-1252 lower-casing of one byte."""
    if 0x41 <= b <= 0x5A or (0xC0 <= b <= 0xDE and b != 0xD7):
        return b + 0x20
    if b in (0x8A, 0x8C, 0x8E):
        return b + 0x10
    if b == 0x9F:
        return 0xFF
    return b


def bereinige(text):
    """The tool's normalization of a Windows-1252 byte string (for clash
    checks only)."""
    k = bytes(klein(b) for b in text)
    aus = bytearray()
    i = 0
    while i < len(k):
        c = k[i]
        if c in KOPIERT:
            aus.append(c)
        elif c in ERSETZT:
            aus += ERSETZT[c]
        elif c == 0x25 and i + 2 < len(k) and k[i + 1] in HEX and k[i + 2] in HEX:
            i += 2
        i += 1
    return bytes(aus)


def schreibweise(rnd, text):
    """The same name in another letter case, as a page author types it."""

    def gross(c):
        g = c.upper()
        return g if len(g) == 1 else c

    s = text.decode("cp1252")
    art = rnd.randrange(4)
    if art == 0:
        s = "".join(gross(c) for c in s)
    elif art == 1:
        s = s.lower()
    elif art == 2:
        s = "".join(c.lower() if c.isupper() else gross(c) for c in s)
    else:
        s = "".join(gross(c) if rnd.random() < 0.5 else c.lower() for c in s)
    try:
        return s.encode("cp1252")
    except UnicodeEncodeError:
        return text


class Knoten:
    __slots__ = ("host", "text", "eltern", "tiefe", "kinder", "namen")

    def __init__(self, host, text, eltern):
        self.host = host          # name on disk (bytes)
        self.text = text          # the same as Windows-1252 text (bytes)
        self.eltern = eltern
        self.tiefe = 0 if eltern is None else eltern.tiefe + 1
        self.kinder = []          # subdirectories
        self.namen = set()        # normalized names taken in this directory

    def pfadteile(self):
        teile = []
        k = self
        while k.eltern is not None:
            teile.append(k.text)
            k = k.eltern
        teile.reverse()
        return teile


class Erzeuger:
    def __init__(self, args):
        self.a = args
        self.rnd = random.Random(args.seed)
        self.verzeichnisse = 0
        self.dateien = 0
        self.html = []            # (directory, text name, size) of each page
        self.ziele = []           # (directory, text name) of each file
        self.kollisionen = 0
        self.links = 0

    def neuer_name(self, verz, endung):
        """A Windows-style name unique in `verz` also after normalization."""
        rnd = self.rnd
        for versuch in range(1000):
            if rnd.random() < self.a.normal_anteil:
                wort = rnd.choice(WOERTER).lower()
                s = bereinige(wort.encode("cp1252")).decode("ascii")
                if versuch or rnd.random() < 0.5:
                    s += str(rnd.randrange(100000))
                s += endung.lower()
            else:
                s = rnd.choice(WOERTER)
                if rnd.random() < 0.3:
                    s += " " + rnd.choice(WOERTER)
                s += rnd.choice(ZUSAETZE)
                if versuch:
                    s += " " + str(rnd.randrange(100000))
                s += endung
            text = s.encode("cp1252")
            norm = bereinige(text)
            if not norm or norm in (b".", b"..") or norm in verz.namen:
                continue
            verz.namen.add(norm)
            if text.isascii() or rnd.random() >= self.a.latin1_anteil:
                host = s.encode("utf-8")
            else:
                host = text       # Windows-1252 bytes as they came off a CD
            return host, text
        raise RuntimeError("kein freier Name gefunden")

    def baue_struktur(self, wurzel):
        """Spreads the entries over directories up to the requested depth."""
        a = self.a
        n = a.eintraege
        anzahl_verz = max(1, int(n * a.verzeichnis_anteil)) if a.tiefe > 0 else 0
        alle = [wurzel]
        offen = [wurzel]          # directories that may get subdirectories
        for _ in range(anzahl_verz):
            # Favour recent directories, so that the tree grows in depth too.
            if self.rnd.random() < 0.5:
                eltern = offen[self.rnd.randrange(len(offen))]
            else:
                eltern = offen[-1 - min(len(offen) - 1, int(self.rnd.expovariate(0.1)))]
            host, text = self.neuer_name(eltern, "")
            k = Knoten(host, text, eltern)
            eltern.kinder.append(k)
            alle.append(k)
            if k.tiefe < a.tiefe:
                offen.append(k)
        self.verzeichnisse = anzahl_verz
        return alle

    def schreibe_baum(self, ziel):
        a = self.a
        rnd = self.rnd
        wurzel = Knoten(b"", b"", None)
        alle = self.baue_struktur(wurzel)
        pfade = {}

        def pfad(k):
            p = pfade.get(id(k))
            if p is None:
                p = ziel if k.eltern is None else os.path.join(pfad(k.eltern), k.host)
                pfade[id(k)] = p
            return p

        for k in alle:
            os.mkdir(pfad(k)) if k.eltern is not None else os.makedirs(ziel, exist_ok=True)

        paare = self.kollisionspaare(alle)
        dateien = max(0, a.eintraege - self.verzeichnisse - 4 * paare)
        html_anteil = 0.0 if a.ohne_html else a.html_anteil
        seiten = []
        for _ in range(dateien):
            verz = alle[rnd.randrange(len(alle))]
            ist_html = rnd.random() < html_anteil
            host, text = self.neuer_name(
                verz, rnd.choice(HTML_ENDUNGEN if ist_html else ENDUNGEN))
            if ist_html:
                seiten.append((verz, host, text))
            else:
                p = os.path.join(pfad(verz), host)
                os.close(os.open(p, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644))
            self.ziele.append((verz, text))
        self.dateien = dateien

        if paare:
            self.schreibe_kollisionen(alle, paare, pfad)

        if seiten:
            ziel_bytes = (a.html_mb * 1e6 / len(seiten)) if a.html_mb else 8000
            vorrat = Fuellvorrat(rnd)
            for verz, host, text in seiten:
                groesse = int(ziel_bytes * rnd.uniform(0.5, 1.5))
                inhalt, links = self.seite(verz, text, groesse, vorrat)
                with open(os.path.join(pfad(verz), host), "xb") as f:
                    f.write(inhalt)
                self.html.append(len(inhalt))
                self.links += links

    def kollisionspaare(self, alle):
        """How many directories get clashing pairs (four files each)."""
        if not self.a.kollisionen:
            return 0
        return min(len(alle), max(1, len(alle) // 50))

    def schreibe_kollisionen(self, alle, paare, pfad):
        """Pairs that normalize to one name: "Foto 1.jpg" + "Foto§1.jpg", and
        "Seite.HTM" beside "seite.htm" (which only a case-sensitive file
        system can hold)."""
        rnd = self.rnd
        for verz in rnd.sample(alle, paare):
            for i in range(100):
                basis = "Foto %d" % (1000 + i)
                a_name = (basis + ".jpg").encode("cp1252")
                b_name = (basis.replace(" ", "§") + ".jpg").encode("cp1252")
                c_name = ("Seite%d.HTM" % (1000 + i)).encode("cp1252")
                d_name = ("seite%d.htm" % (1000 + i)).encode("cp1252")
                normen = {bereinige(a_name), bereinige(c_name)}
                if normen & verz.namen:
                    continue
                verz.namen |= normen
                for text in (a_name, b_name):
                    host = text.decode("cp1252").encode("utf-8")
                    p = os.path.join(pfad(verz), host)
                    os.close(os.open(p, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644))
                for text in (c_name, d_name):
                    with open(os.path.join(pfad(verz), text), "xb") as f:
                        f.write(b'<html><body><a href="Seite.HTM">x</a>'
                                b'<IMG SRC="Foto 1.jpg"></body></html>\r\n')
                self.dateien += 4
                self.kollisionen += 2
                break

    def link(self, von, nach_verz, nach_text):
        """A relative link from a page in `von` to a file, in another letter
        case, sometimes with backslashes, %20, a fragment or a query."""
        rnd = self.rnd
        a = von.pfadteile()
        b = nach_verz.pfadteile()
        gemeinsam = 0
        while gemeinsam < len(a) and gemeinsam < len(b) and a[gemeinsam] == b[gemeinsam]:
            gemeinsam += 1
        teile = [b".."] * (len(a) - gemeinsam) + b[gemeinsam:] + [nach_text]
        teile = [schreibweise(rnd, t) if rnd.random() < 0.7 else t for t in teile]
        trenner = b"\\" if rnd.random() < 0.1 else b"/"
        s = trenner.join(teile)
        if rnd.random() < 0.2:
            s = s.replace(b" ", b"%20")
        r = rnd.random()
        if r < 0.05:
            s += b"#Oben"
        elif r < 0.08:
            s += b"?Seite=2&Sprache=de"
        return s

    def seite(self, verz, text, groesse, vorrat):
        """One page of about `groesse` bytes, Windows-1252, CR LF."""
        rnd = self.rnd
        titel = text.rsplit(b".", 1)[0]
        ziele = self.ziele
        linktags = []
        for _ in range(40):
            zv, zt = ziele[rnd.randrange(len(ziele))]
            l = self.link(verz, zv, zt)
            art = rnd.random()
            if zt.lower().endswith((b".htm", b".html")) or art < 0.2:
                tag = b'<A HREF="' + l + b'">' + titel + b"</A>"
            elif art < 0.5:
                tag = b'<a href="' + l + b'" target="_top">Mehr</a>'
            elif art < 0.9:
                tag = (b'<IMG SRC="' + l + b'" ALT="' + titel +
                       b'" WIDTH=100 HEIGHT=80 BORDER=0>')
            else:
                tag = b'<link rel="stylesheet" type="text/css" href="' + l + b'">'
            linktags.append(tag)
        linktags += [
            b'<a href="mailto:Info@Verein-Muster.de">Schreiben Sie uns</a>',
            b'<A HREF="http://www.Example.COM/Seite.HTM">Partner</A>',
            b'<a href="#Oben">nach oben</a>', b'<a name="Oben"></a>',
        ]
        teile = [b'<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">\r\n'
                 b"<HTML>\r\n<HEAD>\r\n<META http-equiv=\"Content-Type\" "
                 b'content="text/html; charset=windows-1252">\r\n<TITLE>',
                 titel, b"</TITLE>\r\n", linktags[-5 if len(linktags) > 5 else 0],
                 b"\r\n</HEAD>\r\n<BODY BGCOLOR=\"#FFFFFF\">\r\n"]
        laenge = sum(len(t) for t in teile)
        fueller = vorrat.stuecke
        while laenge < groesse:
            f = fueller[rnd.randrange(len(fueller))]
            l = linktags[rnd.randrange(len(linktags))]
            teile.append(f)
            teile.append(l)
            laenge += len(f) + len(l)
        teile.append(b"\r\n</BODY>\r\n</HTML>\r\n")
        anzahl = (len(teile) - 5) // 2
        return b"".join(teile), anzahl


class Fuellvorrat:
    """Text and tags without links, in the density of a hand-made page."""

    SAETZE = [
        "Herzlich willkommen auf den Seiten unseres Vereins!",
        "Hier finden Sie Fotos vom Sommerfest, die Termine der nächsten Wochen und vieles mehr.",
        "Die Öffnungszeiten des Vereinsheims ändern sich über die Feiertage.",
        "Für Rückfragen stehen wir Ihnen gern zur Verfügung.",
        "Größere Gruppen bitten wir um Anmeldung bis Freitag.",
        "Der Eintritt beträgt 3,50 € für Erwachsene; Kinder zahlen nichts.",
        "Am Samstag spielt die erste Mannschaft gegen den Tabellenführer.",
        "Grüße aus der Geschäftsstelle & bis bald!",
    ]
    TAGS = ["<P>", "</P>", "<B>", "</B>", "<BR>", "<br>", "<I>", "</I>",
            '<FONT FACE="Arial" SIZE=2>', "</FONT>", "<TR>", "</TR>",
            '<TD WIDTH="50%" VALIGN=top>', "</TD>", '<TABLE BORDER=0 CELLPADDING=2>',
            "</TABLE>", '<DIV ALIGN="center">', "</DIV>", "<!-- Ende Navigation -->",
            '<SPAN CLASS="klein">', "</SPAN>", "<HR>", "<CENTER>", "</CENTER>",
            '<p class="Text">', "<li>", "</li>", "<ul>", "</ul>", "<h2>", "</h2>"]

    def __init__(self, rnd):
        self.stuecke = []
        for _ in range(300):
            teile = []
            for _ in range(rnd.randrange(2, 8)):
                teile.append(rnd.choice(self.TAGS))
                teile.append(rnd.choice(self.SAETZE))
                if rnd.random() < 0.3:
                    teile.append("\r\n")
            self.stuecke.append("".join(teile).encode("cp1252"))


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("ziel", help="Zielverzeichnis (wird angelegt; muss leer sein)")
    p.add_argument("--seed", type=int, default=1, help="Startwert (1)")
    p.add_argument("--eintraege", type=int, default=1000,
                   help="Einträge insgesamt, Dateien und Verzeichnisse (1000)")
    p.add_argument("--html-anteil", type=float, default=0.1,
                   help="Anteil der HTML-Seiten an den Dateien (0.1)")
    p.add_argument("--html-mb", type=float, default=0.0,
                   help="ungefähre Gesamtgröße der HTML-Seiten in MB "
                        "(Vorgabe: etwa 8 KB je Seite)")
    p.add_argument("--tiefe", type=int, default=5,
                   help="größte Tiefe der Verzeichnisse (5)")
    p.add_argument("--verzeichnis-anteil", type=float, default=0.05,
                   help="Anteil der Verzeichnisse an den Einträgen (0.05)")
    p.add_argument("--normal-anteil", type=float, default=0.2,
                   help="Anteil der Namen, die schon normal sind (0.2)")
    p.add_argument("--latin1-anteil", type=float, default=0.1,
                   help="Anteil der Namen mit Umlauten, die als "
                        "Windows-1252-Bytes statt UTF-8 auf der Platte stehen (0.1)")
    p.add_argument("--kollisionen", action="store_true",
                   help='absichtliche Namensgleichheiten: "Foto 1.jpg" neben '
                        '"Foto§1.jpg", "Seite.HTM" neben "seite.htm"')
    p.add_argument("--ohne-html", action="store_true", help="keine HTML-Seiten")
    a = p.parse_args()
    if a.eintraege < 1 or not 0 <= a.html_anteil <= 1 or a.tiefe < 0:
        p.error("ungültige Werte")
    if os.path.exists(a.ziel) and os.listdir(a.ziel):
        p.error("Zielverzeichnis ist nicht leer: " + a.ziel)

    e = Erzeuger(a)
    e.schreibe_baum(os.fsencode(a.ziel))
    mb = sum(e.html) / 1e6
    print("baum.py: %d Einträge (%d Verzeichnisse, %d Dateien, davon %d "
          "HTML mit %.1f MB und %d Link-Tags; %d Kollisionen) in %s, Startwert %d"
          % (e.verzeichnisse + e.dateien, e.verzeichnisse, e.dateien, len(e.html),
             mb, e.links, e.kollisionen, a.ziel, a.seed))


if __name__ == "__main__":
    sys.exit(main())
