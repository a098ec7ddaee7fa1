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

  // The counts of a second conversion of /web, after the first.
  Laufzaehler ZweiterLauf() {
    Laufzaehler zweiter;
    Kontext kontext{lauf.speicher, zweiter, lauf.kontext.rueckmeldung};
    kontext.optionen.alleVerweise = true;
    KonvertiereStartverzeichnis(kontext, "/web");
    return zweiter;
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
      {"base, bgsound, FrontPage-Hoverknopf",
       R"~(<BASE HREF="Bilder/"><BGSOUND SRC="../Karte.HTML"><PARAM NAME="image" VALUETYPE="ref" VALUE="Knopf An.GIF">)~",
       R"~(<base href="bilder/"><bgsound src="../karte.html"><param name="image" valuetype="ref" value="knopfan.gif">)~",
       3},
      {"Server-Anweisungen behalten ihre Bytes",
       "<!--#INCLUDE VIRTUAL=\"/Karte.HTML\" --><!--#include file='Karte.HTML'--><!--#echo "
       "var=\"X\" -->",
       "<!--#INCLUDE VIRTUAL=\"/karte.html\" --><!--#include file='karte.html'--><!--#echo "
       "var=\"X\" -->",
       2},
      {"Kommentare sind Text",
       "<!-- <script> --><SCRIPT>x('Bilder/Knopf An.GIF')</SCRIPT><!-- <a href=\"Karte.HTML\"> "
       "--><!--[if IE]><A HREF=\"Karte.HTML\"><![endif]-->",
       "<!-- <script> --><SCRIPT>x('bilder/knopfan.gif')</SCRIPT><!-- <a href=\"Karte.HTML\"> "
       "--><!--[if IE]><a href=\"karte.html\"><![endif]-->",
       2},
      {"Ein offener Kommentar reicht bis zum Ende",
       "<A HREF=\"Karte.HTML\"><!-- <A HREF=\"Karte.HTML\">",
       "<a href=\"karte.html\"><!-- <A HREF=\"Karte.HTML\">", 1},
      // The tags a script writes are read as those of a page; a string with
      // an escape stays as it is.
      {"document.write",
       "<SCRIPT>document.write('<a href=\"Karte.HTML\" title=\"A > B\"><IMG SRC=Bilder/Hinter.GIF "
       "ALT=\"Karte\"></a>'); document.write('<img src=\\\"Bilder/Hinter.GIF\\\">');</SCRIPT>",
       "<SCRIPT>document.write('<a href=\"karte.html\" title=\"A > B\"><IMG SRC=bilder/hinter.gif "
       "ALT=\"Karte\"></a>'); document.write('<img src=\\\"Bilder/Hinter.GIF\\\">');</SCRIPT>",
       1},
      // A script ends at the first "</script", in a string too.
      {"</script> ohne <!-- endet das Skript",
       "<SCRIPT>x('<script>')</script><A HREF=\"Karte.HTML\">')</SCRIPT>",
       "<SCRIPT>x('<script>')</script><a href=\"karte.html\">')</SCRIPT>", 1},
      // The end of the element ends an @import without its ";".
      {"@import am Ende des Elements",
       "<STYLE>@import url(Karte.HTML)</STYLE><style>@import 'Karte.HTML' </style>",
       "<STYLE>@import url(karte.html)</STYLE><style>@import 'karte.html' </style>", 2},
      // A string too long to hold still ends where it ends: what follows it
      // is read as script, not as the inside of a string.
      {"Überlange Zeichenkette",
       "<SCRIPT>var a = [\"" + std::string(70000, 'A') +
           "\", Bilder, 'Bilder/Hinter.GIF'];</SCRIPT>",
       "<SCRIPT>var a = [\"" + std::string(70000, 'A') +
           "\", Bilder, 'bilder/hinter.gif'];</SCRIPT>",
       1},
      {"Überlanges url()",
       "<STYLE>a { background: url(\"data:image/png;base64," + std::string(70000, 'Q') +
           "\") } b { background: url(\"Bilder/Hinter.GIF\") }</STYLE>",
       "<STYLE>a { background: url(\"data:image/png;base64," + std::string(70000, 'Q') +
           "\") } b { background: url(\"bilder/hinter.gif\") }</STYLE>",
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

// The end of a stylesheet ends its last @import, as a browser reads it.
TEST_F(AlleVerweise, ImportAmEndeDerStilvorlage) {
  lauf.speicher.LegeDateiAn("/web/Haupt.CSS", "p{}\n@import \"Druck.CSS\"");
  lauf.speicher.LegeDateiAn("/web/Druck.CSS", "@import url(Bilder/Hinter.GIF) print");
  EXPECT_EQ(Nach("/web/haupt.css"), "p{}\n@import \"druck.css\"");
  EXPECT_EQ(lauf.speicher.Inhalt("/web/druck.css"), "@import url(bilder/hinter.gif) print");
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

// A script file is rewritten like a page. Its strings are written relative
// to the page that loads it, here the one in the directory above it.
TEST_F(AlleVerweise, SkriptdateiWieEineSeite) {
  lauf.speicher.LegeVerzeichnisAn("/web/Contact_Us_files");
  lauf.speicher.LegeDateiAn("/web/Contact_Us_files/Stroke_1.PNG", "g");
  const std::string skript =
      "var m = [{url:'Contact_Us_files/Stroke_1.PNG'}, {url:\"Bilder/Knopf An.GIF\"},\n"
      "  {url:'Stroke_1.PNG'}, {url:'../../Bilder/Hinter.GIF'}, {t:'Hallo Welt'}];\n";
  lauf.speicher.LegeDateiAn("/web/Contact_Us_files/Menue.JS", skript);
  lauf.speicher.LegeDateiAn("/web/Contact_Us.HTM",
                            "<SCRIPT SRC=\"Contact_Us_files/Menue.JS\"></SCRIPT>");
  EXPECT_EQ(Nach("/web/contact_us_files/menue.js"),
            "var m = [{url:'contact_us_files/stroke_1.png'}, {url:\"bilder/knopfan.gif\"},\n"
            "  {url:'stroke_1.png'}, {url:'../../Bilder/Hinter.GIF'}, {t:'Hallo Welt'}];\n");
  EXPECT_EQ(lauf.speicher.Inhalt("/web/contact_us_files/menue.js.lfg.bak"), skript);
  // One count for the page, one for each changed string of the script.
  EXPECT_EQ(lauf.zaehler.AnzahlLinks, 4);
  // Above the start directory nothing is looked up. A second run finds
  // nothing more to change.
  const Laufzaehler zweiter = ZweiterLauf();
  EXPECT_EQ(zweiter.AnzahlLinks, 0);
  EXPECT_EQ(zweiter.AnzahlUmbenannt, 0);
}

// A script puts a tag together from pieces: a piece that goes on with the
// value or the attributes an earlier one began has its paths rewritten
// where the tree knows them, from the script's directory and each above.
TEST_F(AlleVerweise, StueckeGeschriebenerTags) {
  lauf.speicher.LegeVerzeichnisAn("/web/JS");
  lauf.speicher.LegeVerzeichnisAn("/web/Layout");
  lauf.speicher.LegeDateiAn("/web/Layout/Menue Unten.GIF", "g");
  lauf.speicher.LegeDateiAn("/web/JS/Zaehler.JS", "var z;");
  const std::string skript =
      "document.write('<scr' + 'ipt type=\"text/javascript\" src=\"JS/Zaehler.JS\"></scr' + "
      "'ipt>');\n"
      "document.write('<img src=\"' + pfad + 'Layout/Menue Unten.GIF\" width=\"150\">');\n"
      "document.write(\"<a href='\" + pfad + \"Layout/Menue Unten.GIF' class='k'>\");\n"
      "document.write('<td background=\"' + p + 'Layout/Menue Unten.GIF\" title=\"' + t + "
      "'\" onclick=\"go(' + n + ')\">');\n"
      // What the tree does not know stays, as does what is no path.
      "document.write('<img src=\"' + pfad + 'Layout/Fehlt.GIF\" alt=\"Layout/Menue "
      "Unten.GIF\">');\n"
      "var a = 'Kinder <6 Jahre'; var b = \"Peter's\"; var c = 'x > y';\n";
  lauf.speicher.LegeDateiAn("/web/JS/Menue.JS", skript);
  lauf.speicher.LegeDateiAn("/web/Index.HTM", "<SCRIPT SRC=\"JS/Menue.JS\"></SCRIPT>");
  EXPECT_EQ(Nach("/web/js/menue.js"),
            "document.write('<scr' + 'ipt type=\"text/javascript\" src=\"js/zaehler.js\"></scr' + "
            "'ipt>');\n"
            "document.write('<img src=\"' + pfad + 'layout/menueunten.gif\" width=\"150\">');\n"
            "document.write(\"<a href='\" + pfad + \"layout/menueunten.gif' class='k'>\");\n"
            "document.write('<td background=\"' + p + 'layout/menueunten.gif\" title=\"' + t + "
            "'\" onclick=\"go(' + n + ')\">');\n"
            "document.write('<img src=\"' + pfad + 'Layout/Fehlt.GIF\" alt=\"Layout/Menue "
            "Unten.GIF\">');\n"
            "var a = 'Kinder <6 Jahre'; var b = \"Peter's\"; var c = 'x > y';\n");
  // A second run finds nothing more to change.
  EXPECT_EQ(ZweiterLauf().AnzahlLinks, 0);
}

// A file name alone, which names nothing beside the page, is a path where
// it names an entry in a directory the page names elsewhere: beside the
// image of its tag (NetObjects' rollovers), or in the directory a script
// string named before (a gallery's folder and its file names).
TEST_F(AlleVerweise, DateinameImOrdnerEinesAnderenVerweises) {
  lauf.speicher.LegeVerzeichnisAn("/web/Assets");
  lauf.speicher.LegeDateiAn("/web/Assets/Home_N.GIF", "g");
  lauf.speicher.LegeDateiAn("/web/Assets/Home_NRMouseOver.GIF", "g");
  lauf.speicher.LegeVerzeichnisAn("/web/Bilder/Gross");
  lauf.speicher.LegeDateiAn("/web/Bilder/Gross/Foto 1.JPG", "g");
  lauf.speicher.LegeDateiAn("/web/Bilder/Gross/Foto 2.JPG", "g");
  lauf.speicher.LegeDateiAn(
      "/web/Index.HTM",
      "<IMG SRC=\"./Assets/Home_N.GIF\" "
      "onmouseover=\"F_loadRollover(this,'Home_NRMouseOver.GIF')\">"
      // Before the folder is named, a name is nothing but a name; a name in
      // none of the directories, or with a directory of its own that is not
      // beside the page, stays.
      "<script>var vorab = ['Foto 2.JPG'];\n"
      "var ordner = 'Bilder/Gross/'; var bilder = new Array('Foto 1.JPG', 'Foto 2.JPG', "
      "'Foto 3.JPG', 'Home_N.GIF', 'Gross/Foto 1.JPG');</script>"
      // A folder written as it stands after the run counts too.
      "<script>var o = 'bilder/gross/'; var b = ['Foto 1.JPG'];</script>");
  EXPECT_EQ(Nach("/web/index.htm"),
            "<img src=\"./assets/home_n.gif\" "
            "onmouseover=\"F_loadRollover(this,'home_nrmouseover.gif')\">"
            "<script>var vorab = ['Foto 2.JPG'];\n"
            "var ordner = 'bilder/gross/'; var bilder = new Array('foto1.jpg', 'foto2.jpg', "
            "'Foto 3.JPG', 'home_n.gif', 'Gross/Foto 1.JPG');</script>"
            "<script>var o = 'bilder/gross/'; var b = ['foto1.jpg'];</script>");
  EXPECT_EQ(ZweiterLauf().AnzahlLinks, 0);
}

// Apache serves .shtml, .shtm and .stm as HTML and runs their directives.
TEST_F(AlleVerweise, SsiSeitenWerdenUmgeschrieben) {
  const char* kNamen[] = {"Start.SHTML", "Teil.shtm", "Alt.STM"};
  for (const char* name : kNamen) {
    lauf.speicher.LegeDateiAn(std::string("/web/") + name,
                              "<!--#include virtual=\"Karte.HTML\" --><A HREF=\"Karte.HTML\">");
  }
  KonvertiereStartverzeichnis(lauf.kontext, "/web");
  for (const char* neu : {"/web/start.shtml", "/web/teil.shtm", "/web/alt.stm"}) {
    SCOPED_TRACE(neu);
    EXPECT_EQ(lauf.speicher.Inhalt(neu),
              "<!--#include virtual=\"karte.html\" --><a href=\"karte.html\">");
  }
}

// A page's <base href> decides what its script strings name.
TEST_F(AlleVerweise, SkriptzeichenkettenGegenDieBasis) {
  lauf.speicher.LegeVerzeichnisAn("/web/Unter");
  lauf.speicher.LegeDateiAn(
      "/web/Unter/Seite.HTM",
      "<script>a('Bilder/Hinter.GIF')</script><BASE HREF=\"../Bilder/\">"
      "<script>b('Knopf An.GIF'); c('Bilder/Hinter.GIF')</script><img src=\"Hinter.GIF\">");
  lauf.speicher.LegeDateiAn("/web/Extern.HTM",
                            "<base href=\"http://www.Verein.de/Bilder/\"><script>d('Knopf "
                            "An.GIF')</script><base href=\"JS/\"><script>e('Hinter.GIF')</script>");
  KonvertiereStartverzeichnis(lauf.kontext, "/web");
  // Before the base, the page's own directory holds no Bilder.
  EXPECT_EQ(lauf.speicher.Inhalt("/web/unter/seite.htm"),
            "<script>a('Bilder/Hinter.GIF')</script><base href=\"../bilder/\">"
            "<script>b('knopfan.gif'); c('Bilder/Hinter.GIF')</script><img src=\"hinter.gif\">");
  // An absolute base names the site's own root; only the first base counts.
  EXPECT_EQ(lauf.speicher.Inhalt("/web/extern.htm"),
            "<base href=\"http://www.Verein.de/Bilder/\"><script>d('knopfan.gif')</script><base "
            "href=\"js/\"><script>e('hinter.gif')</script>");
}

TEST(OhneAlleVerweise, CssDateienUndAndereTagsBleiben) {
  Laufumgebung lauf;
  lauf.kontext.optionen.alleVerweise = false;
  lauf.speicher.LegeVerzeichnisAn("/web");
  lauf.speicher.LegeDateiAn("/web/a.css", "p{background:url(X.GIF)}");
  lauf.speicher.LegeDateiAn("/web/a.js", "x('X.html')");
  lauf.speicher.LegeDateiAn("/web/a.shtml",
                            "<!--#include virtual=\"X.html\" --><a href=\"X.html\">");
  lauf.speicher.LegeDateiAn("/web/X.html", "");
  lauf.speicher.LegeDateiAn("/web/s.htm",
                            "<script src=\"A.JS\"></script><a href='X.html'><a href=\"X.html\">"
                            "<!--#include virtual=\"X.html\" -->");
  KonvertiereStartverzeichnis(lauf.kontext, "/web");
  EXPECT_EQ(lauf.speicher.Inhalt("/web/a.css"), "p{background:url(X.GIF)}");
  EXPECT_EQ(lauf.speicher.Inhalt("/web/a.js"), "x('X.html')");
  EXPECT_EQ(lauf.speicher.Inhalt("/web/a.shtml"),
            "<!--#include virtual=\"X.html\" --><a href=\"X.html\">");
  EXPECT_EQ(lauf.speicher.Inhalt("/web/s.htm"),
            "<script src=\"A.JS\"></script><a href='X.html'><a href=\"x.html\">"
            "<!--#include virtual=\"X.html\" -->");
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
      "w('/Bilder/Hinter.GIF'); v('Bilder'); v('Bilder/')</script>"
      // A word alone is a name in the script, where an entry bears it too:
      // the image a rollover swaps, the text of the status line.
      "<a onMouseOver=\"MM_swapImage('Bilder','','Bilder/Hinter.GIF',1);window.status='Bilder'\">"
      "<img name=\"Bilder\" src=\"Bilder/Hinter.GIF\"></a>"
      // A javascript: address and the pages of a jump menu hold such strings.
      "<a href=\"javascript:window.open('Bilder/Hinter.GIF','','width=400')\">"
      "<a href=' JavaScript:go(\"Bilder/Hinter.GIF\")'>"
      // Quotes an XHTML editor writes as character references, which the
      // browser decodes before the script runs; a string ends at its own
      // kind of quote, and an escaped one ends none.
      "<a onclick=\"window.open(&quot;Bilder/Hinter.GIF&quot;,&quot;f&quot;)\">"
      "<a href=\"javascript:go(&#34;Bilder/Hinter.GIF&quot;)\">"
      "<a onclick='go(&#39;Bilder/Hinter.GIF&#x27;, \"Bilder/Hinter.GIF\")'>"
      "<a onclick=\"go(&quot;Z Ordner/Bild.GIF\\&quot; x&quot;, &apos;Bilder/Hinter.GIF&apos;)\">"
      "<option value=\"Bilder/Hinter.GIF\"><option value=Bilder><option value=\"Herr\">");
  EXPECT_EQ(
      Nach("/web/a.htm"),
      "<script>x('zordner/bild.gif'); y('z Ordner/Fehlt.gif'); z('../Bilder/Hinter.GIF'); "
      "w('/bilder/hinter.gif'); v('Bilder'); v('bilder/')</script>"
      "<a onmouseover=\"MM_swapImage('Bilder','','bilder/hinter.gif',1);window.status='Bilder'\">"
      "<img name=\"Bilder\" src=\"bilder/hinter.gif\"></a>"
      "<a href=\"javascript:window.open('bilder/hinter.gif','','width=400')\">"
      "<a href=' JavaScript:go(\"bilder/hinter.gif\")'>"
      "<a onclick=\"window.open(&quot;bilder/hinter.gif&quot;,&quot;f&quot;)\">"
      "<a href=\"javascript:go(&#34;bilder/hinter.gif&quot;)\">"
      "<a onclick='go(&#39;bilder/hinter.gif&#x27;, \"bilder/hinter.gif\")'>"
      "<a onclick=\"go(&quot;Z Ordner/Bild.GIF\\&quot; x&quot;, &apos;bilder/hinter.gif&apos;)\">"
      "<option value=\"bilder/hinter.gif\"><option value=Bilder><option value=\"Herr\">");
}

}  // namespace
}  // namespace linkfeger
