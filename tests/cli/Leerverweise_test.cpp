// What still leads nowhere after a run, as linkfeger-cli tells it: the line
// after the report, the list with -v, the count and the list in --json, and
// which of them led nowhere before the run too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "cli/Aufruf.h"
#include "cli/Kommandozeile.h"
#include "lauf/Leerverweise.h"
#include "support/Testbaum.h"
#include "support/Utf16Text.h"

namespace linkfeger::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// ASCII text as Notepad saves it as "Unicode": UTF-16LE behind its mark.
std::string AlsUtf16(const std::string& ascii) {
  return Utf16Bytes(u"\uFEFF" + std::u16string(ascii.begin(), ascii.end()), false);
}

// A Windows-made page: a link the run fixes, an image that was missing on
// Windows too, a single-quoted image (left alone by --nur-tag-links), a
// single-quoted image whose letter case only Windows forgave, and an anchor
// its target page lacks. With `utf16` both pages are UTF-16.
void BaueSite(const std::string& web, bool utf16 = false) {
  const auto seite = [utf16](const std::string& text) { return utf16 ? AlsUtf16(text) : text; };
  LegeVerzeichnisAn(web);
  LegeVerzeichnisAn(web + "/Bilder");
  SchreibeDatei(web + "/Bilder/Foto 1.JPG", "jpg");
  SchreibeDatei(web + "/Seite.htm", seite("<html><a name=\"Oben\"></a></html>\r\n"));
  SchreibeDatei(web + "/Index.HTM", seite("<HTML><BODY>\r\n"
                                          "<A HREF=\"Bilder/Foto 1.JPG\">Foto</A>\r\n"
                                          "<IMG SRC=\"Bilder/Nirgends.gif\">\r\n"
                                          "<IMG SRC='Bilder/Foto 1.JPG' ALT=\"Foto\">\r\n"
                                          "<IMG SRC='bilder/foto 1.jpg'>\r\n"
                                          "<A HREF=\"Seite.htm#Fehlt\">Weiter</A>\r\n"
                                          "</BODY></HTML>\r\n"));
}

std::vector<std::string> Zeilen(const std::string& text) {
  std::vector<std::string> zeilen;
  std::istringstream strom(text);
  for (std::string zeile; std::getline(strom, zeile);) zeilen.push_back(zeile);
  return zeilen;
}

struct Fall {
  const char* name;
  std::vector<std::string> optionen;
  std::string zeile;                  ///< after the report
  std::vector<std::string> verweise;  ///< the list of -v, after the page's path
  bool probelauf = false;
  bool utf16 = false;
};

TEST(Leerverweise, ZeileNachDemBerichtUndListeMitV) {
  const Fall faelle[] = {
      {"jeder Verweis",
       {},
       "2 Verweise führen ins Leere (2 davon schon vorher)",
       {":3: src: bilder/nirgends.gif (schon vorher)",
        ":6: href: seite.htm#Fehlt (Anker fehlt) (schon vorher)"}},
      {"nur Tag-Links",
       {"--nur-tag-links"},
       "4 Verweise führen ins Leere (3 davon schon vorher)",
       {":3: src: bilder/nirgends.gif (schon vorher)", ":4: src: Bilder/Foto 1.JPG",
        ":5: src: bilder/foto 1.jpg (schon vorher)",
        ":6: href: seite.htm#Fehlt (Anker fehlt) (schon vorher)"}},
      {"Probelauf",
       {"-n"},
       "2 Verweise würden ins Leere führen (2 davon schon vorher)",
       {":3: src: bilder/nirgends.gif (schon vorher)",
        ":6: href: seite.htm#Fehlt (Anker fehlt) (schon vorher)"},
       true},
      {"Seiten in UTF-16",
       {},
       "2 Verweise führen ins Leere (2 davon schon vorher)",
       {":3: src: bilder/nirgends.gif (schon vorher)",
        ":6: href: seite.htm#Fehlt (Anker fehlt) (schon vorher)"},
       false,
       true},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    TemporaeresVerzeichnis tmp;
    const std::string web = tmp / "web";
    BaueSite(web, fall.utf16);
    std::vector<std::string> argumente = fall.optionen;
    argumente.push_back("-v");
    argumente.push_back(web);
    const Ergebnis e = Rufe(argumente);
    // What leads nowhere is no problem of the run.
    EXPECT_EQ(e.code, kFertig) << e.fehler;
    const std::vector<std::string> zeilen = Zeilen(e.aus);
    std::size_t bericht = 0;
    while (bericht < zeilen.size() && !zeilen[bericht].starts_with("Konvertierung beendet.") &&
           !zeilen[bericht].starts_with("Probelauf beendet.")) {
      ++bericht;
    }
    ASSERT_LT(bericht + 1, zeilen.size()) << e.aus;
    EXPECT_EQ(zeilen[bericht + 1], fall.zeile);
    std::vector<std::string> liste;
    for (std::size_t i = bericht + 2; i < zeilen.size() && zeilen[i].starts_with("    "); ++i) {
      liste.push_back(zeilen[i]);
    }
    std::vector<std::string> erwartet;
    // A dry run checks the tree as the run would leave it.
    const std::string seite = web + "/index.htm";
    for (const std::string& v : fall.verweise) erwartet.push_back("    " + seite + v);
    EXPECT_EQ(liste, erwartet);

    // Without -v the line alone; --json carries count and list.
    TemporaeresVerzeichnis tmp2;
    const std::string web2 = tmp2 / "web";
    BaueSite(web2, fall.utf16);
    std::vector<std::string> json = fall.optionen;
    json.push_back("--json");
    json.push_back(web2);
    const Ergebnis j = Rufe(json);
    EXPECT_EQ(j.code, kFertig) << j.fehler;
    const auto dokument = nlohmann::json::parse(j.aus);
    const auto& leer = dokument["leerverweise"];
    EXPECT_EQ(leer["anzahl"], fall.verweise.size());
    ASSERT_EQ(leer["liste"].size(), fall.verweise.size());
    int vorher = 0;
    for (std::size_t i = 0; i < fall.verweise.size(); ++i) {
      const bool schon = fall.verweise[i].ends_with("(schon vorher)");
      vorher += schon;
      EXPECT_EQ(leer["liste"][i]["vorher"], schon) << i;
      EXPECT_EQ(leer["liste"][i]["zeile"], std::stoi(fall.verweise[i].substr(1))) << i;
    }
    EXPECT_EQ(leer["vorher"], vorher);
    EXPECT_EQ(leer["vorher_untergrenze"], false);

    // The count is what --pruefe finds in the converted tree.
    if (!fall.probelauf) {
      const auto pruefung = nlohmann::json::parse(Rufe({"--pruefe", web2, "--json"}).aus);
      EXPECT_EQ(pruefung["anzahl_kaputt"], leer["anzahl"]);
    }
  }
}

