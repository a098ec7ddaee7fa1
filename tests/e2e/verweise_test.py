#!/usr/bin/env python3
"""Von Ende zu Ende mit dem echten Apache, wget und Chromium: eine unter
Windows gebaute Site (windows_site.py) wird umgewandelt und ausgeliefert.

  verweise_test.py LINKFEGER_CLI klassisch   mit --nur-tag-links: kein Text
      geht verloren, --pruefe listet genau die Verweise, an denen Crawl und
      Browser scheitern, und --umleitungen leitet jede alte Adresse mit 301
      auf die neue
  verweise_test.py LINKFEGER_CLI alle        ohne Option: jeder Verweis, der
      unter Windows ging, antwortet 200, für wget wie für Chromium
  verweise_test.py LINKFEGER_CLI fenster LINKFEGER   dasselbe, umgewandelt vom
      Fenster unter Xvfb, dessen Baum dem der Kommandozeile gleicht

Apache läuft nur auf 127.0.0.1, auf einem freien hohen Port, und wird vom
Test gestartet und beendet. Jedes Warten hat eine Frist, die
LINKFEGER_ZEITFAKTOR (Vorgabe 1) streckt. Rückgabe 77 (übersprungen), wenn
apache2, wget oder chromium fehlen.
"""

import html.parser
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

HIER = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HIER)
import windows_site  # noqa: E402

APACHE = "/usr/sbin/apache2"
# What Apache serves as HTML: the pages, and those it runs the directives of.
SEITENENDUNGEN = (b".htm", b".html", b".shtml", b".shtm", b".stm")
# What Apache writes in place of a server-side directive that fails.
SSI_FEHLER = b"[an error occurred while processing this directive]"
# Kinds of reference --pruefe lists that neither wget nor loading a page asks
# for: strings in scripts that run on a user's action, where a form is sent,
# descriptions and quotes, what only plugins and old browsers load (applet
# archives and parameters, ActiveX code, videos, application caches), the
# addresses pinged on a click, and the files the server includes.
NICHT_ANGEFRAGT = ("skript", "action", "formaction", "longdesc", "cite", "value", "codebase",
                   "archive", "dynsrc", "manifest", "ping", "ssi")
MODULE = "/usr/lib/apache2/modules"
FEHLER = []


def frist(sekunden):
    """Seconds to wait at most, stretched by LINKFEGER_ZEITFAKTOR."""
    try:
        faktor = float(os.environ.get("LINKFEGER_ZEITFAKTOR", "1"))
    except ValueError:
        faktor = 1.0
    return sekunden * (faktor if faktor > 0 else 1.0)


def fehler(text):
    FEHLER.append(text)
    print("FEHLER: " + text, file=sys.stderr)


def als_root():
    return os.geteuid() == 0


