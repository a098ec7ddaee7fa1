// The reference check on several threads: whatever their number, the same
// references that lead nowhere, the same problems and counts, in the same
// order and on the caller's thread, as on one; a stop gives what one thread
// gives up to some file.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dateisystem/PosixDateisystem.h"
#include "lauf/Konvertierlauf.h"
#include "lauf/Leerverweise.h"
#include "lauf/Verweispruefung.h"
#include "support/AufzeichnendeRueckmeldung.h"
#include "support/FehlerDateisystem.h"
#include "support/SpeicherDateisystem.h"
#include "support/TemporaeresVerzeichnis.h"
#include "support/Testbaum.h"

namespace linkfeger {
namespace {

std::string Beschreibe(const KaputterVerweis& k) {
  std::string text = "kaputt " + k.datei + ":" + std::to_string(k.zeile) + " " + k.art + " [" +
                     k.verweis + "] " + k.adresse + " (";
  for (const auto& teil : k.teile) text += teil + "|";
  return text + ") " + std::to_string(k.geerbt) + (k.ankerFehlt ? " anker" : "") +
         (k.windows ? " windows" : "");
}

std::string Beschreibe(const Problem& p) {
  return "problem " + p.art + " " + p.pfad + " " + p.text + " " + std::to_string(p.fehler);
}

// Everything a check gives, in the order it gives it.
struct Pruefbild {
  std::vector<std::string> befunde;
  std::int64_t seiten = 0, stilvorlagen = 0, verweise = 0, kaputt = 0;
  int rueckgabe = 0;
  bool abgebrochen = false;
  bool aufDemAufrufer = true;  ///< every callback came on the thread that called Pruefe

