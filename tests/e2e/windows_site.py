#!/usr/bin/env python3
"""Baut eine kleine Website, wie sie unter Windows entsteht: Namen in
gemischter Schreibung mit Leerzeichen und Umlauten, und Verweise jeder Art,
so geschrieben, wie Windows-Autoren sie schreiben (andere Schreibung als die
Datei, Backslashes, %20 und maskierte Umlaute, Entitäten, einfache und keine
Anführungszeichen, Dreamweaver-Rollover, Imagemap, Frameset, Meta-Refresh,
CSS mit url() und @import).

  windows_site.py ZIEL

Dazu die Verweise, die FrontPage-Sites haben: Hover-Knöpfe (Applet mit
<param valuetype="ref">), Hintergrundmusik (bgsound), Videos (dynsrc),
Zitate (cite), Zählpixel (ping), eine Seite mit <base href>, Seiten mit
Server-Anweisungen (.shtml mit <!--#include -->), ein Kommentar mit einem
<script>-Tag darin und ein eigenes Skript im Ordner Contact_Us_files, dessen
Zeichenketten Pfade relativ zur ladenden Seite nennen. Dazu, was Seiten aus
Editoren und von Hand enthalten: ein ">" in einem Wert in Anführungszeichen,
ein "<" im Text, das nichts öffnet, und Words behavior:url(#default#VML);
und eine Seite, die der Editor als "Unicode" (UTF-16) gespeichert hat.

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

# The <base href> of Galerie/Galerie.HTM, as written: a reference that no
# browser requests by itself.
BASIS = "/Bilder/"

SEITEN = {
    "Index.HTM": """<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">