class Apache:
    """Apache with its own configuration on a free port of 127.0.0.1."""

    def __init__(self, arbeit, wurzel, umleitungen=False, block=None, basis="/"):
        """umleitungen: a .htaccess with AllowOverride; block: a file of
        rules included in the <Directory> block instead; basis: the address
        the site is served under (an Alias)."""
        self.arbeit = os.path.join(arbeit, "apache")
        os.makedirs(self.arbeit, exist_ok=True)
        self.wurzel = wurzel
        self.umleitungen = umleitungen or block is not None
        self.block = block
        self.basis = basis
        self.prozess = None
        self.port = None

    def konfiguration(self):
        benutzer = "User nobody\nGroup nogroup\n" if als_root() else ""
        rewrite = f"LoadModule rewrite_module {MODULE}/mod_rewrite.so\n" if self.umleitungen else ""
        if self.block:
            override = f'  AllowOverride None\n  Options SymLinksIfOwnerMatch IncludesNOEXEC\n  Include "{self.block}"\n'
        elif self.umleitungen:
            override = "  AllowOverride FileInfo\n  Options SymLinksIfOwnerMatch IncludesNOEXEC\n"
        else:
            override = "  AllowOverride None\n  Options IncludesNOEXEC\n"
        if self.basis != "/":
            rewrite += (f"LoadModule alias_module {MODULE}/mod_alias.so\n"
                        f'Alias "{self.basis}" "{self.wurzel}/"\n')
        return f"""ServerRoot "{self.arbeit}"
ServerName 127.0.0.1
Listen 127.0.0.1:{self.port}
PidFile "{self.arbeit}/httpd.pid"
ErrorLog "{self.arbeit}/error.log"
LogFormat "%>s %r" kurz
CustomLog "{self.arbeit}/access.log" kurz
DefaultRuntimeDir "{self.arbeit}"
Mutex file:{self.arbeit} default
{benutzer}LoadModule mpm_event_module {MODULE}/mod_mpm_event.so
LoadModule authz_core_module {MODULE}/mod_authz_core.so
LoadModule mime_module {MODULE}/mod_mime.so
LoadModule dir_module {MODULE}/mod_dir.so
LoadModule include_module {MODULE}/mod_include.so
{rewrite}TypesConfig /etc/mime.types
AddType text/html .shtml .shtm .stm
AddOutputFilter INCLUDES .shtml .shtm .stm
DirectoryIndex index.html index.htm
StartServers 1
ServerLimit 1
ThreadsPerChild 16
MaxRequestWorkers 16
DocumentRoot "{self.wurzel}"
<Directory />
  Require all denied
  AllowOverride None
</Directory>
<Directory "{self.wurzel}">
  Require all granted
{override}</Directory>
"""

    def starte(self):
        for _ in range(3):
            s = socket.socket()
            s.bind(("127.0.0.1", 0))
            self.port = s.getsockname()[1]
            s.close()
            with open(os.path.join(self.arbeit, "httpd.conf"), "w") as f:
                f.write(self.konfiguration())
            self.leere_log()
            self.prozess = subprocess.Popen([APACHE, "-f", os.path.join(self.arbeit, "httpd.conf"),
                                             "-DFOREGROUND"])
            ende = time.monotonic() + frist(30)
            while time.monotonic() < ende:
                if self.prozess.poll() is not None:
                    break
                try:
                    urllib.request.urlopen(self.url("/favicon.ico"), timeout=frist(5)).read()
                    if os.path.getsize(self.log_pfad()) > 0:
                        self.leere_log()
                        return
                except OSError:
                    pass
                time.sleep(0.1)
            self.halte()
        with open(os.path.join(self.arbeit, "error.log")) as f:
            sys.stderr.write(f.read())
        raise RuntimeError("apache2 ist nicht angelaufen")

    def halte(self):
        """Stops the server once the requests under way are answered and
        logged (graceful-stop); only then is the access log complete."""
        if self.prozess and self.prozess.poll() is None:
            self.prozess.send_signal(signal.SIGWINCH)
            try:
                self.prozess.wait(frist(60))
            except subprocess.TimeoutExpired:
                fehler("apache2 hielt nach SIGWINCH nicht an (Frist abgelaufen)")
                self.prozess.kill()
                self.prozess.wait()
        self.prozess = None

    def url(self, pfad):
        return f"http://127.0.0.1:{self.port}{pfad}"

    def log_pfad(self):
        return os.path.join(self.arbeit, "access.log")

    def leere_log(self):
        # Apache keeps its log open and appends; emptying it in place keeps
        # that working.
        with open(self.log_pfad(), "a") as f:
            f.truncate(0)

    def anfragen(self):
        """[(status, path as decoded bytes)] of the access log, which is
        complete once the server has stopped (halte)."""
        ergebnis = []
        with open(self.log_pfad(), "rb") as f:
            for zeile in f:
                teile = zeile.decode("latin-1").split(" ")
                if len(teile) < 3:
                    continue
                pfad = teile[2].split("?")[0]
                ergebnis.append((int(teile[0]), urllib.parse.unquote_to_bytes(pfad)))
        return ergebnis


def seiten(wurzel):
    """Relative paths (bytes) of every page below `wurzel`."""
    w = os.fsencode(wurzel)
    for ordner, unter, dateien in os.walk(w):
        unter.sort()
        for d in sorted(dateien):
            if d.lower().endswith(SEITENENDUNGEN):
                yield os.fsdecode(os.path.relpath(os.path.join(ordner, d), w))


def adresse(relativ):
    return "/" + urllib.parse.quote(os.fsencode(relativ), safe="/")


