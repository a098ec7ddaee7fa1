// --pruefe on a small tree on the disk: each reference as written is resolved
// as a browser asks and Apache answers, and only those that name nothing are
// listed.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

#include "cli/Aufruf.h"
#include "support/TemporaeresVerzeichnis.h"

namespace linkfeger::test {
namespace {

struct Fall {
  const char* verweis;  // as it stands in <a href="…"> of web/ordner/seite.htm
  bool kaputt;
  bool windows;  // resolves without regard to letter case
};

class Pruefe : public ::testing::Test {
 protected:
  void SetUp() override {
    LegeVerzeichnisAn(tmp / "web");
    LegeVerzeichnisAn(tmp / "web/ordner");
    LegeVerzeichnisAn(tmp / "web/Bilder");
    SchreibeDatei(tmp / "web/Bilder/Foto 1.JPG", "x");
    SchreibeDatei(tmp /
                      "web/\xc3\x9c"
                      "ber uns.htm",
                  "<h1 id=\"Team\">x</h1><a name='Oben'>");
    SchreibeDatei(tmp / "web/Lat\xfc.htm", "x");
    SchreibeDatei(tmp / "web/ordner/nachbar.htm", "x");
    SchreibeDatei(tmp / "aussen.htm", "geheim");
    ASSERT_EQ(symlink("../../aussen.htm", (tmp / "web/ordner/link.htm").c_str()), 0);
    ASSERT_EQ(symlink("../..", (tmp / "web/ordner/hoch").c_str()), 0);
    // Entries Apache does not answer with 404: a file it may not read, and
    // one that is no file.
    SchreibeDatei(tmp / "web/ordner/gesperrt.htm", "x");
    ASSERT_EQ(chmod((tmp / "web/ordner/gesperrt.htm").c_str(), 0), 0);
    ASSERT_EQ(mkfifo((tmp / "web/ordner/rohr").c_str(), 0644), 0);
  }
  // The lines of the report that name a file below web/, from its path in
  // the tree on.
  std::set<std::string> Gelistet(const std::string& bericht) {
    std::set<std::string> ist;
    std::istringstream ein(bericht);
    for (std::string z; std::getline(ein, z);) {
      if (z.rfind(tmp / "web", 0) == 0) ist.insert(z.substr((tmp / "web").size()));
    }
    return ist;
  }
  TemporaeresVerzeichnis tmp;
};

TEST_F(Pruefe, JederVerweisWieBrowserUndApache) {
  const Fall faelle[] = {
      {"nachbar.htm", false, true},
      {"Nachbar.HTM", true, true},
      {"../Bilder/Foto 1.JPG", false, true},
      {"../bilder/foto 1.jpg", true, true},
      {"..\\Bilder\\Foto%201.JPG", false, true},
      {"/Bilder/Foto%201.JPG?gross=1", false, true},
      {"../../../Bilder/Foto 1.JPG", false, true},  // a browser stops at the root
      {"../%C3%9Cber%20uns.htm", false, true},
      {"../&Uuml;ber uns.htm", false, true},
      {"../&#220;ber uns.htm#Team", false, true},
      {"../%DCber uns.htm", true, true},  // Latin-1 bytes ask for another name
      {"../Lat%FC.htm", false, true},
      {"../Lat%C3%BC.htm", true, true},
      {"../&Uuml;ber uns.htm#Oben", false, true},
      {"../&Uuml;ber uns.htm#team", true, true},
      {"../&Uuml;ber uns.htm#Nirgends", true, false},
      {"nachbar.htm/weiter", true, false},
      {"..%2FBilder/Foto 1.JPG", true, false},
      {"fehlt.htm", true, false},
      {"../Bilder/", false, true},
      {"nachbar.htm/", true, false},
      {"link.htm", false, false},  // a link is an entry; it is not followed
      {"gesperrt.htm", false, false},
      {"rohr", false, false},
      {"rohr/weiter", true, false},
      {"hoch/web/ordner/nachbar.htm", false, false},
      {"http://example.org/Fehlt.htm", false, false},
      {"mailto:x@example.org", false, false},
      {"//example.org/x", false, false},
      {"#", false, false},
  };
  std::string seite = "<html>\n";
  for (const auto& f : faelle) seite += std::string("<a href=\"") + f.verweis + "\">x</a>\n";
  SchreibeDatei(tmp / "web/ordner/seite.htm", seite);

  const Ergebnis e = Rufe({"--pruefe", tmp / "web", "--json", "-v"});
  ASSERT_EQ(e.code, 3) << e.fehler;
  const auto bericht = nlohmann::json::parse(e.aus);
  std::map<std::size_t, nlohmann::json> gelistet;
  for (const auto& k : bericht["kaputt"]) gelistet[k["zeile"].get<std::size_t>()] = k;
  for (std::size_t i = 0; i < std::size(faelle); ++i) {
    const Fall& f = faelle[i];
    SCOPED_TRACE(f.verweis);
    const auto it = gelistet.find(i + 2);
    ASSERT_EQ(it != gelistet.end(), f.kaputt);
    if (!f.kaputt) continue;
    EXPECT_EQ(it->second["verweis"], f.verweis);
    EXPECT_EQ(it->second["art"], "href");
    EXPECT_EQ(it->second["windows"], f.windows);
  }
  EXPECT_EQ(LiesDatei(tmp / "aussen.htm"), "geheim");
}

TEST_F(Pruefe, JedeArtInSeiteUndStilvorlage) {
  SchreibeDatei(tmp / "web/ordner/a.css",
                "@import \"B.css\";\nbody { background: url( '../Bilder/Fehlt.gif' ) }\n"
                "p { background: url(../Bilder/Foto%201.JPG) }\n");
  SchreibeDatei(tmp / "web/ordner/b.css", "");
  SchreibeDatei(
      tmp / "web/seite.HTML",
      "<body background=Hinter.GIF onLoad=\"MM_preloadImages('bilder/foto 1.jpg','Bild1')\">\n"
      "<img src='Bilder/Foto 1.JPG' srcset=\"Bilder/Foto%201.JPG 1x, Bilder/Gross.gif 2x\">\n"
      "<meta http-equiv=\"refresh\" content=\"0; URL=Weiter.htm\">\n"
      "<div style=\"background: url(Bilder/Kachel.gif)\">\n"
      "<style>\n.k { background: url(Bilder/Rand.gif) }\n</style>\n<a href=\"#Kopf\">\n"
      // A bare fragment in CSS names no part of the page (Word's VML, an SVG
      // filter).
      "<style>v\\:* {behavior:url(#default#VML);}</style><p style=\"filter:url(#Weich)\">\n");
  const Ergebnis e = Rufe({"--pruefe", tmp / "web"});
  EXPECT_EQ(e.code, 3);
  const std::set<std::string> soll = {
      "/ordner/a.css:1: css-import: B.css",        "/ordner/a.css:2: css-url: ../Bilder/Fehlt.gif",
      "/seite.HTML:1: background: Hinter.GIF",     "/seite.HTML:1: skript: bilder/foto 1.jpg",
      "/seite.HTML:2: srcset: Bilder/Gross.gif",   "/seite.HTML:3: meta-refresh: Weiter.htm",
      "/seite.HTML:4: css-url: Bilder/Kachel.gif", "/seite.HTML:6: css-url: Bilder/Rand.gif",
      "/seite.HTML:8: href: #Kopf (Anker fehlt)",
  };
  EXPECT_EQ(Gelistet(e.aus), soll) << e.aus;
}

// Pages Apache serves with their server-side directives are pages; a <base
// href> moves what the references after it resolve against; a script file
// is no page.
TEST_F(Pruefe, BasisServerAnweisungenUndNeueArten) {
  SchreibeDatei(
      tmp / "web/ordner/start.SHTML",
      "<!--#include virtual=\"../Bilder/Foto 1.JPG\" --><!--#include file=\"Kopf.htm\" -->\n"
      "<a href=\"nachbar.htm\"><base href=\"../Bilder/\"><img src=\"Foto%201.JPG\">\n"
      "<a href=\"nachbar.htm\"><base href=\"/ordner/\"><bgsound src=\"Ton.wav\">\n"
      "<!-- <img src=\"Auskommentiert.gif\"> -->\n");
  SchreibeDatei(tmp / "web/ordner/alt.stm",
                "<base href=\"http://www.example.org/Bilder/\"><img src=\"Foto 1.JPG\">"
                "<img src=\"Fehlt.gif\"><param valuetype=ref value=\"Knopf.GIF\">\n"
                "<base href=\"/ordner/\"><applet code=\"fphover.class\" codebase=\"/ordner\" "
                "archive=\"a.jar,b.jar\">");
  SchreibeDatei(tmp / "web/ordner/fphover.class", "");
  SchreibeDatei(tmp / "web/ordner/a.jar", "");
  SchreibeDatei(tmp / "web/ordner/menue.js", "x('Fehlt.gif')");
  const Ergebnis e = Rufe({"--pruefe", tmp / "web"});
  EXPECT_EQ(e.code, 3);
  const std::set<std::string> soll = {
      "/ordner/start.SHTML:1: ssi: Kopf.htm", "/ordner/start.SHTML:3: href: nachbar.htm",
      "/ordner/start.SHTML:3: src: Ton.wav",  "/ordner/alt.stm:1: src: Fehlt.gif",
      "/ordner/alt.stm:1: value: Knopf.GIF",  "/ordner/alt.stm:2: archive: b.jar",
  };
  EXPECT_EQ(Gelistet(e.aus), soll) << e.aus;
}

// A reference without a path resolves against the <base href> as a browser
// resolves it: to the base's document, whose anchors it then names, unless
// that is the page itself. A base without a path is the page itself.
TEST_F(Pruefe, AnkerNachDerBasis) {
  SchreibeDatei(tmp / "web/ordner/ziel.htm", "<A NAME=\"Mitte\"></A>");
  const struct {
    const char* datei;
    const char* inhalt;
    std::set<std::string> gelistet;
  } faelle[] = {
      {"datei.htm",
       "<BASE HREF=\"ziel.htm\"><A NAME=\"Oben\"></A><A HREF=\"#Mitte\">\r\n"
       "<MAP NAME=\"K\"><AREA SHAPE=rect COORDS=\"0,0,9,9\" HREF=\"#Oben\"></MAP>",
       {"/ordner/datei.htm:2: href: #Oben (Anker fehlt)"}},
      {"ordner.htm", "<base href=\"../Bilder/\"><a href=\"#Oben\">\r\n<a href=\"#\">", {}},
      {"selbst.htm",
       "<base href=\"selbst.htm\"><a name=\"Oben\"></a><a href=\"#Oben\">\r\n<a href=\"#Fehlt\">",
       {"/ordner/selbst.htm:2: href: #Fehlt (Anker fehlt)"}},
      {"abfrage.htm",
       "<base href=\"?druck=1\"><img src=\"ziel.htm\">\r\n<a href=\"#Fehlt\">",
       {"/ordner/abfrage.htm:2: href: #Fehlt (Anker fehlt)"}},
      {"fehlt.htm",
       "<base href=\"http://www.example.org/Fehlt/\">\r\n<a href=\"#Oben\">",
       {"/ordner/fehlt.htm:2: href: #Oben"}},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.datei);
    SchreibeDatei(tmp / (std::string("web/ordner/") + fall.datei), fall.inhalt);
    const Ergebnis e = Rufe({"--pruefe", tmp / "web"});
    EXPECT_EQ(Gelistet(e.aus), fall.gelistet) << e.aus;
    ASSERT_EQ(unlink((tmp / (std::string("web/ordner/") + fall.datei)).c_str()), 0);
  }
}

TEST_F(Pruefe, RueckgabeUndAufruf) {
  SchreibeDatei(tmp / "web/ordner/seite.htm", "<a href=\"nachbar.htm\">x</a>");
  EXPECT_EQ(Rufe({"--pruefe", tmp / "web"}).code, 0);
  EXPECT_EQ(Rufe({"--pruefe", tmp / "fehlt"}).code, 2);
  EXPECT_EQ(Rufe({"--pruefe", tmp / "aussen.htm"}).code, 2);
  EXPECT_EQ(Rufe({"--pruefe", tmp / "web", "-n"}).code, 2);
  EXPECT_EQ(Rufe({"--pruefe"}).code, 2);
}

// The redirect file is never written over an existing entry or through a link.
TEST_F(Pruefe, UmleitungsdateiNurNeu) {
  SchreibeDatei(tmp / "da.conf", "alt");
  ASSERT_EQ(symlink("ziel.conf", (tmp / "link.conf").c_str()), 0);
  for (const std::string datei : {"da.conf", "link.conf"}) {
    const Ergebnis e = Rufe({"--umleitungen", tmp / datei, tmp / "web"});
    EXPECT_EQ(e.code, 2) << datei;
    EXPECT_NE(e.fehler.find(datei), std::string::npos) << e.fehler;
  }
  EXPECT_EQ(LiesDatei(tmp / "da.conf"), "alt");
  EXPECT_EQ(LiesDatei(tmp / "ziel.conf"), "<fehlt>");
  EXPECT_EQ(LiesDatei(tmp / "web/Bilder/Foto 1.JPG"), "x") << "nothing renamed";
  for (const auto& falsch : std::vector<std::vector<std::string>>{
           {"--umleitungen", tmp / "u.conf", "--basis", "ohne-strich", tmp / "web"},
           {"--basis", "/x/", tmp / "web"},
           {"--aus-journal", tmp / "j", tmp / "web"},
           {"--umleitungen", tmp / "u.conf", "--aus-journal", tmp / "j", tmp / "web"},
           {"--umleitungen", tmp / "u.conf", "-n", tmp / "web"},
       }) {
    EXPECT_EQ(Rufe(falsch).code, 2) << falsch[0];
  }
  EXPECT_EQ(LiesDatei(tmp / "u.conf"), "<fehlt>");
}

}  // namespace
}  // namespace linkfeger::test
