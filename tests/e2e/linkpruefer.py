#!/usr/bin/env python3
"""Fragt einen Webserver nach jeder HTML-Seite eines Verzeichnisbaums und nach
jedem lokalen Link darin, so wie ein Browser sie anfordert, und zählt die
Antworten 404.

  linkpruefer.py WURZEL PORT

WURZEL ist das DocumentRoot des Servers auf 127.0.0.1:PORT. Gibt eine Zeile
"anfragen=N fehlend=M andere=K" aus, dazu die ersten fehlenden Adressen auf
der Standardfehlerausgabe. Es wird nur 127.0.0.1 angefragt.
"""

import html.parser
import http.client
import os
import sys
import urllib.parse

HTML_ENDUNGEN = (".htm", ".html")


def ist_utf8(daten):
    try:
        daten.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return any(b > 0x7F for b in daten)


class Linksammler(html.parser.HTMLParser):
    """Every href and src of every tag, as a browser would follow them."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links = []

    def handle_starttag(self, tag, attrs):
        for name, wert in attrs:
            if name in ("href", "src") and wert is not None:
                self.links.append(wert)

    handle_startendtag = handle_starttag


def lokale_adresse(seite, link):
    """The path a browser requests for `link` on page `seite` (an escaped
    URL path),
    or None for a link that leaves the site or stays on the page."""
    # Browsers treat "\" as "/" in http addresses.
    link = link.strip().replace("\\", "/")
    if not link or link.startswith("#"):
        return None
    teile = urllib.parse.urlsplit(link)
    if teile.scheme or teile.netloc:
        return None
    # The path goes out as UTF-8 with its existing escapes kept; the query is
    # of no interest to a static server.
    pfad = urllib.parse.quote(teile.path, safe="/%:@!$&'()*+,;=~")
    return urllib.parse.urljoin(seite, pfad)


def seitenadressen(wurzel):
    """The URL path of every HTML page below `wurzel`, from the bytes of its
    name on disk."""
    wurzel_b = os.fsencode(wurzel)
    for verzeichnis, unterverzeichnisse, dateien in os.walk(wurzel_b):
        unterverzeichnisse.sort()
        for datei in sorted(dateien):
            if datei.lower().endswith(tuple(e.encode() for e in HTML_ENDUNGEN)):
                pfad = os.path.join(verzeichnis, datei)
                relativ = os.path.relpath(pfad, wurzel_b)
                yield "/" + urllib.parse.quote(relativ, safe="/"), pfad


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    wurzel, port = sys.argv[1], int(sys.argv[2])
    verbindung = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    ergebnis = {}

    def hole(adresse):
        if adresse in ergebnis:
            return ergebnis[adresse]
        try:
            verbindung.request("GET", adresse)
            antwort = verbindung.getresponse()
            antwort.read()
        except (http.client.HTTPException, OSError):
            verbindung.close()
            verbindung.request("GET", adresse)
            antwort = verbindung.getresponse()
            antwort.read()
        ergebnis[adresse] = antwort.status
        return antwort.status

    for adresse, pfad in seitenadressen(wurzel):
        hole(adresse)
        with open(pfad, "rb") as f:
            daten = f.read()
        sammler = Linksammler()
        sammler.feed(daten.decode("utf-8" if ist_utf8(daten) else "cp1252",
                                  errors="replace"))
        sammler.close()
        for link in sammler.links:
            ziel = lokale_adresse(adresse, link)
            if ziel is not None:
                hole(ziel)

    fehlend = sorted(a for a, s in ergebnis.items() if s == 404)
    andere = sorted((a, s) for a, s in ergebnis.items() if s not in (200, 404))
    if fehlend or andere:
        print("linkpruefer: zum Beispiel", file=sys.stderr)
    for a in fehlend[:5]:
        print("  404 " + a, file=sys.stderr)
    for a, s in andere[:5]:
        print("  %d %s" % (s, a), file=sys.stderr)
    print("anfragen=%d fehlend=%d andere=%d" % (len(ergebnis), len(fehlend), len(andere)))


if __name__ == "__main__":
    main()