def crawle(apache, wurzel):
    """wget follows every link, image, frame and stylesheet from every page."""
    liste = os.path.join(apache.arbeit, "urls.txt")
    with open(liste, "w") as f:
        for s in seiten(wurzel):
            f.write(apache.url(adresse(s)) + "\n")
    subprocess.run(["wget", "--spider", "-r", "-l", "inf", "-nv", "-e", "robots=off",
                    "--no-host-directories", "-P", os.path.join(apache.arbeit, "wget"),
                    "-i", liste], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=frist(300), check=False)


def browse(apache, wurzel):
    """Headless Chromium loads every page with its scripts, frames and styles."""
    for s in seiten(wurzel):
        profil = tempfile.mkdtemp(prefix="chromium-")
        befehl = ["chromium", "--headless", "--disable-gpu", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", f"--user-data-dir={profil}", "--dump-dom",
                  "--virtual-time-budget=3000"]
        if als_root():
            befehl.append("--no-sandbox")
        umgebung = dict(os.environ, HOME=profil)
        try:
            subprocess.run(befehl + [apache.url(adresse(s))], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=frist(90), check=False, env=umgebung)
        except subprocess.TimeoutExpired:
            fehler("chromium hängt bei " + adresse(s))
        shutil.rmtree(profil, ignore_errors=True)