TEST(Leerverweise, OhneLeereVerweiseKeineZeile) {
  TemporaeresVerzeichnis tmp;
  const std::string web = tmp / "web";
  LegeVerzeichnisAn(web);
  LegeVerzeichnisAn(web + "/Bilder");
  SchreibeDatei(web + "/Bilder/Foto 1.JPG", "jpg");
  SchreibeDatei(web + "/Index.HTM",
                "<A HREF=\"Bilder/Foto 1.JPG\">x</A><IMG SRC='Bilder\\Foto%201.JPG'>");
  const Ergebnis e = Rufe({web});
  EXPECT_EQ(e.code, kFertig);
  EXPECT_EQ(e.aus,
            "Konvertierung beendet. 3 Dateien wurden umbenannt und 2 Links wurden angepasst.\n");
  EXPECT_THAT(e.aus, Not(HasSubstr("Leere")));

  TemporaeresVerzeichnis tmp2;
  const std::string web2 = tmp2 / "web";
  LegeVerzeichnisAn(web2);
  SchreibeDatei(web2 + "/Index.HTM", "<A HREF=\"Fehlt.htm\">x</A>");
  const auto j = nlohmann::json::parse(Rufe({"--json", "--nur-tag-links", web2}).aus);
  EXPECT_EQ(j["leerverweise"]["anzahl"], 1);
  EXPECT_EQ(j["leerverweise"]["vorher"], 1);
  EXPECT_EQ(j["leerverweise"]["liste"][0]["verweis"], "fehlt.htm");
  EXPECT_EQ(j["leerverweise"]["ausgelassen"], 0);
}

// A rollover page with `anzahl` buttons whose images are all missing, one
// a line, and one that is there.
void BaueKnopfseite(const std::string& web, std::size_t anzahl) {
  LegeVerzeichnisAn(web);
  LegeVerzeichnisAn(web + "/Bilder");
  SchreibeDatei(web + "/Bilder/Da.GIF", "GIF89a");
  std::string seite = "<IMG SRC=\"Bilder/Da.GIF\" NAME=\"da\">\r\n";
  for (std::size_t i = 0; i < anzahl; ++i) {
    const std::string n = std::to_string(i);
    seite += "<A HREF=\"Index.HTM\" onMouseOver=\"document.k" + n + ".src='Bilder/An " + n +
             ".GIF'\"><IMG SRC=\"Bilder/Knopf " + n + ".GIF\" NAME=\"k" + n + "\"></A>\r\n";
  }
  SchreibeDatei(web + "/Index.HTM", seite);
}

