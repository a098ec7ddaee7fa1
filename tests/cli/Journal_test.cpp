// The journal and --undo: after a run, and after a run killed at any point,
// an undo brings back the names and contents of the tree as they were.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "cli/Aufruf.h"
#include "cli/Kommandozeile.h"
#include "dateisystem/PosixDateisystem.h"
#include "engine/HtmlDatei.h"
#include "support/Testbaum.h"

namespace linkfeger::test {
namespace {

using ::testing::HasSubstr;

std::string Unterschiede(const std::map<std::string, std::string>& soll,
                         const std::map<std::string, std::string>& ist) {
  std::string text;
  for (const auto& [pfad, wert] : soll) {
    auto it = ist.find(pfad);
    if (it == ist.end())
      text += "fehlt: " + pfad + " (" + wert + ")\n";
    else if (it->second != wert)
      text += "anders: " + pfad + ": " + wert + " / " + it->second + "\n";
  }
  for (const auto& [pfad, wert] : ist) {
    if (!soll.count(pfad)) text += "zu viel: " + pfad + " (" + wert + ")\n";
  }
  return text;
}

class Journal : public ::testing::Test {
 protected:
  TemporaeresVerzeichnis tmp;
  std::string web = tmp / "Web";
  std::string journal = tmp / "lauf.jsonl";
  void SetUp() override { LegeVerzeichnisAn(web); }
};

TEST_F(Journal, LaufUndUndoStellenDenBaumWiederHer) {
  for (unsigned seed : {3u, 11u, 12u, 40u, 77u}) {
    SCOPED_TRACE(seed);
    TemporaeresVerzeichnis ort;
    const std::string start = ort / "Web Seite";
    LegeVerzeichnisAn(start);
    Baumform form;
    form.arbeitsnamen = false;
    BaueBaum(start, seed, form);
    const auto vorher = Abbild(start);
    const Ergebnis lauf = Rufe({"--journal", ort / "j.jsonl", start});
    ASSERT_TRUE(lauf.code == kFertig || lauf.code == kProblemeGeblieben) << lauf.fehler;
    ASSERT_NE(Abbild(start), vorher);

    // The dry run says beforehand exactly what the undo then does.
    const Ergebnis probe = Rufe({"--undo", ort / "j.jsonl", "-n", "--json"});
    const Ergebnis undo = Rufe({"--undo", ort / "j.jsonl", "--json"});
    EXPECT_EQ(undo.code, kFertig) << undo.fehler;
    EXPECT_EQ(probe.code, undo.code);
    const nlohmann::json vorab = nlohmann::json::parse(probe.aus);
    const nlohmann::json getan = nlohmann::json::parse(undo.aus);
    for (const char* feld : {"taten", "probleme", "umbenennungen", "dateien"}) {
      EXPECT_EQ(vorab[feld], getan[feld]) << feld;
    }
    const auto nachher = Abbild(start);
    EXPECT_EQ(nachher, vorher) << Unterschiede(vorher, nachher);

    // Undo is idempotent: a second one finds everything taken back.
    for (const bool probe : {true, false}) {
      SCOPED_TRACE(probe);
      const Ergebnis nochmal =
          probe ? Rufe({"--undo", ort / "j.jsonl", "-n"}) : Rufe({"--undo", ort / "j.jsonl"});
      EXPECT_EQ(nochmal.code, kFertig) << nochmal.fehler;
      EXPECT_EQ(nochmal.fehler, "");
      EXPECT_THAT(nochmal.aus, HasSubstr(" bereits zurückgenommen.")) << nochmal.aus;
      EXPECT_EQ(Abbild(start), vorher);
    }
  }
}

TEST_F(Journal, JournalHaeltJedeUmbenennungInEinerZeileFest) {
  LegeVerzeichnisAn(web + "/Bilder");
  SchreibeDatei(web + "/Bilder/Seite.HTM", "<A HREF=\"Foto.JPG\">");
  ASSERT_EQ(Rufe({"--journal", journal, web}).code, kFertig);
  std::vector<nlohmann::json> zeilen;
  std::istringstream text(LiesDatei(journal));
  for (std::string zeile; std::getline(text, zeile);)
    zeilen.push_back(nlohmann::json::parse(zeile));
  ASSERT_GE(zeilen.size(), 5u);
  EXPECT_EQ(zeilen[0]["art"], "lauf");
  EXPECT_EQ(zeilen[0]["format"], 2);
  EXPECT_EQ(zeilen[0]["start"], web);
  EXPECT_EQ(zeilen[1]["art"], "umbenennung");
  EXPECT_EQ(zeilen[1]["in"], 0);
  EXPECT_EQ(zeilen[1]["alt"], "Bilder");
  EXPECT_EQ(zeilen[1]["neu"], "bilder");
  EXPECT_FALSE(zeilen[1].contains("temporaer")) << "bilder.argh! folgt aus dem neuen Namen";
  // The directory is named once, relative to the start directory; the lines
  // in it give its number.
  EXPECT_EQ(zeilen[2]["art"], "verzeichnis");
  EXPECT_EQ(zeilen[2]["nr"], 1);
  EXPECT_EQ(zeilen[2]["in"], 0);
  EXPECT_EQ(zeilen[2]["pfad"], "bilder");
  EXPECT_EQ(zeilen[3]["art"], "umbenennung");
  EXPECT_EQ(zeilen[3]["in"], 1);
  EXPECT_EQ(zeilen[3]["alt"], "Seite.HTM");
  bool ersetzen = false;
  for (const auto& z : zeilen) {
    EXPECT_NE(z["art"], "ergebnis") << "ein Schritt ohne Fehler hat keine zweite Zeile";
    for (const char* feld : {"alt", "neu", "name", "datei", "von", "nach", "pfad"}) {
      if (z.contains(feld) && z["art"] != "lauf") {
        EXPECT_EQ(z[feld].get<std::string>().find(web), std::string::npos) << z.dump();
      }
    }
    if (z["art"] == "ersetzen") {
      ersetzen = true;
      // SHA-256 of what the run wrote: <a href="foto.jpg">
      EXPECT_EQ(z["sha256"], "7e0533384f91c6a28c3dfb42ce2e715a769f9ebdb43d8d1ff15719d47fe32a87");
      EXPECT_EQ(z["laenge"], 19);
      EXPECT_EQ(z["links"], 1);
      EXPECT_EQ(z["datei"], "seite.htm");
    }
  }
  EXPECT_TRUE(ersetzen);
  EXPECT_EQ(zeilen.back()["art"], "ende");
  EXPECT_EQ(Rechte(journal), 0600u);
}

TEST_F(Journal, UndoNimmtEineVeraenderteDateiNichtZurueck) {
  SchreibeDatei(web + "/Seite.HTM", "<A HREF=\"Foto.JPG\">");
  SchreibeDatei(web + "/Foto.JPG", "x");
  ASSERT_EQ(Rufe({"--journal", journal, web}).code, kFertig);
  {
    std::ofstream an(web + "/seite.htm", std::ios::app);
    an << "<p>nachgetragen";
  }
  const Ergebnis undo = Rufe({"--undo", journal});
  EXPECT_EQ(undo.code, kProblemeGeblieben);
  EXPECT_THAT(undo.fehler,
              HasSubstr("nicht wiederhergestellt, nach dem Lauf verändert: " + web +
                        "/seite.htm; die alte Fassung bleibt in " + web + "/seite.htm.lfg.bak"))
      << undo.fehler;
  // The names go back all the same; the edited content keeps its place.
  EXPECT_EQ(LiesDatei(web + "/Seite.HTM"), "<a href=\"foto.jpg\"><p>nachgetragen");
  EXPECT_EQ(LiesDatei(web + "/seite.htm.lfg.bak"), "<A HREF=\"Foto.JPG\">");
  EXPECT_EQ(Art(web + "/Foto.JPG"), 'f');
}

TEST_F(Journal, UndoMeldetEineKollisionUndMachtWeiter) {
  SchreibeDatei(web + "/Foto.JPG", "alt");
  SchreibeDatei(web + "/Bild.GIF", "b");
  ASSERT_EQ(Rufe({"--journal", journal, web}).code, kFertig);
  SchreibeDatei(web + "/Foto.JPG", "neu angelegt");
  const Ergebnis undo = Rufe({"--undo", journal});
  EXPECT_EQ(undo.code, kProblemeGeblieben);
  EXPECT_THAT(undo.fehler, HasSubstr("nicht zurückbenannt: " + web + "/foto.jpg → " + web +
                                     "/Foto.JPG (" + web + "/Foto.JPG gibt es schon)"))
      << undo.fehler;
  EXPECT_EQ(LiesDatei(web + "/Foto.JPG"), "neu angelegt");
  EXPECT_EQ(LiesDatei(web + "/foto.jpg"), "alt") << "nicht unter dem vorläufigen Namen";
  EXPECT_EQ(Art(web + "/Bild.GIF"), 'f');
}

TEST_F(Journal, UndoImProbelaufZeigtUndAendertNichts) {
  SchreibeDatei(web + "/Seite.HTM", "<A HREF=\"Foto.JPG\">");
  ASSERT_EQ(Rufe({"--journal", journal, web}).code, kFertig);
  const auto nachLauf = Abbild(web);
  // Without -v only the summary, as a dry run of a conversion.
  const Ergebnis kurz = Rufe({"--undo", journal, "-n"});
  EXPECT_EQ(kurz.code, kFertig) << kurz.fehler;
  EXPECT_THAT(kurz.aus, Not(HasSubstr("zurückbenennen: "))) << kurz.aus;
  const Ergebnis probe = Rufe({"--undo", journal, "-n", "-v"});
  EXPECT_EQ(probe.code, kFertig) << probe.fehler;
  EXPECT_EQ(Abbild(web), nachLauf);
  EXPECT_THAT(probe.aus, HasSubstr("wiederherstellen: " + web + "/seite.htm.lfg.bak → " + web +
                                   "/seite.htm\n"))
      << probe.aus;
  EXPECT_THAT(probe.aus,
              HasSubstr("zurückbenennen: " + web + "/seite.htm → " + web + "/Seite.HTM\n"))
      << probe.aus;
  EXPECT_THAT(probe.aus, HasSubstr("Probelauf: --undo würde 1 Name zurückbenennen und 1 Datei aus "
                                   "ihrer Sicherung wiederherstellen. Auf der Platte wurde nichts "
                                   "verändert.\n"))
      << probe.aus;
}

TEST_F(Journal, EineAbgeschnitteneLetzteZeileZaehltNicht) {
  SchreibeDatei(web + "/Foto.JPG", "x");
  const auto vorher = Abbild(web);
  ASSERT_EQ(Rufe({"--journal", journal, web}).code, kFertig);
  std::string text = LiesDatei(journal);
  text.resize(text.size() - 5);  // "ende" loses its end, as a killed run leaves it
  unlink(journal.c_str());
  SchreibeDatei(journal, text);
  EXPECT_EQ(Rufe({"--undo", journal}).code, kFertig);
  EXPECT_EQ(Abbild(web), vorher);
}

TEST_F(Journal, LeeresJournalEinesGleichGetoetetenLaufsNimmtNichtsZurueck) {
  SchreibeDatei(web + "/Foto.JPG", "x");
  const auto vorher = Abbild(web);
  SchreibeDatei(journal, "");
  EXPECT_EQ(Rufe({"--undo", journal}).code, kFertig);
  EXPECT_EQ(Abbild(web), vorher);
}

TEST_F(Journal, UntauglicheJournaleGebenZweiUndAendernNichts) {
  SchreibeDatei(web + "/Foto.JPG", "x");
  ASSERT_EQ(Rufe({"--journal", journal, web}).code, kFertig);
  const auto nachLauf = Abbild(web);
  std::string text = LiesDatei(journal);
  SchreibeDatei(tmp / "kaputt.jsonl", text.substr(0, 40) + "\n" + text);
  SchreibeDatei(tmp / "fremd.jsonl", "{\"art\":\"etwas\"}\n");
  LegeLinkAn(journal, tmp / "link.jsonl");
  struct Fall {
    std::string pfad, meldung;
  };
  const Fall faelle[] = {
      {tmp / "kaputt.jsonl", "ist beschädigt (Zeile 1)"},
      {tmp / "fremd.jsonl", "ist kein Journal von linkfeger-cli"},
      {tmp / "link.jsonl", "ist ein symbolischer Link"},
      {tmp / "fehlt.jsonl", "nicht vorhanden"},
      {web, "ist keine gewöhnliche Datei"},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.pfad);
    const Ergebnis e = Rufe({"--undo", fall.pfad});
    EXPECT_EQ(e.code, kFalscherAufruf);
    EXPECT_EQ(e.fehler, "linkfeger-cli: " + fall.pfad + ": " + fall.meldung + "\n");
  }
  EXPECT_EQ(Abbild(web), nachLauf);
}

// The run's own files stay out of the site: a journal or redirect file in
// the start directory, however the path gets there (a name the walk would
// not change, "..", a link to the tree, the tree given through a link), is
// refused with 2 before anything is made or renamed.
TEST_F(Journal, EigeneDateienImStartverzeichnisGebenZwei) {
  SchreibeDatei(web + "/Foto.JPG", "x");
  LegeVerzeichnisAn(web + "/sub");
  LegeLinkAn(web, tmp / "verweis");
  const auto vorher = Abbild(tmp.Pfad());
  struct Fall {
    const char* name;
    std::string datei, start;
  };
  const Fall faelle[] = {
      {"unverändert", web + "/lauf.jsonl", web},
      {"umbenannt", web + "/Lauf.JSONL", web},
      {"tiefer", web + "/sub/lauf.jsonl", web},
      {"über ..", tmp / "andere/../Web/lauf.jsonl", web},
      {"aus dem Baum über ..", web + "/sub/../lauf.jsonl", web},
      {"durch einen Link", tmp / "verweis/lauf.jsonl", web},
      {"Start durch einen Link", web + "/lauf.jsonl", tmp / "verweis"},
      {"Start mit Schrägstrich", web + "/lauf.jsonl", web + "/"},
  };
  LegeVerzeichnisAn(tmp / "andere");
  for (const char* option : {"--journal", "--umleitungen"}) {
    for (const Fall& f : faelle) {
      SCOPED_TRACE(std::string(option) + " " + f.name);
      const Ergebnis e = Rufe({option, f.datei, f.start});
      EXPECT_EQ(e.code, kFalscherAufruf);
      EXPECT_EQ(e.fehler, "linkfeger-cli: " + f.datei +
                              ": liegt im Startverzeichnis und käme mit der Site auf den Server; "
                              "bitte außerhalb ablegen\n");
    }
  }
  std::filesystem::remove(tmp / "andere");
  EXPECT_EQ(Abbild(tmp.Pfad()), vorher);

  // Beside the tree, and next to it under a name that begins alike, both
  // are taken.
  const Ergebnis neben =
      Rufe({"--journal", tmp / "Web2.jsonl", "--umleitungen", tmp / "Web.conf", web});
  EXPECT_EQ(neben.code, kFertig) << neben.fehler;
}

// A journal that is refused takes the redirect file, made a moment before,
// away with it: nothing is left of the call.
TEST_F(Journal, AbgelehntesJournalLaesstKeineUmleitungen) {
  SchreibeDatei(web + "/Foto.JPG", "x");
  SchreibeDatei(tmp / "voll.jsonl", "etwas\n");
  const auto vorher = Abbild(tmp.Pfad());
  const Ergebnis e =
      Rufe({"--journal", tmp / "voll.jsonl", "--umleitungen", tmp / "umleitungen.conf", web});
  EXPECT_EQ(e.code, kFalscherAufruf);
  EXPECT_EQ(Abbild(tmp.Pfad()), vorher);
}

TEST_F(Journal, UntauglicheJournalpfadeFuerEinenLaufGebenZwei) {
  SchreibeDatei(web + "/Foto.JPG", "x");
  SchreibeDatei(tmp / "voll.jsonl", "etwas\n");
  SchreibeDatei(tmp / "ziel.txt", "");
  LegeLinkAn(tmp / "ziel.txt", tmp / "link.jsonl");
  const auto vorher = Abbild(tmp.Pfad());
  struct Fall {
    std::string pfad, meldung;
  };
  const Fall faelle[] = {
      {tmp / "link.jsonl", "ist ein symbolischer Link; durch einen Link wird nicht geschrieben"},
      {tmp / "voll.jsonl",
       "enthält schon etwas; ein Journal gehört zu einem Lauf, bitte eine neue "
       "Datei angeben"},
      {web + "/Lauf.JSONL",
       "liegt im Startverzeichnis und käme mit der Site auf den Server; bitte außerhalb "
       "ablegen"},
      {tmp / "fehlt/lauf.jsonl", "nicht vorhanden"},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.pfad);
    const Ergebnis e = Rufe({"--journal", fall.pfad, web});
    EXPECT_EQ(e.code, kFalscherAufruf);
    EXPECT_EQ(e.fehler, "linkfeger-cli: " + fall.pfad + ": " + fall.meldung + "\n");
  }
  EXPECT_EQ(Abbild(tmp.Pfad()), vorher);
}