class Tagsammler(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.tags = []
        self.text = []

    def handle_starttag(self, tag, attrs):
        self.tags.append((tag, attrs))

    handle_startendtag = handle_starttag

    def handle_data(self, data):
        self.text.append(data)

    def handle_entityref(self, name):
        self.text.append("&" + name + ";")

    def handle_charref(self, name):
        self.text.append("&#" + name + ";")


def zerlege(pfad):
    with open(pfad, "rb") as f:
        daten = f.read()
    s = Tagsammler()
    # A page in UTF-16 is told by its byte order mark.
    utf16 = daten.startswith((b"\xff\xfe", b"\xfe\xff"))
    s.feed(daten.decode("utf-16" if utf16 else "cp1252", errors="replace"))
    s.close()
    return s


def ohne_verweise(wert):
    """A style or handler value without what may be rewritten in it: the
    contents of url(…) and of quoted strings."""
    wert = re.sub(r"url\([^)]*\)", "url()", wert, flags=re.I)
    return re.sub(r"'[^']*'|\"[^\"]*\"", "''", wert)


def vergleiche_seiten(vorher, nachher, paare, links_umgeschrieben):
    """Text outside tags and every attribute value outside links must stay."""
    for alt, neu in paare:
        a, n = zerlege(os.path.join(vorher, alt)), zerlege(os.path.join(nachher, neu))
        text_a, text_n = "".join(a.text), "".join(n.text)
        if links_umgeschrieben:
            # <style> and <script> content holds references of its own.
            text_a, text_n = ohne_verweise(text_a), ohne_verweise(text_n)
        if text_a != text_n:
            fehler(f"Text außerhalb der Tags verändert: {alt!r}")
        if len(a.tags) != len(n.tags):
            fehler(f"Zahl der Tags verändert: {alt!r}")
            continue
        for (tag_a, attr_a), (tag_n, attr_n) in zip(a.tags, n.tags):
            for (name, wa), (_, wn) in zip(attr_a, attr_n):
                if name in ("alt", "title", "class", "id"):
                    gleich = wa == wn
                elif name == "style" or name.startswith("on"):
                    gleich = (ohne_verweise(wa or "") == ohne_verweise(wn or "")
                              if links_umgeschrieben else wa == wn)
                else:
                    continue
                if not gleich:
                    fehler(f"{alt!r}: <{tag_a} {name}> {wa!r} wurde {wn!r}")


def lauf(cli, *argumente, erwartet=None):
    p = subprocess.run([cli, *argumente], capture_output=True, timeout=frist(300))
    if erwartet is not None and p.returncode not in erwartet:
        fehler(f"linkfeger-cli {' '.join(map(str, argumente))}: Rückgabe {p.returncode}\n"
               + p.stderr.decode(errors="replace"))
    return p


def alte_namen(journal):
    """old relative path -> new relative path of every entry renamed, from the
    journal (format 2: directories by number, a fehler line after a failed
    step)."""
    def name(wert):
        if isinstance(wert, str):
            return wert
        return os.fsdecode(bytes.fromhex(wert["hex"]))
    zeilen = [json.loads(z) for z in open(journal, encoding="utf-8")]
    ordner = {0: ""}
    neu_zu_alt = {"": ""}
    paare = {}
    offen = None

    def fertig():
        if offen and not offen.get("gescheitert"):
            rel = ordner[offen["in"]]
            alt_ordner = neu_zu_alt.get(rel, rel)
            alt = os.path.join(alt_ordner, name(offen["alt"]))
            neu = os.path.join(rel, name(offen["neu"]))
            neu_zu_alt[neu] = alt
            paare[alt] = neu

    for z in zeilen[1:]:
        if z["art"] == "fehler":
            if offen:
                offen["gescheitert"] = True
            continue
        fertig()
        offen = None
        if z["art"] == "verzeichnis":
            ordner[z["nr"]] = os.path.join(ordner[z["in"]], name(z["pfad"]))
        elif z["art"] == "umbenennung":
            offen = dict(z)
        elif z["art"] == "umbenennen" and "nach_in" not in z:
            # A straight rename of an entry; not those of a page's
            # replacement or the finishing of a temporary name.
            von, nach = name(z["von"]), name(z["nach"])
            if not (von.endswith((".lfg.tmp", ".argh!")) or nach.endswith((".lfg.bak", ".lfg.tmp"))):
                offen = {"in": z["in"], "alt": z["von"], "neu": z["nach"]}
    fertig()
    return paare


def anfrage(apache, pfad_bytes_escaped):
    """(status, Location) of one GET, without following redirects."""
    verbindung = __import__("http.client").client.HTTPConnection("127.0.0.1", apache.port, timeout=frist(30))
    verbindung.request("GET", pfad_bytes_escaped)
    antwort = verbindung.getresponse()
    antwort.read()
    verbindung.close()
    return antwort.status, antwort.getheader("Location")


def pruefe_umleitungen(apache, vorher, nachher, paare):
    """Every old address, in UTF-8 and (where it has a Latin-1 form) in
    Latin-1 escapes, answers 301 with the new address; that answers 200."""
    vorne = apache.basis.rstrip("/")
    geprueft = 0
    alte = set()
    w = os.fsencode(vorher)
    for ordner, unter, dateien in os.walk(w):
        for name in unter + dateien:
            rel = os.path.relpath(os.path.join(ordner, name), w)
            alte.add(rel)
    for rel in sorted(alte):
        rel_text = os.fsdecode(rel)
        neu = paare.get(rel_text)
        ist_ordner = os.path.isdir(os.path.join(w, rel))
        formen = [urllib.parse.quote(rel, safe="/")]
        try:
            formen.append(urllib.parse.quote(rel.decode("utf-8").encode("cp1252"), safe="/"))
        except (UnicodeDecodeError, UnicodeEncodeError):
            pass
        for form in dict.fromkeys(formen):
            status, ort = anfrage(apache, vorne + "/" + form)
            geprueft += 1
            if neu is None:
                erwartet = (301,) if ist_ordner else (200,)
                if status not in erwartet:
                    fehler(f"unveränderte Adresse /{form}: {status}")
                continue
            ziel = (vorne + "/" + urllib.parse.quote(os.fsencode(neu), safe="/")
                    + ("/" if ist_ordner else ""))
            if status != 301 or not ort or urllib.parse.urlsplit(ort).path.lower() != ziel.lower():
                fehler(f"/{form}: {status} {ort}, erwartet 301 nach {ziel}")
                continue
            status2, _ = anfrage(apache, urllib.parse.urlsplit(ort).path)
            # A directory without an index page is not listed (no
            # mod_autoindex): it exists when its files answer, as checked
            # with them.
            if status2 != 200 and not (ist_ordner and status2 in (403, 404)
                                       and os.path.isdir(os.path.join(nachher, neu))):
                fehler(f"{ort}: {status2} statt 200")
    # Work files and backups are refused.
    for s in seiten(nachher):
        if os.path.exists(os.path.join(nachher, s + ".lfg.bak")):
            status, _ = anfrage(apache, vorne + adresse(s + ".lfg.bak"))
            if status != 403:
                fehler(f"Sicherung {s!r}.lfg.bak: {status} statt 403")
            # The backup a later run keeps beside an older one.
            nummeriert = s + ".lfg.bak.12"
            shutil.copyfile(os.path.join(nachher, s + ".lfg.bak"), os.path.join(nachher, nummeriert))
            status, _ = anfrage(apache, vorne + adresse(nummeriert))
            os.remove(os.path.join(nachher, nummeriert))
            if status != 403:
                fehler(f"Sicherung {nummeriert!r}: {status} statt 403")
            break
    else:
        fehler("keine Sicherung gefunden, die verweigert werden könnte")
    for s in seiten(nachher):
        status, _ = anfrage(apache, vorne + adresse(s))
        if status != 200:
            fehler(f"mit den Umleitungen antwortet {vorne + adresse(s)} mit {status}")
    print(f"Umleitungen unter {apache.basis}: {geprueft} alte Adressen angefragt")


def fehlschlaege(apache):
    return {pfad for status, pfad in apache.anfragen() if status >= 400}


def klassisch(cli, arbeit):
    vorher = os.path.join(arbeit, "vorher")
    site = os.path.join(arbeit, "site")
    windows_site.baue(vorher)
    shutil.copytree(vorher, site, symlinks=True)

    # The original site: what is broken even on Windows, and what only here.
    p = lauf(cli, "--pruefe", vorher, "-v", "--json", erwartet=(3,))
    original = json.loads(p.stdout)
    nicht_windows = [k for k in original["kaputt"] if not k["windows"]]
    print(f"vorher: {original['anzahl_kaputt']} kaputte Verweise, "
          f"davon {len(nicht_windows)} auch unter Windows")

    journal = os.path.join(arbeit, "lauf.jsonl")
    umleitungen = os.path.join(arbeit, "umleitungen.conf")
    p = lauf(cli, "--nur-tag-links", "--json", "--journal", journal, "--umleitungen", umleitungen,
             site, erwartet=(0,))
    leer = json.loads(p.stdout)["leerverweise"]
    paare = alte_namen(journal)
    seitenpaare_ = [(alt, paare.get(alt, alt)) for alt in seiten(vorher)]
    vergleiche_seiten(vorher, site, seitenpaare_, links_umgeschrieben=False)

    for pfad in (arbeit, site):
        os.chmod(pfad, 0o755)
    subprocess.run(["chmod", "-R", "a+rX", site], check=True)
    apache = Apache(arbeit, site)
    apache.starte()
    try:
        crawle(apache, site)
        browse(apache, site)
    finally:
        apache.halte()
    gescheitert = fehlschlaege(apache)

    p = lauf(cli, "--pruefe", site, "--json", erwartet=(3,))
    bericht = json.loads(p.stdout)
    gelistet = {urllib.parse.unquote_to_bytes(k["adresse"]) for k in bericht["kaputt"]
                if not k["anker_fehlt"]}
    skript = {urllib.parse.unquote_to_bytes(k["adresse"]) for k in bericht["kaputt"]
              if k["art"] in NICHT_ANGEFRAGT}
    skript.add(windows_site.BASIS.encode())
    gescheitert.discard(b"/favicon.ico")
    print(f"nachher: Crawl und Browser scheitern an {len(gescheitert)} Adressen, "
          f"--pruefe listet {len(gelistet)}")
    if not gescheitert:
        fehler("mit --nur-tag-links scheitert nichts; die Site prüft nichts")
    for pfad in sorted(gescheitert - gelistet):
        fehler(f"Crawl oder Browser scheitern an {pfad!r}, --pruefe listet es nicht")
    for pfad in sorted(gelistet - gescheitert - skript):
        fehler(f"--pruefe listet {pfad!r}, Crawl und Browser fanden es")
    # The run counted by the same rules. Led nowhere before: the two that
    # were broken on Windows as well, and at most what --pruefe found before
    # (letter case distinguished); and some are the run's own doing.
    if leer["anzahl"] != bericht["anzahl_kaputt"]:
        fehler(f"der Lauf zählt {leer['anzahl']} Verweise ins Leere, --pruefe danach "
               f"{bericht['anzahl_kaputt']}")
    schon = {urllib.parse.unquote_to_bytes(k["adresse"]) for k in leer["liste"] if k["vorher"]}
    if not {p.encode() for p in windows_site.KAPUTT_NACHHER} <= schon:
        fehler(f"schon vorher ins Leere: {sorted(schon)}, erwartet mindestens "
               f"{sorted(windows_site.KAPUTT_NACHHER)}")
    if not (0 < leer["anzahl"] - leer["vorher"] and leer["vorher"] <= original["anzahl_kaputt"]):
        fehler(f"{leer['vorher']} von {leer['anzahl']} schon vorher, vorher kaputt: "
               f"{original['anzahl_kaputt']}")

    # The same redirects again from the journal.
    zweite = os.path.join(arbeit, "umleitungen2.conf")
    lauf(cli, "--umleitungen", zweite, "--aus-journal", journal, erwartet=(0,))
    if open(zweite, "rb").read() != open(umleitungen, "rb").read():
        fehler("--aus-journal schreibt andere Umleitungen als der Lauf")
    p = lauf(cli, "--umleitungen", zweite, "--aus-journal", journal, erwartet=(2,))
    if open(zweite, "rb").read() != open(umleitungen, "rb").read():
        fehler("eine vorhandene Umleitungsdatei wurde verändert")

    shutil.copy(umleitungen, os.path.join(site, ".htaccess"))
    os.chmod(os.path.join(site, ".htaccess"), 0o644)
    apache = Apache(arbeit, site, umleitungen=True)
    apache.starte()
    try:
        pruefe_umleitungen(apache, vorher, site, paare)
    finally:
        apache.halte()
    os.remove(os.path.join(site, ".htaccess"))

    # The same rules in a <Directory> block, for a site served under
    # /verein/ (--basis), made from the journal.
    verein = os.path.join(arbeit, "verein.conf")
    lauf(cli, "--umleitungen", verein, "--basis", "/verein/", "--aus-journal", journal,
         erwartet=(0,))
    os.chmod(verein, 0o644)
    apache = Apache(arbeit, site, block=verein, basis="/verein/")
    apache.starte()
    try:
        pruefe_umleitungen(apache, vorher, site, paare)
    finally:
        apache.halte()


def skripte(wurzel):
    """Relative paths of every script below `wurzel`."""
    w = os.fsencode(wurzel)
    for ordner, unter, dateien in os.walk(w):
        for d in sorted(dateien):
            if d.lower().endswith(b".js"):
                yield os.fsdecode(os.path.relpath(os.path.join(ordner, d), w))


def vergleiche_skripte(vorher, nachher, paare):
    """A script changes in its strings at most, and only where they are paths."""
    for alt in skripte(vorher):
        neu = paare.get(alt, alt)
        with open(os.path.join(vorher, alt), encoding="cp1252") as a, \
                open(os.path.join(nachher, neu), encoding="cp1252") as n:
            text_a, text_n = a.read(), n.read()
        if ohne_verweise(text_a) != ohne_verweise(text_n):
            fehler(f"Skript außerhalb seiner Zeichenketten verändert: {alt!r}")
        for text in re.findall(r"'[^'\n]*'|\"[^\"\n]*\"", text_a):
            if "/" not in text and "." not in text and text not in text_n:
                fehler(f"{alt!r}: die Zeichenkette {text} ist kein Pfad und wurde verändert")


def pruefe_anweisungen(apache, wurzel):
    """Every page with server-side directives comes out with them done."""
    geprueft = 0
    for s in seiten(wurzel):
        if not s.lower().endswith((".shtml", ".shtm", ".stm")):
            continue
        antwort = urllib.request.urlopen(apache.url(adresse(s)), timeout=frist(10)).read()
        geprueft += 1
        if SSI_FEHLER in antwort or b"<!--#" in antwort:
            fehler(f"{adresse(s)}: eine Server-Anweisung scheitert")
    if geprueft == 0:
        fehler("keine Seite mit Server-Anweisungen")


def warte(was, sekunden, bedingung):
    """Until bedingung() is true; fails after sekunden times
    LINKFEGER_ZEITFAKTOR."""
    frist = time.monotonic() + sekunden * float(os.environ.get("LINKFEGER_ZEITFAKTOR", "1"))
    while True:
        ergebnis = bedingung()
        if ergebnis:
            return ergebnis
        if time.monotonic() > frist:
            raise RuntimeError("Wartezeit abgelaufen: " + was)
        time.sleep(0.05)


def im_fenster(programm, arbeit, site):
    """The window converts `site`, its start directory, under Xvfb: started
    there, its start button clicked. Gives the text of its report box."""
    xauth = os.path.join(arbeit, "Xauthority")
    anzeige = os.path.join(arbeit, "anzeige")
    protokoll = os.path.join(arbeit, "meldungen.jsonl")
    cookie = subprocess.run(["mcookie"], capture_output=True, text=True, check=True).stdout.strip()
    open(xauth, "w").close()
    subprocess.run(["xauth", "-q", "-f", xauth, "add", ":0", ".", cookie], check=True)
    with open(anzeige, "w") as f:
        xserver = subprocess.Popen(["Xvfb", "-displayfd", str(f.fileno()), "-auth", xauth,
                                    "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24"],
                                   pass_fds=(f.fileno(),), stderr=subprocess.DEVNULL)
    fenster = None
    try:
        def gemeldet():
            if xserver.poll() is not None:
                raise RuntimeError("Xvfb endete vor dem Start")
            return open(anzeige).read().strip()
        nummer = warte("Xvfb meldet seine Anzeige", 60, gemeldet)
        umgebung = dict(os.environ, DISPLAY=":" + nummer, XAUTHORITY=xauth,
                        QT_QPA_PLATFORM="xcb", LINKFEGER_MELDUNGSPROTOKOLL=protokoll)
        subprocess.run(["xauth", "-q", "-f", xauth, "add", ":" + nummer, ".", cookie], check=True)
        fenster = subprocess.Popen([programm], cwd=site, env=umgebung)

        def hauptfenster():
            if fenster.poll() is not None:
                raise RuntimeError(f"das Fenster endete mit {fenster.returncode}")
            p = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Linkfeger "],
                               capture_output=True, text=True, env=umgebung)
            return p.stdout.split()[-1] if p.stdout.split() else None
        kennung = warte("das Hauptfenster erscheint", 60, hauptfenster)

        # The middle of the start button. A click before the window takes
        # input is lost, so it is repeated until the report box is recorded;
        # once that is open, it takes every click.
        def bericht():
            if os.path.exists(protokoll) and os.path.getsize(protokoll) > 0:
                return json.loads(open(protokoll, encoding="utf-8").readline())["text"]
            subprocess.run(["xdotool", "mousemove", "--window", kennung, "307", "295", "click", "1"],
                           env=umgebung, check=False)
            time.sleep(0.5)
            return None
        return warte("der Bericht des Fensters erscheint", 300, bericht)
    finally:
        for prozess in (fenster, xserver):
            if prozess and prozess.poll() is None:
                prozess.terminate()
                try:
                    prozess.wait(10)
                except subprocess.TimeoutExpired:
                    prozess.kill()
                    prozess.wait()