  bool operator==(const Pruefbild&) const = default;
};

std::ostream& operator<<(std::ostream& aus, const Pruefbild& b) {
  aus << b.seiten << " Seiten, " << b.stilvorlagen << " Stilvorlagen, " << b.verweise
      << " Verweise, " << b.kaputt << " kaputt, Rückgabe " << b.rueckgabe
      << (b.abgebrochen ? ", abgebrochen" : "") << (b.aufDemAufrufer ? "" : ", fremder Faden")
      << "\n";
  for (const auto& befund : b.befunde) aus << "  " << befund << "\n";
  return aus;
}

// `nachBefund` runs after each finding is recorded.
Pruefbild Pruefe(Dateisystem& fs, const std::string& wurzel, bool windows, int arbeiter,
                 const std::atomic<bool>* anhalten = nullptr,
                 const std::function<void(const Pruefbild&)>& nachBefund = {}) {
  Pruefbild bild;
  const std::thread::id aufrufer = std::this_thread::get_id();
  auto merke = [&](std::string befund) {
    if (std::this_thread::get_id() != aufrufer) bild.aufDemAufrufer = false;
    bild.befunde.push_back(std::move(befund));
    if (nachBefund) nachBefund(bild);
  };
  Verweispruefung pruefung(
      fs, wurzel, windows, [&](const KaputterVerweis& k) { merke(Beschreibe(k)); },
      [&](const Problem& p) { merke(Beschreibe(p)); });
  pruefung.SetzeArbeiter(arbeiter);
  pruefung.SetzeAnhalten(anhalten);
  bild.rueckgabe = pruefung.Pruefe();
  bild.abgebrochen = pruefung.Abgebrochen();
  const Pruefzahlen& z = pruefung.Zahlen();
  bild.seiten = z.seiten;
  bild.stilvorlagen = z.stilvorlagen;
  bild.verweise = z.verweise;
  bild.kaputt = z.kaputt;
  return bild;
}

constexpr int kArbeiterzahlen[] = {2, 3, 8};

// Generated Windows-made trees on the disk (links among them), looked at
// with and without the look that disregards letter case.
TEST(Pruefarbeiter, GenerierteBaeumeWieAufEinemFaden) {
  test::TemporaeresVerzeichnis tmp;
  PosixDateisystem fs;
  int mitKaputten = 0;
  for (unsigned saat = 1; saat <= 12; ++saat) {
    SCOPED_TRACE("Saat " + std::to_string(saat));
    const std::string wurzel = tmp / ("b" + std::to_string(saat));
    test::LegeVerzeichnisAn(wurzel);
    test::Baumform form;
    form.eintraege = 400;
    form.tiefe = 4;
    form.htmlAnteil = 0.5;
    test::BaueBaum(wurzel, saat, form);
    for (const bool windows : {false, true}) {
      const Pruefbild einer = Pruefe(fs, wurzel, windows, 1);
      if (einer.kaputt > 0) ++mitKaputten;
      for (const int n : kArbeiterzahlen) {
        EXPECT_EQ(Pruefe(fs, wurzel, windows, n), einer) << n << " Fäden";
      }
    }
  }
  EXPECT_GT(mitKaputten, 20);
}

// A FrontPage/Dreamweaver site with references that lead nowhere of every
// kind, a directory that cannot be listed, a listing that breaks off, a
// page that cannot be opened and one that breaks off while it is read, and
// a page with more findings than a worker holds back. Reads come in small
// pieces, so that the workers overtake each other.
void LegeSite(SpeicherDateisystem& fs) {
  fs.LegeVerzeichnisAn("/web");
  for (const char* ordner : {"/web/Bilder", "/web/Stil", "/web/Skripte", "/web/Unter",
                             "/web/Unter/Tief", "/web/Gesperrt", "/web/Abbruch"}) {
    fs.LegeVerzeichnisAn(ordner);
  }
  fs.LegeDateiAn("/web/Bilder/Knopf.GIF", "GIF89a");
  fs.LegeDateiAn("/web/Skripte/menue.js", "function MM_swapImage() {}");
  fs.LegeDateiAn("/web/index.htm",
                 "<HTML><HEAD><TITLE>Start</TITLE></HEAD>\r\n"
                 "<FRAMESET COLS=\"200,*\"><FRAME SRC=\"Navigation.htm\" NAME=links>\r\n"
                 "<FRAME SRC=\"Inhalt.HTM\" NAME=rechts></FRAMESET>\r\n"
                 "<NOFRAMES><A HREF=\"Fehlt.htm\">Weiter</A></NOFRAMES></HTML>\r\n");
  fs.LegeDateiAn(
      "/web/Navigation.htm",
      "<HTML><HEAD><SCRIPT LANGUAGE=\"JavaScript\" SRC=\"Skripte/Menue.js\"></SCRIPT>\r\n"
      "<SCRIPT>MM_preloadImages('Bilder/Knopf.GIF','Bilder/knopf.gif','Bilder/Nirgends.GIF');"
      "</SCRIPT></HEAD>\r\n"
      "<BODY><A NAME=\"Oben\"></A>\r\n"
      "<A HREF=\"Inhalt.HTM\" onMouseOver=\"MM_swapImage('K1','','Bilder/Knopf_an.gif',1)\">"
      "<IMG NAME=K1 SRC=\"Bilder/Knopf.GIF\"></A>\r\n"
      "<IMG SRC=\"Bilder/Karte.GIF\" USEMAP=\"#Karte\"><MAP NAME=\"Karte\">\r\n"
      "<AREA SHAPE=rect COORDS=\"0,0,9,9\" HREF=\"Unter/Kontakt.htm#Anfahrt\">\r\n"
      "<AREA SHAPE=rect COORDS=\"9,9,19,19\" HREF=\"Unter/Kontakt.htm#Weg\"></MAP>\r\n"
      "<A HREF=\"#Oben\">hoch</A> <A HREF=\"#Unten\">runter</A> <A HREF=\"#top\">top</A>\r\n"
      "<A HREF='bilder/knopf.gif'>gross</A></BODY></HTML>\r\n");
  fs.LegeDateiAn(
      "/web/Inhalt.HTM",
      "<HTML><HEAD><BASE HREF=\"Unter/\">\r\n"
      "<LINK REL=stylesheet HREF=\"../Stil/Format.css\">\r\n"
      "<STYLE>BODY { background: url(Hinter.jpg) }</STYLE></HEAD>\r\n"
      "<BODY><A HREF=\"Kontakt.htm\">Kontakt</A> <A HREF=\"Tief/\">tief</A>\r\n"
      "<A HREF=\"Tief\">ohne Strich</A> <A HREF=\"/Bilder/Knopf.GIF/x\">unter Datei</A>\r\n"
      "<IMG SRC=\"..\\Bilder\\Knopf.GIF\"> <IMG SRC=\"../Bilder/Knopf%2EGIF\">\r\n"
      "<IMG SRC=\"..%2FBilder/Knopf.GIF\"> <IMG SRC=\"../Bilder/Kn%F6pf.GIF\">\r\n"
      "<APPLET CODEBASE=\"Klassen\" CODE=\"Ticker.class\"></APPLET>\r\n"
      "</BODY></HTML>\r\n");
  fs.LegeDateiAn("/web/Unter/Kontakt.htm",
                 "<html><body><a name=\"Anfahrt\"></a><div id='Karte'>\r\n"
                 "<a href=\"../index.htm#Karte\">zurück</a></div></body></html>\r\n");
  fs.LegeDateiAn("/web/Unter/Tief/Seite.html",
                 "<html><body background=\"../../Bilder/Kachel.gif\">\r\n"
                 "<a href=\"../Kontakt.htm#anfahrt\">x</a></body></html>\r\n");
  fs.LegeDateiAn("/web/Stil/Format.css",
                 "@import \"Druck.css\";\r\n"
                 "BODY { background: url(../Bilder/Kachel.gif) }\r\n"
                 "A { behavior: url(#Verhalten) }\r\n"
                 ".k { background-image: url( '../Bilder/Knopf.GIF' ) }\r\n");
  fs.LegeDateiAn("/web/Gesperrt/Geheim.htm", "<a href=\"Nirgends.htm\">");
  for (int i = 0; i < 4; ++i) {
    fs.LegeDateiAn("/web/Abbruch/Seite" + std::to_string(i) + ".htm",
                   "<a href=\"Fehlt" + std::to_string(i) + ".htm\">");
  }
  fs.LegeDateiAn("/web/Verschlossen.htm", "<a href=\"Fehlt.htm\">");
  std::string abgebrochen = "<html>\r\n";
  for (int i = 0; i < 200; ++i)
    abgebrochen += "<img src=\"Bild" + std::to_string(i) + ".gif\">\r\n";
  fs.LegeDateiAn("/web/Abgebrochen.htm", abgebrochen);
  std::string liste = "<html><body>\r\n";
  for (int i = 0; i < 700; ++i) {
    liste += "<img src=\"Bilder/Fehlt" + std::to_string(i) + ".gif\"><a href=\"#A" +
             std::to_string(i % 50) + "\">\r\n";
  }
  fs.LegeDateiAn("/web/Liste.htm", liste + "<a name=\"A7\"></a></body></html>\r\n");
  fs.LegeDateiAn("/web/Zuletzt.htm", "<a href=\"Liste.htm#A8\"><a href=\"Fehlt.htm\">");
  // Many small pages around them, each with a reference that leads nowhere.
  for (int i = 0; i < 60; ++i) {
    const std::string ordner = i % 2 ? "/web/Unter" : "/web/Unter/Tief";
    fs.LegeDateiAn(
        ordner + "/Neu" + std::to_string(i) + ".htm",
        "<a href=\"Neu" + std::to_string(i + 1) + ".htm\"><img src=\"../Bilder/Knopf.GIF\">");
  }
}

void LegeFehler(FehlerDateisystem& fehler) {
  fehler.LasseScheitern(Aufruf::kListeAuf, 1, EACCES, 1000, "/web/Gesperrt");
  fehler.LasseAuflistungAbbrechen(1, 2, EIO, "/web/Abbruch");
  fehler.LasseScheitern(Aufruf::kOeffneZumLesen, 1, EACCES, 1000, "/web/Verschlossen.htm");
  fehler.LasseScheitern(Aufruf::kLies, 3, EIO, 1000, "/web/Abgebrochen.htm");
  fehler.BegrenzeLesen(97);
}

TEST(Pruefarbeiter, WindowsSiteMitAllenArtenWieAufEinemFaden) {
  for (const bool windows : {false, true}) {
    SCOPED_TRACE(windows ? "mit Windows" : "ohne Windows");
    auto einmal = [&](int arbeiter) {
      SpeicherDateisystem speicher;
      LegeSite(speicher);
      FehlerDateisystem fs(speicher);
      LegeFehler(fs);
      return Pruefe(fs, "/web", windows, arbeiter);
    };
    const Pruefbild einer = einmal(1);
    // The site gives what it is made for.
    EXPECT_GT(einer.kaputt, 700);
    auto gelistet = [&](const std::string& teil) {
      return std::count_if(einer.befunde.begin(), einer.befunde.end(),
                           [&](const std::string& b) { return b.find(teil) != std::string::npos; });
    };
    EXPECT_EQ(gelistet("problem auflistung /web/Gesperrt "), 1) << einer;
    EXPECT_EQ(gelistet("problem auflistung /web/Abbruch "), 1) << einer;
    EXPECT_EQ(gelistet("problem nicht_lesbar /web/Verschlossen.htm"), 1) << einer;
    EXPECT_EQ(gelistet("problem nicht_lesbar /web/Abgebrochen.htm"), 1) << einer;
    EXPECT_GE(gelistet("kaputt /web/Abgebrochen.htm"), 1) << einer;
    for (const char* verweis :
         {"[Fehlt.htm]", "[Unter/Kontakt.htm#Weg]", "[#Unten]", "skript [Bilder/knopf.gif]",
          "[Druck.css]", "[../Bilder/Kachel.gif]", "[Hinter.jpg]", "[Skripte/Menue.js]",
          "[Ticker.class]", "[..%2FBilder/Knopf.GIF]"}) {
      EXPECT_GE(gelistet(verweis), 1) << verweis << "\n" << einer;
    }
    for (const int n : kArbeiterzahlen) {
      EXPECT_EQ(einmal(n), einer) << n << " Fäden";
    }
  }
}

// A stop from the callback, at various findings: what comes is the start
// of what one thread gives, at least up to where the stop came, and the
// check tells it was stopped.
TEST(Pruefarbeiter, HaltGibtDenAnfangDesEinenFadens) {
  SpeicherDateisystem speicher;
  LegeSite(speicher);
  const Pruefbild ganz = Pruefe(speicher, "/web", false, 1);
  ASSERT_FALSE(ganz.abgebrochen);
  for (const std::size_t nach : {std::size_t{1}, std::size_t{5}, std::size_t{300}}) {
    for (const int n : {1, 4}) {
      SCOPED_TRACE(std::to_string(nach) + " Befunde, " + std::to_string(n) + " Fäden");
      std::atomic<bool> anhalten{false};
      const Pruefbild teil = Pruefe(speicher, "/web", false, n, &anhalten, [&](const Pruefbild& b) {
        if (b.befunde.size() == nach) anhalten = true;
      });
      EXPECT_TRUE(teil.abgebrochen);
      EXPECT_TRUE(teil.aufDemAufrufer);
      ASSERT_GE(teil.befunde.size(), nach);
      ASSERT_LE(teil.befunde.size(), ganz.befunde.size());
      // One thread stops before the page after; workers may have begun it.
      if (n == 1) {
        EXPECT_LT(teil.befunde.size(), ganz.befunde.size());
      }
      EXPECT_TRUE(std::equal(teil.befunde.begin(), teil.befunde.end(), ganz.befunde.begin()));
    }
  }
}

// The check after a run takes the run's workers, also where the journal
// keeps the pages to one: the same count and list as with one worker.
TEST(Pruefarbeiter, LeerverweiseNachDemLaufWieMitEinemArbeiter) {
  test::TemporaeresVerzeichnis tmp;
  PosixDateisystem fs;
  int mitLeeren = 0;
  for (unsigned saat = 1; saat <= 6; ++saat) {
    SCOPED_TRACE("Saat " + std::to_string(saat));
    std::vector<std::string> listen;
    for (const int arbeiter : {1, 4}) {
      const std::string start = tmp / ("s" + std::to_string(saat) + "_" + std::to_string(arbeiter));
      test::LegeVerzeichnisAn(start);
      test::Baumform form;
      form.eintraege = 300;
      form.htmlAnteil = 0.5;
      test::BaueBaum(start, saat, form);
      AufzeichnendeRueckmeldung rueckmeldung;
      Laufoptionen optionen;
      optionen.engine.arbeiter = arbeiter;
      const Laufausgang ausgang = FuehreLaufDurch(start, fs, rueckmeldung, optionen);
      ASSERT_TRUE(ausgang.leerverweise);
      std::string liste = std::to_string(ausgang.leerverweise->anzahl) + " " +
                          std::to_string(ausgang.leerverweise->vorher) + "\n";
      for (const LeererVerweis& l : ausgang.leerverweise->liste) {
        KaputterVerweis k = l.verweis;
        k.datei = k.datei.substr(start.size());
        liste += Beschreibe(k) + (l.vorher ? " vorher\n" : "\n");
      }
      if (ausgang.leerverweise->anzahl > 0 && arbeiter == 1) ++mitLeeren;
      listen.push_back(liste);
    }
    EXPECT_EQ(listen[1], listen[0]);
  }
  EXPECT_GT(mitLeeren, 3);
}

}  // namespace
}  // namespace linkfeger
