// PasseTagAn: which tags are rewritten, how, and what is counted.
#include "engine/Tagbearbeitung.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace linkfeger {
namespace {

// The marker is a null pointer and is compared as a pointer, so it stays distinct from an expected
// text that happens to equal the input. A row that spells out such a text still demands a rewrite
// and a count.
constexpr const char* kWieGelesen = nullptr;

struct Fall {
  std::string vorher;
  const char* nachher;  // kWieGelesen: the tag stays byte for byte
};

// Each row starts with its own copy of the tag, a cleared flag and a fresh counter, so rows cannot
// influence each other and their order is free. The checks are EXPECT, so one failing row does not
// hide the rows after it.
void PruefeFaelle(const Fall* faelle, std::size_t anzahl) {
  for (std::size_t i = 0; i < anzahl; ++i) {
    const Fall& f = faelle[i];
    SCOPED_TRACE(f.vorher);
    std::string tag = f.vorher;
    bool geaendert = false;
    // Starting at 7 instead of 0 shows that PasseTagAn adds to the counter: a rewritten tag must
    // give 8, an untouched one 7. Code that assigned 1 would fail here, though it would pass from
    // a start of 0.
    std::int32_t links = 7;
    PasseTagAn(tag, geaendert, links);
    // This one value decides all three expectations: text, flag and counter change together or not
    // at all. A rewritten tag counts once, however many of its attributes come out different.
    const bool gezaehlt = f.nachher != kWieGelesen;
    // The choice must come before the conversion, since building a std::string from a null pointer
    // is undefined behaviour.
    EXPECT_EQ(tag, gezaehlt ? std::string(f.nachher) : f.vorher);
    EXPECT_EQ(geaendert, gezaehlt);
    EXPECT_EQ(links, gezaehlt ? 8 : 7);
  }
}

// Takes the row count from the array type, so a table can grow without a number to keep in step.
template <std::size_t N>
void PruefeFaelle(const Fall (&faelle)[N]) {
  PruefeFaelle(faelle, N);
}

// The link decides whether a tag is touched. <A HREF="seite2.html"> keeps its capitals because its
// link is already in normal form, while "Seite 2.HTML" changes and takes the tag and attribute
// names into lower case with it. One link per tag is handled: in the img rows with both src and
// lowsrc, whichever comes first is used and the other keeps its spelling. A link of one blank
// becomes empty and still counts as a rewrite.
TEST(PasseTagAn, Grundfaelle) {
  // The literal with \xDC is split because a hex escape swallows every hex digit after it:
  // unsplit, the "be" of "bersicht" would become part of the escape.
  const Fall kFaelle[] = {
      {R"(<A HREF="Seite 2.HTML">)", R"(<a href="seite2.html">)"},
      {R"(<A HREF="seite2.html">)", kWieGelesen},
      {R"(<IMG SRC="Bilder/Logo.GIF" ALT="Unser Logo" WIDTH=100>)",
       R"(<img src="bilder/logo.gif" alt="Unser Logo" width=100>)"},
      {R"(<A NAME="Oben" HREF="Seite.html">)", R"(<a name="Oben" href="seite.html">)"},
      {R"(<img name="Bild1" src="Bild1.GIF">)", R"(<img name="Bild1" src="bild1.gif">)"},
      // An anchor's name and a fragment stay as read, so they keep matching
      // each other and every id.
      {R"(<a name="Oben">)", kWieGelesen},
      {R"(<a href="#Oben">)", kWieGelesen},
      {R"(<a href="Seite.html#Oben">)", R"(<a href="seite.html#Oben">)"},
      {R"(<a href="..\Bilder\Foto.jpg">)", R"(<a href="../bilder/foto.jpg">)"},
      {R"(<a href="Seite%20Eins.html">)", R"(<a href="seiteeins.html">)"},
      {"<a href=\"\xDC"
       "bersicht.html\">",
       R"(<a href="uebersicht.html">)"},
      {R"(<link rel="stylesheet" href="Format.CSS">)",
       R"(<link rel="stylesheet" href="format.css">)"},
      {R"(<frame name="Menue" src="Menue.html">)", R"(<frame name="Menue" src="menue.html">)"},
      {R"(<frame name="Menue">)", kWieGelesen},
      {R"(<v:imagedata src="Bild-Dateien/image001.PNG" o:title="">)",
       R"(<v:imagedata src="bild-dateien/image001.png" o:title="">)"},
      {R"(<img src="Logo.gif"/>)", R"(<img src="logo.gif"/>)"},
      {R"(<img src="A.GIF" lowsrc="B.GIF">)", R"(<img src="a.gif" lowsrc="B.GIF">)"},
      {R"(<img src="a.gif" lowsrc="B.GIF">)", kWieGelesen},
      {R"(<a href=" ">)", R"(<a href="">)"},
      {R"(<a href="Seite.html>)", R"(<a href="seite.html>)"},
      {R"(<a href="">)", kWieGelesen},
      {R"(<a href=">)", kWieGelesen},
      {R"(<a href=Seite.html>)", kWieGelesen},
      {R"(<a href='Seite.html'>)", kWieGelesen},
      {R"(<a name=x href="Y.html">)", R"(<a name=x href="y.html">)"},
      {R"(<a hreflang="de" href="Seite.html">)", kWieGelesen},
      {R"(<img lowsrc="Klein.gif" src="Gross.gif">)",
       R"(<img lowsrc="klein.gif" src="Gross.gif">)"},
      {R"(<iframe src="Karte.html">)", kWieGelesen},
      {R"(<FRAMESET cols="20%,*">)", kWieGelesen},
      {R"(<area href="Karte.html" shape=rect>)", kWieGelesen},
      {R"(<form action="Senden.html">)", kWieGelesen},
      {R"(<input type="image" src="Knopf.GIF">)", kWieGelesen},
      {R"(<img/src="Logo.gif">)", kWieGelesen},
      {R"(<script src="Skript.JS">)", kWieGelesen},
      {R"(<body background="Hinter.GIF">)", kWieGelesen},
      {R"(< a href="X.html">)", kWieGelesen},
  };
  PruefeFaelle(kFaelle);
}

// Tags with no room for a link must come back unchanged, as must an end tag and a comment that
// contains a whole link. A tab separates the tag name as a blank does, and a control character
// inside a link is dropped.
TEST(PasseTagAn, KurzeUndSonderbareTags) {
  const Fall kFaelle[] = {
      {"<>", kWieGelesen},
      {"<a>", kWieGelesen},
      {"<v:>", kWieGelesen},
      {"<a >", kWieGelesen},
      {"</A>", kWieGelesen},
      {"<!-- <a href=\"X.html\">", kWieGelesen},
      {"<A\tHREF=\"X.html\">", "<a href=\"x.html\">"},
      {"<V:Shape href=\"X.html\">", "<v:shape href=\"x.html\">"},
      {"<a href=\"X.html\" <b>", "<a href=\"x.html\" <b>"},
      {"<a href=\"A\x01"
       "B.html\">",
       "<a href=\"ab.html\">"},
  };
  PruefeFaelle(kFaelle);
}

// CR and LF each become one blank, so a CRLF between attributes leaves two. Inside the link they
// vanish: "Seite\r\n2.html" gives "seite2.html". Line breaks alone are no reason to rewrite, as
// the last row shows.
TEST(PasseTagAn, MehrzeiligeTags) {
  const Fall kFaelle[] = {
      {"<A\r\nHREF=\"Seite.HTML\"\r\nTARGET=\"_top\">",
       "<a  href=\"seite.html\"  target=\"_top\">"},
      {"<a href=\"Seite\r\n2.html\">", "<a href=\"seite2.html\">"},
      {"<a\nhref=\"seite.html\"\ntarget=\"_top\">", kWieGelesen},
  };
  PruefeFaelle(kFaelle);
}

// An absolute address anywhere in the tag protects all of it, even one in a title or longdesc. So
// "Logo.GIF" keeps its capitals here, although the same link alone would be lowered.
TEST(PasseTagAn, AbsoluteAdressenLassenDenTagInRuhe) {
  const Fall kFaelle[] = {
      {R"(<a href="Seite.html" title="Quelle: FTP://">)", kWieGelesen},
      {R"(<A HREF="HTTP://Example.COM/Seite.html">)", kWieGelesen},
      {R"(<a href="https://Example.com/A B.html">)", kWieGelesen},
      {R"(<img src="Logo.GIF" longdesc="http://x/">)", kWieGelesen},
  };
  PruefeFaelle(kFaelle);
}

// A keyword inside another attribute's quoted value is no keyword.
TEST(PasseTagAn, SchluesselwortInWertZaehltNicht) {
  // Taking the word inside the title for the keyword would make the title's closing quote look
  // like the start of a value. A name attribute in between does not end the search either: the
  // last row still reaches its href.
  const Fall kFaelle[] = {
      {R"(<a title="mit href" href="X.html">)", R"(<a title="mit href" href="x.html">)"},
      {R"(<img id="srcBild" src="Bild.GIF">)", R"(<img id="srcBild" src="bild.gif">)"},
      {R"(<a title="Ihr name" name="Oben">)", kWieGelesen},
      {R"(<a title="href src name">)", kWieGelesen},
      {R"(<a title="href" name="Oben" href="Seite.html">)",
       R"(<a title="href" name="Oben" href="seite.html">)"},
  };
  PruefeFaelle(kFaelle);
}

// The quoted value is used only when it is the value of the keyword's
// attribute: name characters, blanks, one "=", blanks, then the quote.
TEST(PasseTagAn, WertMussZumSchluesselwortGehoeren) {
  // In the first two rows the next quoted text belongs to title, and rewriting it would turn "Zur
  // Seite" into "zurseite". Name characters may surround the keyword, so hreflang matches with its
  // own value "de"; that is already normal, and the later href is not tried.
  const Fall kFaelle[] = {
      {R"(<a href=Seite.html title="Zur Seite">)", kWieGelesen},
      {R"(<a href title="Zur Seite">)", kWieGelesen},
      {R"(<a href==  "X.html">)", kWieGelesen},
      {R"(<a href = "Seite 2.html">)", R"(<a href = "seite2.html">)"},
      {"<a href\t=\r\n\"Seite.HTML\">", "<a href =  \"seite.html\">"},
      {R"(<a hreflang="de" href="Seite.html">)", kWieGelesen},
      {R"(<img lowsrc="Klein.gif" src="Gross.gif">)",
       R"(<img lowsrc="klein.gif" src="Gross.gif">)"},
      {R"(<a data-href.x_1:y="Seite.HTML">)", R"(<a data-href.x_1:y="seite.html">)"},
  };
  PruefeFaelle(kFaelle);
}

// Links that no file of the site can answer keep what they are.
TEST(PasseTagAn, FremdeAdressenBleiben) {
  // Blanks and control characters before the scheme are skipped, and the scheme may contain "+",
  // "-" and ".". Two leading slashes name another host and stay, while a single one is a path and
  // is normalized. The javascript row needs the x delimiter because its text contains )" itself.
  const Fall kFaelle[] = {
      {R"(<a href="mailto:Info@Firma.de">)", kWieGelesen},
      {R"(<A HREF="MailTo:Info@Firma.de">)", kWieGelesen},
      {R"x(<a href="javascript:Oeffne('Seite 2.html')">)x", kWieGelesen},
      {R"(<img src="data:image/png;base64,iVBORw0KGgo=">)", kWieGelesen},
      {R"(<a href="file:///C:/Web/Seite%20Eins.html">)", kWieGelesen},
      {R"(<a href="news+x-y.z:Gruppe">)", kWieGelesen},
      {R"(<a href="  mailto:Info@Firma.de">)", kWieGelesen},
      {"<a href=\"\t\r\njavascript:Los()\">", kWieGelesen},
      {R"(<img src="//cdn.Example.com/Logo.GIF">)", kWieGelesen},
      // No scheme: a blank or a digit first ends the test.
      {R"(<a href="Kapitel 2: Anfang.html">)", R"(<a href="kapitel2:anfang.html">)"},
      {R"(<a href="2:Teil.HTML">)", R"(<a href="2:teil.html">)"},
      {R"(<a href="/Bilder/Logo.GIF">)", R"(<a href="/bilder/logo.gif">)"},
  };
  PruefeFaelle(kFaelle);
}

// The path ends at the first "?", and only the path is normalized: "Seite.PHP?id=3&x=Y" keeps its
// capital Y. A link that is all query has no path to change, so even the capitals of <A HREF stay.
TEST(PasseTagAn, AbfrageBleibtByteFuerByte) {
  const Fall kFaelle[] = {
      {R"(<a href="Seite.PHP?id=3&x=Y">)", R"(<a href="seite.php?id=3&x=Y">)"},
      {R"(<a href="seite.php?id=3&x=Y">)", kWieGelesen},
      {R"(<A HREF="?Seite=2">)", kWieGelesen},
      {"<a href=\"Seite.html?Suche=\xC4 #Oben\">", "<a href=\"seite.html?Suche=\xC4 #Oben\">"},
      {R"(<a href="Seite.html?a?b">)", R"(<a href="seite.html?a?b">)"},
      // After "#" a "?" is part of the fragment, which stays as read.
      {R"(<a href="Seite.html#Teil?x=1">)", R"(<a href="seite.html#Teil?x=1">)"},
      {R"(<a href="#Teil?x">)", kWieGelesen},
  };
  PruefeFaelle(kFaelle);
}

// The link is understood in either encoding: C3 9C, or U followed by the combining mark CC 88,
// gives "ue", and a lone C4 gives "ae" even when the title beside it holds a UTF-8 pair.
TEST(PasseTagAn, Utf8Tags) {
  const Fall kFaelle[] = {
      {"<A HREF=\"\xC3\x9C"
       "ber uns.html\" TITLE=\"Gr\xC3\xBC\xC3\x9F"
       "e\">",
       "<a href=\"ueberuns.html\" title=\"Gr\xC3\xBC\xC3\x9F"
       "e\">"},
      {"<a href=\"U\xCC\x88"
       "ber uns.html\">",
       "<a href=\"ueberuns.html\">"},
      // Values keep their bytes; only names are lowered.
      {"<A HREF=\"Seite.html\" TITLE=\"\xC3\x84RGER \xC3\x9C\">",
       "<a href=\"seite.html\" title=\"\xC3\x84RGER \xC3\x9C\">"},
      {"<a href=\"seite.html\" title=\"Gr\xC3\xBC\xC3\x9F"
       "e\">",
       kWieGelesen},
      {"<a href=\"Preis \xE2\x82\xAC.html\">", "<a href=\"preis.html\">"},
      {"<A HREF=\"Seite.html\" TITLE=\"\xC4RGER \xDC\">",
       "<a href=\"seite.html\" title=\"\xC4RGER \xDC\">"},
      {"<a href=\"\xC4rger.html\" title=\"\xC3\x84\">",
       "<a href=\"aerger.html\" title=\"\xC3\x84\">"},
      // A composed letter without a place in the rule is dropped from
      // either form.
      {"<a href=\"Caf\xC3\xA9.html\">", "<a href=\"caf.html\">"},
      {"<a href=\"Cafe\xCC\x81.html\">", "<a href=\"caf.html\">"},
  };
  PruefeFaelle(kFaelle);
}

// Outside its link a rewritten tag keeps every attribute value byte for
// byte; the tag name and the attribute names come out lower-cased, control
// characters between attributes as blanks.
TEST(PasseTagAn, WerteAusserhalbDesLinksBleiben) {
  // The same CRLF is treated by its place: between attributes it becomes two blanks, inside the
  // title value it stays. Values in single quotes, without quotes or left empty are recognised as
  // values too, so "Gross" is not lowered as if it were a name.
  const Fall kFaelle[] = {
      {R"~(<A HREF="Seite.HTML" CLASS="NavLink" ID="Kopf" onMouseOver="MM_swapImage('Bild1','','Bilder/An.GIF',1)">)~",
       R"~(<a href="seite.html" class="NavLink" id="Kopf" onmouseover="MM_swapImage('Bild1','','Bilder/An.GIF',1)">)~"},
      {R"(<IMG SRC="Bild.GIF" ALT='Ein "Bild"' TITLE=Gross USEMAP="#Karte" STYLE="Color:Red">)",
       R"(<img src="bild.gif" alt='Ein "Bild"' title=Gross usemap="#Karte" style="Color:Red">)"},
      {"<A\r\nHREF=\"X.html\"\tTITLE=\"Zwei\r\nZeilen\">",
       "<a  href=\"x.html\" title=\"Zwei\r\nZeilen\">"},
      {R"(<A HREF="X.html" TITLE=>)", R"(<a href="x.html" title=>)"},
  };
  PruefeFaelle(kFaelle);
}

// Character references in a link are decoded before it is normalized, as a
// browser decodes them; elsewhere they stay.
TEST(PasseTagAn, ZeichenreferenzenImLink) {
  // The order matters: "&amp;" becomes "&" and is then dropped, whereas normalizing first would
  // leave "amp" in the file name. An unknown reference loses just its "&" and ";", and a known one
  // may lack the semicolon, as "&uuml" does. In a query nothing is decoded.
  const Fall kFaelle[] = {
      {R"(<a href="&Uuml;ber uns/F&ouml;rderverein.html">)",
       R"(<a href="ueberuns/foerderverein.html">)"},
      {R"(<a href="Kontakt &amp; Anfahrt.htm">)", R"(<a href="kontaktanfahrt.htm">)"},
      {R"(<a href="&#252;ber.html">)", R"(<a href="ueber.html">)"},
      {R"(<a href="&#xFC;ber.html">)", R"(<a href="ueber.html">)"},
      {R"(<a href="&#xDC;ber.html">)", R"(<a href="ueber.html">)"},
      {R"(<a href="Gr&uuml&szlig;e.html">)", R"(<a href="gruesse.html">)"},
      {R"(<a href="&euro;.html">)", R"(<a href=".html">)"},
      {R"(<a href="&unbekannt;.html">)", R"(<a href="unbekannt.html">)"},
      {R"(<a href="seite.php?a=1&amp;b=2">)", kWieGelesen},
      {"<a href=\"Gr&uuml;&szlig;e.html\" title=\"\xC3\x9C\">",
       "<a href=\"gruesse.html\" title=\"\xC3\x9C\">"},
  };
  PruefeFaelle(kFaelle);
}

// Flag and counter are carried across several calls here, unlike in PruefeFaelle, where each row
// gets new ones.
TEST(PasseTagAn, GeaendertWirdNieZurueckgesetzt) {
  bool geaendert = false;
  std::int32_t links = 0;
  std::string geaendertesTag = R"(<a href="X.html">)";
  PasseTagAn(geaendertesTag, geaendert, links);
  // Stops the test if the flag was never set, as the loop below would then have nothing to
  // preserve.
  ASSERT_TRUE(geaendert);
  // Three different reasons to leave a tag alone: a link already in normal form, an end tag, and a
  // tag whose src is not handled. The loop copies each string because PasseTagAn needs one it can
  // modify.
  for (std::string tag : {std::string(R"(<a href="x.html">)"), std::string("</a>"),
                          std::string(R"(<script src="A.JS">)")}) {
    PasseTagAn(tag, geaendert, links);
    EXPECT_TRUE(geaendert) << tag;
  }
  // The 1 comes from the first tag; the three untouched ones must add nothing.
  EXPECT_EQ(links, 1);
}

}  // namespace
}  // namespace linkfeger