// Every file content below `wurzel`, once each, whatever its name.
std::multiset<std::string> Inhalte(const std::string& wurzel) {
  std::multiset<std::string> inhalte;
  for (const auto& e : std::filesystem::recursive_directory_iterator(wurzel)) {
    if (!e.is_symlink() && e.is_regular_file()) {
      inhalte.insert(LiesDatei(e.path()));
    }
  }
  return inhalte;
}

// A small site as FrontPage made it: frames, a rollover with its images and
// an external script, an image map.
void BaueFrameSite(const std::string& web) {
  LegeVerzeichnisAn(web);
  LegeVerzeichnisAn(web + "/Bilder");
  SchreibeDatei(web + "/Index.HTM",
                "<HTML><FRAMESET COLS=\"150,*\">\r\n<FRAME SRC=\"Menü.HTM\" NAME=\"links\">\r\n"
                "<FRAME SRC=\"Über uns.HTM\" NAME=\"rechts\"></FRAMESET></HTML>\r\n");
  SchreibeDatei(web + "/Menü.HTM",
                "<SCRIPT SRC=\"Rollover.JS\"></SCRIPT>\r\n"
                "<A HREF=\"Über uns.HTM\" TARGET=\"rechts\" "
                "onMouseOver=\"MM_swapImage('Knopf','','Bilder/Knopf An.GIF',1)\">"
                "<IMG SRC=\"Bilder/Knopf Aus.GIF\" NAME=\"Knopf\"></A>\r\n");
  SchreibeDatei(web + "/Über uns.HTM",
                "<IMG SRC=\"Bilder/Karte.JPG\" USEMAP=\"#Karte\">\r\n<MAP NAME=\"Karte\">"
                "<AREA HREF=\"Menü.HTM\" COORDS=\"0,0,10,10\"></MAP>\r\n");
  SchreibeDatei(web + "/Rollover.JS", "function MM_swapImage() {}\r\n");
  for (const char* bild : {"Knopf An.GIF", "Knopf Aus.GIF", "Karte.JPG"}) {
    SchreibeDatei(web + "/Bilder/" + bild, std::string("GIF89a ") + bild);
  }
}

