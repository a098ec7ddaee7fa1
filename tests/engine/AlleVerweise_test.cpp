// The rewriting of every reference (Optionen::alleVerweise) over a small
// Windows-made site in memory: pages, <style> and <script> elements, .css
// files and script strings, and what stays as it was read.
#include <gtest/gtest.h>

#include <string>

#include "engine/Konvertierung.h"
#include "support/Laufumgebung.h"

namespace linkfeger {
namespace {

// The site's files beside the page under test; with alleVerweise.
void BaueSite(Laufumgebung& lauf) {
  lauf.kontext.optionen.alleVerweise = true;
  auto& s = lauf.speicher;
  s.LegeVerzeichnisAn("/web");
  s.LegeVerzeichnisAn("/web/Bilder");
  s.LegeDateiAn("/web/Bilder/Knopf An.GIF", "g");
  s.LegeDateiAn("/web/Bilder/Hinter.GIF", "g");
  s.LegeDateiAn(
      "/web/Bilder/\xC3\x9C"
      "ber.JPG",
      "g");
  s.LegeVerzeichnisAn("/web/JS");
  s.LegeDateiAn("/web/JS/App.JS", "j");
  s.LegeDateiAn("/web/Karte.HTML", "<p>Karte</p>");
}

class AlleVerweise : public ::testing::Test {
 protected:
  void SetUp() override { BaueSite(lauf); }

  // Converts /web and gives the new content of `pfad`.
  std::string Nach(const std::string& pfad) {
    KonvertiereStartverzeichnis(lauf.kontext, "/web");
    return lauf.speicher.Inhalt(pfad).value_or("<fehlt>");
  }