<HTML>
<HEAD>
<TITLE>Startseite</TITLE>
<LINK REL="stylesheet" HREF="css/FORMAT.CSS" TYPE="text/css">
<SCRIPT LANGUAGE="JavaScript" SRC="js/app.js"></SCRIPT>
<STYLE TYPE="text/css">
.Kasten { background: url(Bilder/Kasten.gif) no-repeat; }
v\\:* { behavior: url(#default#VML); }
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
<P>Kinder <6 Jahre frei. <IMG ALT="weiter >>" SRC="Bilder/Pfeil Rechts.GIF" onClick="return a>b"></P>
<FORM ACTION="Senden.HTM" METHOD="get"><INPUT TYPE=image SRC="Bilder/OK.gif" ALT="Abschicken"></FORM>
<IFRAME SRC="Rahmen/Inhalt.HTM" WIDTH=200 HEIGHT=100></IFRAME>
<P><A HREF="Rahmen.htm">Mit Rahmen</A> | <A HREF="Weiter.htm">Weiter</A> |
<a href="Gr%FC%DFe.htm">Grüße</a> | <a href="F&ouml;rderverein/&Uuml;bersicht.html">Förderverein</a></P>
<DIV STYLE="background-image: url('Bilder/Hinter.GIF'); color: Navy" CLASS="Kasten">Kasten</DIV>
<IMG SRC="Bilder/Klein.GIF" SRCSET="Bilder/Klein.GIF 1x, Bilder/GROSS.gif 2x" ALT="Bild in zwei Größen">
<EMBED SRC="Medien/Ton.WAV" HIDDEN="true">
<OBJECT DATA="Medien/Film.SWF" TYPE="application/x-shockwave-flash"></OBJECT>
<TABLE><TR><TD BACKGROUND="Bilder/Hinter.GIF">Zelle</TD></TR></TABLE>
<!-- Alte Navigation => <SCRIPT LANGUAGE="JavaScript"> bis 2003 -->
<BGSOUND SRC="Medien/TON.WAV" LOOP="1">
<IMG DYNSRC="Medien/Film.AVI" SRC="Bilder/Klein.GIF" LOWSRC="Bilder/Klein.GIF" ALT="Film">
<APPLET CODE="fphover.class" CODEBASE="./" WIDTH="120" HEIGHT="24">
<PARAM NAME="text" VALUE="Archiv 2004"><PARAM NAME="color" VALUE="#000080">
<PARAM NAME="image" VALUETYPE="ref" VALUE="Bilder/Archiv2004/Foto.jpg">
<PARAM NAME="hoverimage" VALUETYPE="ref" VALUE="Bilder/Archiv2004/Foto%20An.JPG">
<PARAM NAME="url" VALUETYPE="ref" VALUE="Galerie/Galerie.HTM"></APPLET>
<OBJECT CLASSID="clsid:05589FA1-C356-11CE-BF01-00AA0055595A" CODEBASE="Medien/Steuer.CAB#Version=1,0"></OBJECT>
<BLOCKQUOTE CITE="Über uns.htm">Ein Zitat.</BLOCKQUOTE> <Q CITE="Karte.HTML">kurz</Q>
<DEL CITE="Weiter.htm">alt</DEL><INS CITE="Senden.HTM">neu</INS>
<A HREF="Aktuelles.SHTML" PING="Zaehler/Klick.TXT Zaehler/Klick%202.txt">Aktuelles</A> |
<A HREF="Galerie/Galerie.HTM">Galerie</A> | <A HREF="Contact_Us.htm">Kontakt</A>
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
    "Galerie/Galerie.HTM": """<HTML MANIFEST="../Site.APPCACHE"><HEAD><TITLE>Galerie</TITLE>
<BASE HREF="../Bilder/">
<SCRIPT LANGUAGE="JavaScript">
function MM_preloadImages() { var d = document, a = MM_preloadImages.arguments;
  d.MM_p = new Array(); for (var i = 0; i < a.length; i++) { d.MM_p[i] = new Image; d.MM_p[i].src = a[i]; } }
MM_preloadImages('Knopf An.GIF', 'Archiv2004/Foto An.JPG');
</SCRIPT></HEAD>
<BODY BACKGROUND="Hinter.GIF"><P>Galerie: <IMG SRC="Archiv2004/FOTO.jpg" ALT="Foto 2004">
<IMG SRC="Foto%201.JPG" ALT="Foto"> <A HREF="../Index.HTM">Start</A></P></BODY></HTML>
""",
    "Contact_Us.htm": """<html><head><title>Kontakt</title>
<script type="text/javascript" src="Contact_Us_files/Menu.JS"></script></head>
<body onload="Zeige()"><div id="Menue" class="Menue">Menü</div>
<p><a href="Index.HTM">Start</a></p></body></html>
""",
    "Aktuelles.SHTML": """<html><head><title>Aktuelles</title></head><body>
<!--#include virtual="Teile/Kopf.HTM" -->
<p>Neuigkeiten vom Verein.</p>
<!--#include file="Teile/Fuss.htm" -->
</body></html>
""",
    "Teile/Kopf.htm": """<div class="Kopf"><img src="../Bilder/Hinter.GIF" alt="Kopf"></div>
""",
    "Teile/Fuss.htm": """<div class="Fuss">Verein &middot; <a href="../Index.HTM">Start</a></div>
""",
    "Förderverein/Übersicht.html": """<html><head><link rel=stylesheet href="../CSS/Druck.CSS"></head>
<body><p>Förderverein. <a href="../Index.HTM">Start</a></p></body></html>
""",
}

# A page written in Windows-1252, as old editors saved it.
LATIN1_SEITE = ("Grüße.htm", """<html><body><p>Herzliche Grüße!
<a href="Index.HTM">Zurück</a></p></body></html>
""")

# Saved by Notepad as "Unicode": UTF-16LE behind its byte order mark.
UTF16_SEITE = ("Notizen/Notiz Unicode.HTM", """<HTML><HEAD><TITLE>Notiz</TITLE></HEAD>
<BODY BACKGROUND="..\\Bilder\\Hinter.GIF">
<P>Gr\u00fc\u00dfe aus dem Editor \U0001F600</P>
<A HREF="../Index.HTM"><IMG SRC="../Bilder/Knopf An.GIF" ALT="Start"></A>
<IMG SRC="../Bilder/Foto%201.JPG" onMouseOver="this.src='../Bilder/Knopf Aus.GIF'">
</BODY></HTML>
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

# A menu script as an HTML editor saves it beside its page: the image paths
# are written relative to the page that loads it, not to the script.
MENUE_SKRIPT = """var Menue = [
  {text:'Start', url:'Contact_Us_files/stroke_1.png', hover:'Contact_Us_files/Stroke_2.PNG'},
  {text:'Knopf', url:'Bilder/Knopf An.GIF', hover:"Bilder/Knopf%20Aus.GIF"}
];
var Gruss = 'Willkommen beim Verein';
function Zeige() {
  for (var i = 0; i < Menue.length; i++) {
    var a = new Image(); a.src = Menue[i].url;
    var b = new Image(); b.src = Menue[i].hover;
  }
}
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
    "Bilder/Pfeil rechts.gif": GIF,
    "Medien/Ton.wav": b"RIFF\x04\x00\x00\x00WAVE",
    "Medien/Film.swf": b"FWS\x01",
    "JS/App.JS": SKRIPT.encode(),
    "Contact_Us_files/Menu.js": MENUE_SKRIPT.encode(),
    "Contact_Us_files/Stroke_1.png": GIF,
    "Contact_Us_files/Stroke_2.png": GIF,
    "Bilder/Archiv2004/Foto.JPG": GIF,
    "Bilder/Archiv2004/Foto An.jpg": GIF,
    "Medien/Film.avi": b"RIFF\x04\x00\x00\x00AVI ",
    "Medien/Steuer.cab": b"MSCF",
    "Zaehler/Klick.txt": b"1\n",
    "Zaehler/Klick 2.txt": b"2\n",
    "fphover.class": b"\xca\xfe\xba\xbe",
    "Site.appcache": b"CACHE MANIFEST\n",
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
    schreibe(ziel, UTF16_SEITE[0], ("\ufeff" + UTF16_SEITE[1]).encode("utf-16-le"))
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