// The backups of a run are the only copy of its pages as they came: where
// one is gone or not what the run left, the undo keeps the run's version
// (renamed back with the rest of the tree), says so beforehand in a dry run,
// and takes no byte of any file away.
TEST(JournalSicherung, OhneIhreSicherungBleibtDieUmgewandelteFassung) {
  struct Fall {
    const char* name;
    std::function<void(const std::string& web)> tue;  // after the run
    const char* problem;
    const char* seite;  // the page as it stands after the run
  };
  const auto sicherung = [](const std::string& web) { return web + "/ueberuns.htm.lfg.bak"; };
  const Fall faelle[] = {
      {"Sicherung gelöscht",
       [&](const std::string& web) { std::filesystem::remove(sicherung(web)); },
       "Sicherung fehlt; die umgewandelte Fassung bleibt", "ueberuns.htm"},
      {"Sicherung verändert",
       [&](const std::string& web) { SchreibeDatei(sicherung(web), "von Hand überschrieben"); },
       "Sicherung fehlt; die umgewandelte Fassung bleibt", "ueberuns.htm"},
      {"Sicherung durch einen Link ersetzt",
       [&](const std::string& web) {
         std::filesystem::rename(sicherung(web), web + "/beiseite.txt");
         std::filesystem::create_symlink("beiseite.txt", sicherung(web));
       },
       "Sicherung fehlt; die umgewandelte Fassung bleibt", "ueberuns.htm"},
      {"Seite nach dem Lauf verändert",
       [](const std::string& web) {
         std::ofstream(web + "/ueberuns.htm", std::ios::app) << "<p>nachgetragen";
       },
       "nicht wiederhergestellt, nach dem Lauf verändert", "ueberuns.htm"},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    TemporaeresVerzeichnis ort;
    const std::string web = ort / "Web";
    const std::string journal = ort / "j.jsonl";
    BaueFrameSite(web);
    ASSERT_EQ(Rufe({"-a", "--journal", journal, web}).code, kFertig);
    fall.tue(web);
    const std::string seite = LiesDatei(web + "/" + fall.seite);
    const auto vorUndo = Abbild(web);
    // What the undo may take away: the run's versions of the pages whose
    // backups are whole, once those are back.
    auto inhalte = Inhalte(web);
    for (const char* ersetzt : {"/index.htm", "/menue.htm"}) {
      inhalte.erase(inhalte.find(LiesDatei(web + ersetzt)));
    }

    const Ergebnis probe = Rufe({"--undo", journal, "-n"});
    EXPECT_EQ(probe.code, kProblemeGeblieben);
    EXPECT_THAT(probe.fehler, HasSubstr(fall.problem)) << probe.fehler;
    EXPECT_THAT(probe.aus, ::testing::Not(HasSubstr("entfernen: " + web + "/ueberuns.htm")))
        << probe.aus;
    EXPECT_EQ(Abbild(web), vorUndo);

    const Ergebnis undo = Rufe({"--undo", journal});
    EXPECT_EQ(undo.code, kProblemeGeblieben);
    EXPECT_THAT(undo.fehler, HasSubstr(fall.problem)) << undo.fehler;
    // The run's version of the page stands under the page's old name.
    EXPECT_EQ(LiesDatei(web + "/Über uns.HTM"), seite);
    const auto danach = Inhalte(web);
    for (const std::string& inhalt : inhalte) {
      EXPECT_TRUE(danach.count(inhalt) >= inhalte.count(inhalt)) << "verloren: " << inhalt;
    }
    // The other pages are back as they came.
    EXPECT_EQ(LiesDatei(web + "/Index.HTM").substr(0, 30), "<HTML><FRAMESET COLS=\"150,*\">\r");
    EXPECT_EQ(Art(web + "/Bilder/Knopf An.GIF"), 'f');
  }
}