  Laufumgebung lauf;
};

struct Fall {
  const char* name;
  std::string vorher;
  std::string nachher;
  int links;  // links counted in the page
};

TEST_F(AlleVerweise, JedeArtVonVerweisInEinerSeite) {
  const Fall kFaelle[] = {
      {"script src", R"~(<SCRIPT SRC="JS/App.JS"></SCRIPT>)~",
       R"~(<script src="js/app.js"></SCRIPT>)~", 1},
      {"iframe, area", R"~(<IFRAME SRC='Karte.HTML'></IFRAME><AREA HREF=Karte.HTML>)~",
       R"~(<iframe src='karte.html'></IFRAME><area href=karte.html>)~", 2},
      {"background, input, embed",
       R"~(<BODY BACKGROUND="Bilder/Hinter.GIF"><INPUT TYPE=image SRC="Bilder/Knopf An.GIF"><EMBED SRC=Karte.HTML>)~",
       R"~(<body background="bilder/hinter.gif"><input type=image src="bilder/knopfan.gif"><embed src=karte.html>)~",
       3},
      {"object, form, param",
       R"~(<OBJECT DATA="Karte.HTML"><PARAM NAME=movie VALUE="Karte.HTML"></OBJECT><FORM ACTION="Karte.HTML">)~",
       R"~(<object data="karte.html"><param name=movie value="karte.html"></OBJECT><form action="karte.html">)~",
       3},
      {"meta refresh", R"~(<META HTTP-EQUIV="Refresh" CONTENT="5; URL=Karte.HTML">)~",
       R"~(<meta http-equiv="Refresh" content="5; URL=karte.html">)~", 1},
      {"srcset",
       R"~(<img src="Bilder/Hinter.GIF" srcset="Bilder/Hinter.GIF 1x, Bilder/Knopf%20An.GIF 2x">)~",
       R"~(<img src="bilder/hinter.gif" srcset="bilder/hinter.gif 1x, bilder/knopfan.gif 2x">)~",
       1},
      {"style-Attribut",
       R"~(<DIV CLASS="Kopf" STYLE="background:url(Bilder/Hinter.GIF) no-repeat; Color:Red">)~",
       R"~(<div class="Kopf" style="background:url(bilder/hinter.gif) no-repeat; Color:Red">)~", 1},
      {"style-Element",
       "<STYLE>\nBODY { background: URL('Bilder/Hinter.GIF') }\n@import \"Haupt.CSS\";\n</STYLE>",
       "<STYLE>\nBODY { background: URL('bilder/hinter.gif') }\n@import \"haupt.css\";\n</STYLE>",
       2},
      {"http in anderem Attribut", R"~(<a href="Karte.HTML" title="Quelle: http://example.com/">)~",
       R"~(<a href="karte.html" title="Quelle: http://example.com/">)~", 1},
      {"Prozent als UTF-8 und als Windows-1252",
       R"~(<img src="Bilder/%C3%9Cber.JPG"><img src="Bilder/%DCber.JPG">)~",
       R"~(<img src="bilder/ueber.jpg"><img src="bilder/ueber.jpg">)~", 2},
      {"Dreamweaver",
       R"~(<A HREF="Karte.HTML" onMouseOver="MM_swapImage('Bild1','','Bilder/Knopf An.GIF',1)"><IMG NAME="Bild1" SRC="Bilder/Hinter.GIF"></A>)~",
       R"~(<a href="karte.html" onmouseover="MM_swapImage('Bild1','','bilder/knopfan.gif',1)"><img name="Bild1" src="bilder/hinter.gif"></A>)~",
       2},
      {"script-Element",
       "<SCRIPT>\nMM_preloadImages('Bilder/Knopf An.GIF', \"Bilder/Fehlt.GIF\"); var T = 'Hallo "
       "Welt';\n"
       "// 'Bilder/Hinter.GIF'\n</SCRIPT>",
       "<SCRIPT>\nMM_preloadImages('bilder/knopfan.gif', \"Bilder/Fehlt.GIF\"); var T = 'Hallo "
       "Welt';\n"
       "// 'Bilder/Hinter.GIF'\n</SCRIPT>",
       1},
      {"Fremde Adressen und Fragmente",
       R"~(<a href="HTTP://Example.com/X.html"><a href='//cdn/A.JS'><a href="Karte.HTML#Teil"><a href="#Oben">)~",
       R"~(<a href="HTTP://Example.com/X.html"><a href='//cdn/A.JS'><a href="karte.html#Teil"><a href="#Oben">)~",
       1},
  };
  for (const Fall& f : kFaelle) {
    SCOPED_TRACE(f.name);
    Laufumgebung frisch;
    BaueSite(frisch);
    frisch.speicher.LegeDateiAn("/web/Seite.HTM", f.vorher);
    KonvertiereStartverzeichnis(frisch.kontext, "/web");
    EXPECT_EQ(frisch.speicher.Inhalt("/web/seite.htm").value_or("<fehlt>"), f.nachher);
    // The page's own count: Karte.HTML has no links.
    EXPECT_EQ(frisch.zaehler.AnzahlLinks, f.links);
  }
}

TEST_F(AlleVerweise, CssDateiWirdWieEineSeiteUmgeschrieben) {
  const std::string css =
      "@import url(Druck.CSS) print;\nbody{background:url(\"Bilder/Hinter.GIF\")}\n";
  lauf.speicher.LegeDateiAn("/web/Haupt.CSS", css);
  lauf.speicher.LegeDateiAn("/web/Druck.CSS", "p{}");
  EXPECT_EQ(Nach("/web/haupt.css"),
            "@import url(druck.css) print;\nbody{background:url(\"bilder/hinter.gif\")}\n");
  EXPECT_EQ(lauf.speicher.Inhalt("/web/haupt.css.lfg.bak"), css);
  EXPECT_EQ(lauf.zaehler.AnzahlLinks, 2);
  // A stylesheet without a change stays untouched, without a backup.
  EXPECT_EQ(lauf.speicher.Inhalt("/web/druck.css"), "p{}");
  EXPECT_FALSE(lauf.speicher.Existiert("/web/druck.css.lfg.bak"));
}

TEST(OhneAlleVerweise, CssDateienUndAndereTagsBleiben) {
  Laufumgebung lauf;
  lauf.kontext.optionen.alleVerweise = false;
  lauf.speicher.LegeVerzeichnisAn("/web");
  lauf.speicher.LegeDateiAn("/web/a.css", "p{background:url(X.GIF)}");
  lauf.speicher.LegeDateiAn("/web/s.htm",
                            "<script src=\"A.JS\"></script><a href='X.html'><a href=\"X.html\">");
  KonvertiereStartverzeichnis(lauf.kontext, "/web");
  EXPECT_EQ(lauf.speicher.Inhalt("/web/a.css"), "p{background:url(X.GIF)}");
  EXPECT_EQ(lauf.speicher.Inhalt("/web/s.htm"),
            "<script src=\"A.JS\"></script><a href='X.html'><a href=\"x.html\">");
  EXPECT_EQ(lauf.zaehler.AnzahlLinks, 1);
}

// A script string is rewritten only when its new form names an entry of the
// converted tree, which the walk has not all reached yet when the page is
// rewritten: a directory later in the walk counts by its new name too.
TEST_F(AlleVerweise, SkriptzeichenketteNurWennDerBaumSieKennt) {
  lauf.speicher.LegeVerzeichnisAn("/web/Z Ordner");
  lauf.speicher.LegeDateiAn("/web/Z Ordner/Bild.GIF", "g");
  lauf.speicher.LegeDateiAn(
      "/web/A.htm",
      "<script>x('Z Ordner/Bild.GIF'); y('z Ordner/Fehlt.gif'); z('../Bilder/Hinter.GIF'); "
      "w('/Bilder/Hinter.GIF'); v('Bilder')</script>");
  EXPECT_EQ(Nach("/web/a.htm"),
            "<script>x('zordner/bild.gif'); y('z Ordner/Fehlt.gif'); z('../Bilder/Hinter.GIF'); "
            "w('/bilder/hinter.gif'); v('bilder')</script>");
}

}  // namespace
}  // namespace linkfeger