def baeume_gleich(a, b):
    """Whether two trees hold the same names and the same bytes."""
    def bild(wurzel):
        w = os.fsencode(wurzel)
        eintraege = {}
        for ordner, unter, dateien in os.walk(w):
            for name in unter:
                eintraege[os.path.relpath(os.path.join(ordner, name), w)] = None
            for name in dateien:
                with open(os.path.join(ordner, name), "rb") as f:
                    eintraege[os.path.relpath(os.path.join(ordner, name), w)] = f.read()
        return eintraege
    bild_a, bild_b = bild(a), bild(b)
    for rel in sorted(set(bild_a) ^ set(bild_b)):
        fehler(f"nur in einem der Bäume: {rel!r}")
    for rel in sorted(set(bild_a) & set(bild_b)):
        if bild_a[rel] != bild_b[rel]:
            fehler(f"{rel!r} ist im Fenster anders umgeschrieben als auf der Kommandozeile")


def alle(cli, arbeit, fensterprogramm=None):
    vorher = os.path.join(arbeit, "vorher")
    site = os.path.join(arbeit, "site")
    windows_site.baue(vorher)
    shutil.copytree(vorher, site, symlinks=True)
    journal = os.path.join(arbeit, "lauf.jsonl")
    p = lauf(cli, "--json", "--journal", journal, site, erwartet=(0,))
    leer = json.loads(p.stdout)["leerverweise"]
    paare = alte_namen(journal)
    if fensterprogramm:
        # The window converts a copy of its own; the tree it leaves is the
        # one served, and must be the command line's byte for byte.
        fenstersite = os.path.join(arbeit, "fenster")
        shutil.copytree(vorher, fenstersite, symlinks=True)
        text = im_fenster(fensterprogramm, arbeit, fenstersite)
        print(f"das Fenster meldet: {text!r}")
        if not text.startswith("Konvertierung beendet."):
            fehler(f"das Fenster meldet {text!r}")
        baeume_gleich(site, fenstersite)
        shutil.rmtree(site)
        site = fenstersite
    seitenpaare_ = [(alt, paare.get(alt, alt)) for alt in seiten(vorher)]
    vergleiche_seiten(vorher, site, seitenpaare_, links_umgeschrieben=True)
    vergleiche_skripte(vorher, site, paare)

    for pfad in (arbeit, site):
        os.chmod(pfad, 0o755)
    subprocess.run(["chmod", "-R", "a+rX", site], check=True)
    apache = Apache(arbeit, site)
    apache.starte()
    try:
        crawle(apache, site)
    finally:
        apache.halte()
    anfragen = apache.anfragen()
    anfragen_crawl = len(anfragen)
    apache.starte()
    try:
        browse(apache, site)
    finally:
        apache.halte()
    anfragen += apache.anfragen()
    apache.starte()
    try:
        pruefe_anweisungen(apache, site)
    finally:
        apache.halte()
    gescheitert = {pfad for status, pfad in anfragen if status >= 400}
    erwartet = {p.encode() for p in windows_site.KAPUTT_NACHHER}
    print(f"ohne Option: {anfragen_crawl} Anfragen von wget, {len(anfragen) - anfragen_crawl} von "
          f"Chromium, gescheitert: {sorted(gescheitert)}")
    for pfad in sorted(gescheitert - erwartet):
        fehler(f"nach dem Lauf scheitert {pfad!r}")
    p = lauf(cli, "--pruefe", site, "--json", erwartet=(3,))
    gelistet = {urllib.parse.unquote_to_bytes(k["adresse"]) for k in json.loads(p.stdout)["kaputt"]}
    if gelistet != erwartet:
        fehler(f"--pruefe nach dem Lauf listet {sorted(gelistet)}, erwartet {sorted(erwartet)}")
    # The run's own count is what the crawl fails on, and all of it was
    # broken on Windows already.
    gezaehlt = {urllib.parse.unquote_to_bytes(k["adresse"]) for k in leer["liste"]}
    if leer["anzahl"] != len(leer["liste"]) or gezaehlt != gescheitert:
        fehler(f"der Lauf zählt {leer['anzahl']} Verweise ins Leere ({sorted(gezaehlt)}), "
               f"Crawl und Browser scheitern an {sorted(gescheitert)}")
    if leer["vorher"] != leer["anzahl"]:
        fehler(f"der Lauf zählt {leer['anzahl'] - leer['vorher']} Verweise, die erst er "
               f"kaputt gemacht habe")