// Convert, edit a converted page by hand, convert again: the second run
// keeps the first backup, the page as it came from Windows, and the undo of
// each journal takes its own backup.
TEST_F(Journal, EinZweiterLaufBehaeltDieAeltereSicherung) {
  const std::string zweites = tmp / "zwei.jsonl";
  SchreibeDatei(web + "/Seite.HTM", "<A HREF=\"Foto.JPG\">");
  ASSERT_EQ(Rufe({"--journal", journal, web}).code, kFertig);
  const std::string bearbeitet = LiesDatei(web + "/seite.htm") + "<IMG SRC=\"Neu.GIF\">";
  SchreibeDatei(web + "/seite.htm", bearbeitet);
  ASSERT_EQ(Rufe({"--journal", zweites, web}).code, kFertig);
  EXPECT_EQ(LiesDatei(web + "/seite.htm.lfg.bak"), "<A HREF=\"Foto.JPG\">");
  EXPECT_EQ(LiesDatei(web + "/seite.htm.lfg.bak.1"), bearbeitet);

  const Ergebnis zurueck = Rufe({"--undo", zweites});
  EXPECT_EQ(zurueck.code, kFertig) << zurueck.fehler;
  EXPECT_EQ(LiesDatei(web + "/seite.htm"), bearbeitet);
  EXPECT_EQ(Art(web + "/seite.htm.lfg.bak.1"), '-');

  // The page was edited after the first run: its undo keeps both versions.
  const Ergebnis erstes = Rufe({"--undo", journal});
  EXPECT_EQ(erstes.code, kProblemeGeblieben);
  EXPECT_THAT(erstes.fehler,
              HasSubstr("nicht wiederhergestellt, nach dem Lauf verändert: " + web +
                        "/seite.htm; die alte Fassung bleibt in " + web + "/seite.htm.lfg.bak"));
  EXPECT_EQ(LiesDatei(web + "/Seite.HTM"), bearbeitet);
  EXPECT_EQ(LiesDatei(web + "/seite.htm.lfg.bak"), "<A HREF=\"Foto.JPG\">");
}

