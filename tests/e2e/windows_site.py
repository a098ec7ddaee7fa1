#!/usr/bin/env python3
"""Baut eine kleine Website, wie sie unter Windows entsteht: Namen in
gemischter Schreibung mit Leerzeichen und Umlauten, und Verweise jeder Art,
so geschrieben, wie Windows-Autoren sie schreiben (andere Schreibung als die
Datei, Backslashes, %20 und maskierte Umlaute, Entitäten, einfache und keine
Anführungszeichen, Dreamweaver-Rollover, Imagemap, Frameset, Meta-Refresh,
CSS mit url() und @import).

  windows_site.py ZIEL

Zwei Verweise führen auch unter Windows ins Leere (Fehlt.htm und
Bilder/Nirgends.gif); ihre Adressen nach der Umwandlung stehen in
KAPUTT_NACHHER. Unter Anhang/ liegen Dateien mit feindlichen Namen, auf die
nichts verweist.
"""

import os
import sys

# A 1x1 GIF, so that a browser has a real image to load.
GIF = bytes.fromhex("47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b")

KAPUTT_NACHHER = {"/fehlt.htm", "/bilder/nirgends.gif"}

SEITEN = {
    "Index.HTM": """<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">
<HTML>
<HEAD>
<TITLE>Startseite</TITLE>
<LINK REL="stylesheet" HREF="css/FORMAT.CSS" TYPE="text/css">
<SCRIPT LANGUAGE="JavaScript" SRC="js/app.js"></SCRIPT>
<STYLE TYPE="text/css">
.Kasten { background: url(Bilder/Kasten.gif) no-repeat; }
</STYLE>
</HEAD>
<BODY BACKGROUND="Bilder/Hinter.gif" onLoad="MM_preloadImages('Bilder/Knopf%20An.GIF')">
<DIV ID="Kopf" CLASS="NavLink" TITLE="Kopf der Seite">Willkommen beim Verein</DIV>
<P>Hier geht es <A HREF="Über uns.htm" TITLE="Über Uns">über uns</A>,
zum <a href='%C3%9Cber%20uns.htm#Team'>Team</a>, zu
<a href=Kontakt%20&amp;%20Anfahrt.htm class=NavLink>Kontakt &amp; Anfahrt</a> und
noch einmal <a href="&Uuml;ber uns.htm">&Uuml;ber uns</a>.</P>
<A HREF="Bilder\\Foto 1.JPG"><IMG SRC="Bilder\\Foto%201.jpg" ALT="Unser Foto vom Sommerfest" WIDTH=100></A>
<a href="#" onMouseOver="MM_swapImage('Knopf1','','Bilder/Knopf An.GIF',1)" onMouseOut="MM_swapImgRestore()"><img name="Knopf1" src="Bilder/Knopf Aus.GIF" alt="Zum Knopf" border="0"></a>
<IMG SRC="Bilder/Karte.GIF" USEMAP="#Landkarte" ALT="Karte">
<MAP NAME="Landkarte"><AREA SHAPE=rect COORDS="0,0,10,10" HREF="Karte.HTML" ALT="Zur Karte"></MAP>
<FORM ACTION="Senden.HTM" METHOD="get"><INPUT TYPE=image SRC="Bilder/OK.gif" ALT="Abschicken"></FORM>
<IFRAME SRC="Rahmen/Inhalt.HTM" WIDTH=200 HEIGHT=100></IFRAME>
<P><A HREF="Rahmen.htm">Mit Rahmen</A> | <A HREF="Weiter.htm">Weiter</A> |
<a href="Gr%FC%DFe.htm">Grüße</a> | <a href="F&ouml;rderverein/&Uuml;bersicht.html">Förderverein</a></P>
<DIV STYLE="background-image: url('Bilder/Hinter.GIF'); color: Navy" CLASS="Kasten">Kasten</DIV>
<IMG SRC="Bilder/Klein.GIF" SRCSET="Bilder/Klein.GIF 1x, Bilder/GROSS.gif 2x" ALT="Bild in zwei Größen">
<EMBED SRC="Medien/Ton.WAV" HIDDEN="true">
<OBJECT DATA="Medien/Film.SWF" TYPE="application/x-shockwave-flash"></OBJECT>
<TABLE><TR><TD BACKGROUND="Bilder/Hinter.GIF">Zelle</TD></TR></TABLE>
<P><a href="Karte.HTML" title="Quelle: http://www.example.org/">Karte</a>,
<a href="mailto:info@example.org">Post</a>, <a href="http://www.example.org/">Verband</a>,
<a href="Fehlt.htm">eine Seite, die es nie gab</a>, <img src="Bilder/Nirgends.gif" alt="nie da"></P>
</BODY>
</HTML>
""",
    "Über uns.htm": """<html><head><title>Über uns</title>
<link rel="stylesheet" href="CSS/Format.css"></head>
<body><h1 id="Team" class="NavLink">Unser Team</h1>
<p><a href="index.htm">Zurück</a> <img src="bilder/foto 1.jpg" alt="Foto"></p>
</body></html>
""",
    "Kontakt & Anfahrt.htm": """<html><body><p>So finden Sie uns.
<a href="Index.HTM#Kopf">Nach oben</a></p></body></html>
""",
    "Karte.HTML": """<html><body><p>Karte. <a href="INDEX.HTM">Start</a></p></body></html>
""",
    "Senden.htm": """<html><body><p>Danke. <a href="Index.htm">Start</a></p></body></html>
""",
    "Rahmen.htm": """<HTML><HEAD><TITLE>Rahmen</TITLE></HEAD>
<FRAMESET COLS="20%,*">
<FRAME SRC="Rahmen/Menue.HTM" NAME="Menue">
<FRAME SRC="rahmen/inhalt.htm" NAME="Inhalt">
</FRAMESET></HTML>
""",
    "Rahmen/Menue.htm": """<html><body>
<a href="..\\Index.HTM" target="_top">Start</a><br>
<a href="Inhalt.HTM#Oben" target="Inhalt">Inhalt</a>
</body></html>
""",
    "Rahmen/Inhalt.htm": """<html><body><a name="Oben"></a>
<p>Inhalt <img src="../Bilder/Hinter.GIF" alt="Hintergrund"></p></body></html>
""",
    "Weiter.htm": """<HTML><HEAD><META HTTP-EQUIV="Refresh" CONTENT="0; URL=Karte.HTML"></HEAD>
<BODY>Sie werden weitergeleitet.</BODY></HTML>
""",
    "Förderverein/Übersicht.html": """<html><head><link rel=stylesheet href="../CSS/Druck.CSS"></head>
<body><p>Förderverein. <a href="../Index.HTM">Start</a></p></body></html>
""",
}