def main():
    if not (len(sys.argv) == 3 and sys.argv[2] in ("klassisch", "alle")
            or len(sys.argv) == 4 and sys.argv[2] == "fenster"):
        sys.exit(__doc__)
    cli, art = sys.argv[1], sys.argv[2]
    programme = [APACHE, shutil.which("wget"), shutil.which("chromium")]
    if art == "fenster":
        programme += [shutil.which(p) for p in ("Xvfb", "xdotool", "xauth", "mcookie")]
    for programm in programme:
        if not programm or not os.access(programm, os.X_OK):
            print("verweise_test: apache2, wget, chromium oder (für das Fenster) Xvfb und "
                  "xdotool fehlen (scripts/installiere-pakete.sh installiert sie)", file=sys.stderr)
            sys.exit(77)
    arbeit = tempfile.mkdtemp(prefix="linkfeger-e2e-")
    try:
        if art == "klassisch":
            klassisch(cli, arbeit)
        else:
            alle(cli, arbeit, sys.argv[3] if art == "fenster" else None)
    finally:
        shutil.rmtree(arbeit, ignore_errors=True)
    if FEHLER:
        print(f"verweise_test: {len(FEHLER)} Fehler", file=sys.stderr)
        sys.exit(1)
    print("verweise_test: alles gut")


if __name__ == "__main__":
    main()