// A run without the edit in between: the undo of the second journal, then
// of the first, gives back the tree as it came.
TEST_F(Journal, DieUndosZweierLaeufeNacheinanderGebenDenBaumZurueck) {
  const std::string zweites = tmp / "zwei.jsonl";
  SchreibeDatei(web + "/Seite.HTM", "<A HREF=\"Foto.JPG\">");
  SchreibeDatei(web + "/seite.htm.lfg.bak", "eine Sicherung von früher");
  const auto vorher = Abbild(web);
  ASSERT_EQ(Rufe({"--journal", journal, web}).code, kFertig);
  SchreibeDatei(web + "/Neu.HTM", "<A HREF=\"Seite.HTM\">");
  ASSERT_EQ(Rufe({"--journal", zweites, web}).code, kFertig);
  ASSERT_EQ(Rufe({"--undo", zweites}).code, kFertig);
  std::filesystem::remove(web + "/Neu.HTM");
  const Ergebnis erstes = Rufe({"--undo", journal});
  EXPECT_EQ(erstes.code, kFertig) << erstes.fehler;
  EXPECT_EQ(Abbild(web), vorher) << Unterschiede(vorher, Abbild(web));
}

// Pages that need no change and one that does, each alone and beside a
// work file an earlier run left: the run makes a work file only where one
// is written to or stood, never leaves one, and its undo gives the tree
// back (all but the old work file, which the run emptied).
struct Seitenfall {
  const char* name;
  std::string inhalt;
  const char* nachher;  ///< the name after the run
  bool geaendert;
  /// Whether the run makes a work file beside it (the output leaves the
  /// buffer, or the link changes) where none stood.
  bool arbeitsdatei;
};