// However many lead nowhere, the count stays exact and at most
// kHoechstensGelistet are listed, the first ones in order; -v says how many
// more there are, --json counts them under "ausgelassen".
TEST(Leerverweise, UeberDerGrenzeGezaehltAberNichtGelistet) {
  constexpr std::size_t kGrenze = Leerverweise::kHoechstensGelistet;
  const struct {
    std::size_t anzahl;
    const char* rest;  ///< the line after the list; empty when none
  } faelle[] = {
      {kGrenze, ""},
      {kGrenze + 1, "    … und 1 weiterer"},
      {kGrenze + 37, "    … und 37 weitere"},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.anzahl);
    TemporaeresVerzeichnis tmp;
    const std::string web = tmp / "web";
    BaueKnopfseite(web, fall.anzahl);
    const Ergebnis e = Rufe({"-v", web});
    EXPECT_EQ(e.code, kFertig) << e.fehler;
    const std::vector<std::string> zeilen = Zeilen(e.aus);
    const std::string zeile = std::to_string(fall.anzahl) + " Verweise führen ins Leere (" +
                              std::to_string(fall.anzahl) + " davon schon vorher)";
    std::size_t stelle = 0;
    while (stelle < zeilen.size() && zeilen[stelle] != zeile) ++stelle;
    ASSERT_LT(stelle, zeilen.size()) << e.aus.substr(0, 2000);
    std::vector<std::string> liste;
    for (std::size_t i = stelle + 1; i < zeilen.size() && zeilen[i].starts_with("    "); ++i) {
      liste.push_back(zeilen[i]);
    }
    const std::string seite = "    " + web + "/index.htm:";
    ASSERT_EQ(liste.size(), kGrenze + (*fall.rest ? 1 : 0));
    EXPECT_EQ(liste.front(), seite + "2: src: bilder/knopf0.gif (schon vorher)");
    EXPECT_EQ(liste[kGrenze - 1], seite + std::to_string(kGrenze + 1) + ": src: bilder/knopf" +
                                      std::to_string(kGrenze - 1) + ".gif (schon vorher)");
    if (*fall.rest) {
      EXPECT_EQ(liste.back(), fall.rest);
    }

    TemporaeresVerzeichnis tmp2;
    const std::string web2 = tmp2 / "web";
    BaueKnopfseite(web2, fall.anzahl);
    const Ergebnis j = Rufe({"--json", web2});
    EXPECT_EQ(j.code, kFertig) << j.fehler;
    const auto leer = nlohmann::json::parse(j.aus)["leerverweise"];
    EXPECT_EQ(leer["anzahl"], fall.anzahl);
    EXPECT_EQ(leer["vorher"], fall.anzahl);
    ASSERT_EQ(leer["liste"].size(), kGrenze);
    EXPECT_EQ(leer["ausgelassen"], fall.anzahl - kGrenze);
    for (std::size_t i = 0; i < kGrenze; i += 997) {
      EXPECT_EQ(leer["liste"][i]["zeile"], i + 2) << i;
    }
    // --pruefe lists every one of them.
    const auto pruefung = nlohmann::json::parse(Rufe({"--pruefe", web2, "--json"}).aus);
    EXPECT_EQ(pruefung["kaputt"].size(), fall.anzahl);
  }
}

// A FrontPage frame site whose menu page has a <base href> into the frame
// it targets: the fragments of its rollover link and its image map are
// looked up in the base's page, as a browser does, and stay as written; the
// archives of its Java object are rewritten and looked up in the object's
// codebase.
void BaueRahmensite(const std::string& web) {
  LegeVerzeichnisAn(web);
  for (const char* ordner : {"/Seiten", "/Bilder", "/Skripte", "/Java"}) {
    LegeVerzeichnisAn(web + ordner);
  }
  SchreibeDatei(web + "/Index.htm",
                "<HTML><HEAD><TITLE>Galerie</TITLE></HEAD>\r\n"
                "<FRAMESET COLS=\"160,*\"><FRAME SRC=\"Menue.htm\" NAME=\"Menue\">"
                "<FRAME SRC=\"Seiten/Uebersicht.htm#Mitte\" NAME=\"Haupt\"></FRAMESET></HTML>\r\n");
  SchreibeDatei(
      web + "/Menue.htm",
      "<HTML><HEAD><BASE HREF=\"Seiten/Uebersicht.htm\" TARGET=\"Haupt\">\r\n"
      "<SCRIPT SRC=\"../Skripte/Rollover.JS\"></SCRIPT></HEAD>\r\n"
      "<BODY onLoad=\"MM_preloadImages('../Bilder/Knopf An.GIF')\"><A NAME=\"Oben\"></A>\r\n"
      "<A HREF=\"#Mitte\" onMouseOver=\"MM_swapImage('K1','','../Bilder/Knopf An.GIF',1)\">"
      "<IMG NAME=\"K1\" SRC=\"../Bilder/Knopf Aus.GIF\"></A>\r\n"
      "<IMG SRC=\"../Bilder/Karte.GIF\" USEMAP=\"#Karte\"><MAP NAME=\"Karte\">"
      "<AREA SHAPE=rect COORDS=\"0,0,9,9\" HREF=\"#Unten\">"
      "<AREA SHAPE=rect COORDS=\"10,0,19,9\" HREF=\"#Oben\"></MAP>\r\n"
      "<OBJECT CLASSID=\"java:Laufschrift.class\" CODEBASE=\"../Java/\" "
      "ARCHIVE=\"Laufschrift.JAR Lauf-Daten.JAR Fehlt.jar\" WIDTH=400 HEIGHT=20>"
      "</OBJECT>\r\n"
      "</BODY></HTML>\r\n");
  SchreibeDatei(web + "/Seiten/Uebersicht.htm",
                "<HTML><BODY><A NAME=\"Mitte\"></A>Bilder<A NAME=\"Unten\"></A></BODY></HTML>\r\n");
  SchreibeDatei(web + "/Skripte/Rollover.JS", "function MM_swapImage() {}\r\n");
  for (const char* bild : {"/Bilder/Knopf An.GIF", "/Bilder/Knopf Aus.GIF", "/Bilder/Karte.GIF"}) {
    SchreibeDatei(web + bild, "GIF89a");
  }
  SchreibeDatei(web + "/Java/Laufschrift.JAR", "PK");
  SchreibeDatei(web + "/Java/Lauf-Daten.JAR", "PK");
}