# A page written in Windows-1252, as old editors saved it.
LATIN1_SEITE = ("Grüße.htm", """<html><body><p>Herzliche Grüße!
<a href="Index.HTM">Zurück</a></p></body></html>
""")

STILVORLAGEN = {
    "CSS/Format.css": """@import "Druck.CSS";
@import url(druck.css);
body { background: url("../Bilder/Hinter.GIF"); }
.NavLink { color: Maroon; }
#Kopf { border: 1px solid Black; }
.Kasten { background-image: url(../Bilder/Kasten.gif); }
""",
    "CSS/Druck.css": """h1 { background: url(../bilder/kasten.GIF) repeat-x; }
""",
}

SKRIPT = """function MM_preloadImages() {
  var d = document; if (d.images) { if (!d.MM_p) d.MM_p = new Array();
    var i, j = d.MM_p.length, a = MM_preloadImages.arguments;
    for (i = 0; i < a.length; i++) { d.MM_p[j] = new Image; d.MM_p[j++].src = a[i]; } }
}
function MM_swapImgRestore() {}
function MM_swapImage() {}
"""

DATEIEN = {
    "Bilder/Hinter.GIF": GIF,
    "Bilder/Knopf An.GIF": GIF,
    "Bilder/Knopf Aus.GIF": GIF,
    "Bilder/Foto 1.JPG": GIF,
    "Bilder/Karte.GIF": GIF,
    "Bilder/OK.GIF": GIF,
    "Bilder/Kasten.GIF": GIF,
    "Bilder/Klein.gif": GIF,
    "Bilder/Gross.GIF": GIF,
    "Medien/Ton.wav": b"RIFF\x04\x00\x00\x00WAVE",
    "Medien/Film.swf": b"FWS\x01",
    "JS/App.JS": SKRIPT.encode(),
    "favicon.ico": GIF,
}

# Names that try to break out of a line, a quote or a pattern of the
# redirect file.
FEINDLICH = [
    b"Boese\nRewriteRule .* - [F]",
    b"Zitat\"Q.txt",
    b"Dollar$HOME.txt",
    b"Klammer${X}%{Y}.txt",
    b"Back\\slash.txt",
    b"Pro%zent 50%.txt",
    b"Raute#1.txt",
    b"Frage?.txt",
    b"Leer zeichen\r\t.txt",
    b"Lat\xfcn.txt",
]


def schreibe(ziel, pfad, daten):
    voll = os.path.join(os.fsencode(ziel), pfad if isinstance(pfad, bytes) else os.fsencode(pfad))
    os.makedirs(os.path.dirname(voll), exist_ok=True)
    with open(voll, "wb") as f:
        f.write(daten)


def baue(ziel):
    for pfad, text in SEITEN.items():
        schreibe(ziel, pfad, text.encode("utf-8"))
    schreibe(ziel, LATIN1_SEITE[0], LATIN1_SEITE[1].encode("cp1252"))
    for pfad, text in STILVORLAGEN.items():
        schreibe(ziel, pfad, text.encode("utf-8"))
    for pfad, daten in DATEIEN.items():
        schreibe(ziel, pfad, daten)
    for name in FEINDLICH:
        schreibe(ziel, b"Anhang/" + name, b"feindlich\n")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    baue(sys.argv[1])