TEST_F(Journal, ArbeitsdateiNurWoSieGebrauchtWird) {
  const std::string gross = "<p>Text ohne Verweis</p>\r\n";
  std::string viel;
  while (viel.size() < 200 * 1024) viel += gross;
  const Seitenfall faelle[] = {
      {"leer.js", "", "leer.js", false, false},
      {"klein.htm", "<a href=\"bilder/foto.jpg\">Foto</a>", "klein.htm", false, false},
      {"gross.htm", viel, "gross.htm", false, true},
      {"Seite.HTM", "<A HREF=\"Foto.JPG\">", "seite.htm", true, true},
  };
  for (const Seitenfall& fall : faelle) {
    for (const bool alteArbeitsdatei : {false, true}) {
      SCOPED_TRACE(std::string(fall.name) + (alteArbeitsdatei ? " neben alter Arbeitsdatei" : ""));
      TemporaeresVerzeichnis ort;
      const std::string start = ort / "web";
      const std::string j = ort / "j.jsonl";
      LegeVerzeichnisAn(start);
      SchreibeDatei(start + "/" + fall.name, fall.inhalt);
      const std::string alt = start + "/" + fall.nachher + ".lfg.tmp";
      if (alteArbeitsdatei) SchreibeDatei(alt, "von einem frueheren Lauf");
      const auto vorher = Abbild(start);

      ASSERT_EQ(Rufe({"-n", start}).code, kFertig);
      EXPECT_EQ(Abbild(start), vorher);

      const Ergebnis lauf = Rufe({"--journal", j, start});
      ASSERT_EQ(lauf.code, kFertig) << lauf.fehler;
      const std::string seite = start + "/" + fall.nachher;
      EXPECT_EQ(Art(alt), '-');
      EXPECT_EQ(Art(seite + ".lfg.bak"), fall.geaendert ? 'f' : '-');
      if (fall.geaendert) {
        EXPECT_NE(LiesDatei(seite), fall.inhalt);
        EXPECT_EQ(LiesDatei(seite + ".lfg.bak"), fall.inhalt);
      } else {
        EXPECT_EQ(LiesDatei(seite), fall.inhalt);
      }
      EXPECT_EQ(Abbild(start).size(),
                vorher.size() - (alteArbeitsdatei ? 1 : 0) + (fall.geaendert ? 1 : 0));
      int erzeugt = 0;
      std::ifstream zeilen(j);
      for (std::string zeile; std::getline(zeilen, zeile);) {
        if (zeile.find("\"erzeugen\"") != std::string::npos) ++erzeugt;
      }
      EXPECT_EQ(erzeugt, fall.arbeitsdatei || alteArbeitsdatei ? 1 : 0);

      const Ergebnis undo = Rufe({"--undo", j});
      EXPECT_EQ(undo.code, alteArbeitsdatei ? kProblemeGeblieben : kFertig) << undo.fehler;
      auto soll = vorher;
      if (alteArbeitsdatei) {
        soll.erase(std::filesystem::relative(alt, start).string());
        EXPECT_THAT(undo.fehler, HasSubstr("eine ältere Arbeitsdatei"));
      }
      EXPECT_EQ(Abbild(start), soll) << Unterschiede(soll, Abbild(start));
    }
  }
}