TEST(Leerverweise, BasisUndObjektWieImBrowser) {
  for (const char* arbeiter : {"1", "4"}) {
    SCOPED_TRACE(arbeiter);
    TemporaeresVerzeichnis tmp;
    const std::string web = tmp / "web";
    BaueRahmensite(web);
    const Ergebnis e = Rufe({"--json", "-j", arbeiter, web});
    EXPECT_EQ(e.code, kFertig) << e.fehler;
    const std::string menue = LiesDatei(web + "/menue.htm");
    EXPECT_THAT(menue, HasSubstr("<base href=\"seiten/uebersicht.htm\" target=\"Haupt\">"));
    EXPECT_THAT(menue, HasSubstr("<a href=\"#Mitte\" onmouseover=\"MM_swapImage('K1','',"
                                 "'../bilder/knopfan.gif',1)\">"));
    EXPECT_THAT(menue, HasSubstr("HREF=\"#Unten\"><AREA SHAPE=rect COORDS=\"10,0,19,9\" "
                                 "HREF=\"#Oben\"></MAP>"));
    EXPECT_THAT(menue, HasSubstr("codebase=\"../java/\" "
                                 "archive=\"laufschrift.jar lauf-daten.jar fehlt.jar\""));
    // "#Oben" asks for the base's page, which has no such anchor, however
    // this page has one; "#Mitte" and "#Unten" are there.
    const auto leer = nlohmann::json::parse(e.aus)["leerverweise"];
    ASSERT_EQ(leer["liste"].size(), 2u) << leer.dump(1);
    EXPECT_EQ(leer["liste"][0]["verweis"], "#Oben");
    EXPECT_EQ(leer["liste"][0]["zeile"], 5);
    EXPECT_EQ(leer["liste"][0]["anker_fehlt"], true);
    EXPECT_EQ(leer["liste"][0]["adresse"], "/seiten/uebersicht.htm#Oben");
    EXPECT_EQ(leer["liste"][1]["verweis"], "fehlt.jar");
    EXPECT_EQ(leer["liste"][1]["adresse"], "/java/fehlt.jar");
    EXPECT_EQ(leer["vorher"], 2);

    const auto pruefung =
        nlohmann::json::parse(Rufe({"--pruefe", web, "--json", "-j", arbeiter}).aus);
    ASSERT_EQ(pruefung["kaputt"].size(), 2u) << pruefung.dump(1);
    EXPECT_EQ(pruefung["kaputt"][0]["adresse"], "/seiten/uebersicht.htm#Oben");
    EXPECT_EQ(pruefung["kaputt"][1]["adresse"], "/java/fehlt.jar");
  }
}

// A run that an I/O error broke off checks nothing: the tree is half done.
TEST(Leerverweise, AbgebrochenerLaufPrueftNicht) {
  TemporaeresVerzeichnis tmp;
  const std::string web = tmp / "web";
  LegeVerzeichnisAn(web);
  SchreibeDatei(web + "/Index.HTM", "<A HREF=\"Fehlt.htm\">x</A>");
  LegeVerzeichnisAn(web + "/index.htm.lfg.tmp");
  const Ergebnis e = Rufe({"--json", web});
  EXPECT_EQ(e.code, kEAFehler);
  const auto j = nlohmann::json::parse(e.aus);
  EXPECT_TRUE(j["leerverweise"].is_null());
}

}  // namespace
}  // namespace linkfeger::test