// Kills the process with SIGKILL right before or right after the first
// rename to a backup or creation of a path with the given ending: the
// journal then holds that step, but not its outcome.
class Abbruchstelle : public DateisystemWeiterleitung {
 public:
  enum class Tat { kSichern, kErzeugen };
  Abbruchstelle(Dateisystem& ziel, Tat tat, std::string endung, bool danach)
      : DateisystemWeiterleitung(ziel), tat_(tat), endung_(std::move(endung)), danach_(danach) {}

  int BenenneUm(const std::string& alt, const std::string& neu) override {
    return Bei(Tat::kSichern, IstSicherungsname(neu) ? endung_ : std::string(),
               [&] { return Ziel().BenenneUm(alt, neu); });
  }
  int ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                          std::unique_ptr<Datei>& datei) override {
    return Bei(Tat::kErzeugen, pfad,
               [&] { return Ziel().ErzeugeZumSchreiben(pfad, modus, datei); });
  }

 private:
  template <typename Aufruf>
  int Bei(Tat tat, const std::string& pfad, Aufruf aufruf) {
    const bool hier = tat == tat_ && pfad.ends_with(endung_);
    if (hier && !danach_) raise(SIGKILL);
    const int fehler = aufruf();
    if (hier) raise(SIGKILL);
    return fehler;
  }

  Tat tat_;
  std::string endung_;
  bool danach_;
};

// Killed while it replaces a page, where an older backup or work file may
// stand: the undo takes back what the run did, keeps what it had not
// touched yet, and lists only what the run really took away.
TEST(JournalAbbruch, UndoNachAbbruchBeimSichernUndAnlegen) {
  using Tat = Abbruchstelle::Tat;
  struct Fall {
    const char* name;
    Tat tat;
    bool danach;
    bool aeltere;        ///< an older file stands where the run acts
    bool verloren;       ///< the undo lists it as lost: status 3
    const char* bleibt;  ///< the older file after the undo; null: gone
  };
  const Fall faelle[] = {
      {"vor dem Sichern, keine Sicherung", Tat::kSichern, false, false, false, nullptr},
      {"vor dem Sichern neben einer älteren Sicherung", Tat::kSichern, false, true, false, "alt"},
      {"nach dem Sichern, keine Sicherung", Tat::kSichern, true, false, false, nullptr},
      {"nach dem Sichern neben einer älteren Sicherung", Tat::kSichern, true, true, false, "alt"},
      {"vor dem Anlegen, keine Arbeitsdatei", Tat::kErzeugen, false, false, false, nullptr},
      {"vor dem Anlegen über einer älteren Arbeitsdatei", Tat::kErzeugen, false, true, false,
       "alt"},
      {"nach dem Anlegen, keine Arbeitsdatei", Tat::kErzeugen, true, false, false, nullptr},
      {"nach dem Anlegen über einer älteren Arbeitsdatei", Tat::kErzeugen, true, true, true, ""},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    TemporaeresVerzeichnis ort;
    const std::string web = ort / "Web";
    const std::string journal = ort / "j.jsonl";
    const bool sichern = fall.tat == Tat::kSichern;
    const std::string endung = sichern ? ".lfg.bak" : ".lfg.tmp";
    const std::string aeltere = web + "/seite.htm" + endung;
    LegeVerzeichnisAn(web);
    SchreibeDatei(web + "/Seite.HTM", "<A HREF=\"Foto.JPG\">");
    if (fall.aeltere) SchreibeDatei(aeltere, "alt");
    auto vorher = Abbild(web);

    const pid_t kind = fork();
    if (kind == 0) {
      PosixDateisystem platte;
      Abbruchstelle stelle(platte, fall.tat, endung, fall.danach);
      Rufe({"--journal", journal, web}, &stelle);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(kind, &status, 0), kind);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "nicht an der Stelle getötet";

    const Ergebnis undo = Rufe({"--undo", journal});
    if (fall.verloren) {
      EXPECT_EQ(undo.code, kProblemeGeblieben);
      EXPECT_THAT(undo.fehler, HasSubstr("vom Lauf ersetzt, nicht wiederherstellbar: " + aeltere +
                                         " (eine ältere Arbeitsdatei)"))
          << undo.fehler;
    } else {
      EXPECT_EQ(undo.code, kFertig) << undo.fehler;
      EXPECT_EQ(undo.fehler, "");
    }
    if (fall.bleibt) {
      EXPECT_EQ(LiesDatei(aeltere), fall.bleibt);
    } else {
      EXPECT_EQ(Art(aeltere), '-') << "gibt es noch";
    }
    // Everything else is as it was.
    auto nachher = Abbild(web);
    vorher.erase(aeltere.substr(web.size() + 1));
    nachher.erase(aeltere.substr(web.size() + 1));
    EXPECT_EQ(nachher, vorher) << Unterschiede(vorher, nachher);
  }
}

// The complete lines of a journal.
std::size_t Zeilen(const std::string& pfad) {
  const std::string text = LiesDatei(pfad);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The built program, killed with SIGKILL at different points of its run,
// from its first change to near its last; each time an undo brings the tree
// back.
TEST(JournalAbbruch, UndoNachSigkillAnVielenStellen) {
  Baumform form;
  form.eintraege = 2500;
  form.tiefe = 4;
  form.arbeitsnamen = false;
  long gesamt = 0;
  {
    TemporaeresVerzeichnis ort;
    LegeVerzeichnisAn(ort / "Web");
    BaueBaum(ort / "Web", 5, form);
    gesamt = ZaehleAenderungen({"-q", "--journal", ort / "j.jsonl", ort / "Web"});
  }
  ASSERT_GT(gesamt, 1000) << "Änderungen eines ganzen Laufs";
  for (const double anteil :
       {0.0, 0.0002, 0.001, 0.004, 0.015, 0.04, 0.1, 0.25, 0.5, 0.75, 0.9, 0.99}) {
    const long aenderung = 1 + static_cast<long>(anteil * static_cast<double>(gesamt - 1));
    SCOPED_TRACE(aenderung);
    TemporaeresVerzeichnis ort;
    const std::string start = ort / "Web";
    const std::string journal = ort / "j.jsonl";
    LegeVerzeichnisAn(start);
    BaueBaum(start, 5, form);
    const auto vorher = Abbild(start);

    // Stopped right before that change, then killed there.
    const pid_t kind = StarteCliAngehalten({"-q", "--journal", journal, start}, aenderung);
    ASSERT_GT(kind, 0);
    int status = 0;
    kill(kind, SIGKILL);
    waitpid(kind, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    if (Zeilen(journal) == 0) continue;  // killed before its first line
    const Ergebnis undo = Rufe({"--undo", journal});
    EXPECT_EQ(undo.code, kFertig) << undo.fehler;
    const auto nachher = Abbild(start);
    EXPECT_EQ(nachher, vorher) << Unterschiede(vorher, nachher);
  }
}

// A journal that cannot be written any further stops the run at once, and
// what it holds is enough to take the run back.
TEST(JournalAbbruch, VollesJournalHaeltDenLaufAn) {
  TemporaeresVerzeichnis ort;
  const std::string start = ort / "Web";
  const std::string journal = ort / "j.jsonl";
  LegeVerzeichnisAn(start);
  Baumform form;
  form.arbeitsnamen = false;
  BaueBaum(start, 8, form);
  const auto vorher = Abbild(start);
  const pid_t kind = fork();
  if (kind == 0) {
    // Files may grow to 3000 bytes: the journal reaches that long before
    // the pages do.
    rlimit grenze{3000, 3000};
    setrlimit(RLIMIT_FSIZE, &grenze);
    signal(SIGXFSZ, SIG_IGN);
    execl(CliProgramm(), CliProgramm(), "-q", "--journal", journal.c_str(), start.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(kind, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kEAFehler);
  EXPECT_NE(Abbild(start), vorher);
  const Ergebnis undo = Rufe({"--undo", journal});
  EXPECT_EQ(undo.code, kFertig) << undo.fehler;
  const auto nachher = Abbild(start);
  EXPECT_EQ(nachher, vorher) << Unterschiede(vorher, nachher);
}

}  // namespace
}  // namespace linkfeger::test
