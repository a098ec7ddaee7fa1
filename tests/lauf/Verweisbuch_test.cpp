// The count of references that lead nowhere after a run, told by what the
// page workers took down while they wrote (Verweisbuch), against the same
// count reading every page again: over generated trees and Windows-made
// sites with references that lead nowhere of every kind, with one worker
// and with four, with a journal and in a dry run, both give the same count,
// the same "before" and the same list, and the book spares the pages that
// name nothing that fails.
#include "lauf/Verweisbuch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>

#include "dateisystem/PosixDateisystem.h"
#include "dateisystem/SimulierendesDateisystem.h"
#include "engine/Seitenzerlegung.h"
#include "engine/Verweisumschreibung.h"
#include "lauf/Konvertierlauf.h"
#include "support/AufzeichnendeRueckmeldung.h"
#include "support/FehlerDateisystem.h"
#include "support/SpeicherDateisystem.h"
#include "support/TemporaeresVerzeichnis.h"
#include "support/Testbaum.h"

namespace linkfeger {
namespace {

struct Zaehlung {
  std::string text;  ///< count, before, and each reference with all the check says of it
  std::int64_t gelesen = 0;
  std::int64_t dateien = 0;  ///< that the list names
};

std::string OhneStart(const std::string& pfad, const std::string& start) {
  return pfad.compare(0, start.size(), start) == 0 ? pfad.substr(start.size()) : "?" + pfad;
}

std::string Beschreibe(const Leerverweise& leer, const std::string& start) {
  std::string text = Leerverweiszeile(leer, false) + "\n";
  for (const LeererVerweis& l : leer.liste) {
    const KaputterVerweis& k = l.verweis;
    text += OhneStart(k.datei, start) + ":" + std::to_string(k.zeile) + " " + k.art + " [" +
            k.verweis + "] " + k.adresse + " " + std::to_string(k.geerbt) + "/" +
            std::to_string(k.teile.size()) + (k.ankerFehlt ? " anker" : "") +
            (k.windows ? " windows" : "") + (l.vorher ? " vorher" : "") + "\n";
  }
  return text;
}

// Converts `start` with `arbeiter` page workers (or the journal `journal`
// writes, or as a dry run on `fs`) and the count from the book, then counts
// the converted tree once more reading every page, with the renames the run
// told.
std::pair<Zaehlung, Zaehlung> Zaehle(Dateisystem& fs, const std::string& start, int arbeiter,
                                     Journal* journal = nullptr, bool probelauf = false) {
  AufzeichnendeRueckmeldung rueckmeldung;
  Laufoptionen optionen;
  optionen.engine.arbeiter = arbeiter;
  optionen.journal = journal;
  optionen.probelauf = probelauf;
  const Laufausgang ausgang = FuehreLaufDurch(start, fs, rueckmeldung, optionen);
  EXPECT_EQ(ausgang.schluss, Laufschluss::Fertig) << start;
  EXPECT_TRUE(ausgang.leerverweise) << start;
  if (!ausgang.leerverweise) return {};
  AufzeichnendeRueckmeldung weiter;
  Umbenennungsgedaechtnis gedaechtnis(weiter, start);
  for (const Umbenennung& u : rueckmeldung.umbenennungen) gedaechtnis.NachUmbenennung(u);
  const auto jedeSeite = PruefeLeerverweise(fs, start, gedaechtnis);
  EXPECT_TRUE(jedeSeite);
  if (!jedeSeite) return {};
  std::set<std::string> dateien;
  for (const LeererVerweis& l : jedeSeite->liste) dateien.insert(l.verweis.datei);
  const auto anzahl = static_cast<std::int64_t>(dateien.size());
  return {{Beschreibe(*ausgang.leerverweise, start), ausgang.leerverweise->gelesen, anzahl},
          {Beschreibe(*jedeSeite, start), jedeSeite->gelesen, anzahl}};
}

// A Windows-made site (FrontPage, Dreamweaver) with a reference that leads
// nowhere of every kind the check knows, each in a page of its own, beside
// pages whose references all work.
void BaueWindowsSite(const std::function<void(const std::string&)>& ordner,
                     const std::function<void(const std::string&, const std::string&)>& datei,
                     bool schreibweiseZaehlt = true) {
  ordner("Bilder");
  ordner("Bilder/Archiv 2004");
  ordner("Unter Seiten");
  ordner("Klassen");
  ordner("Skripte");
  const std::string gif = "GIF89a";
  datei("Bilder/Knopf An.GIF", gif);
  datei("Bilder/Knopf Aus.GIF", gif);
  datei("Bilder/Archiv 2004/Foto.JPG", gif);
  datei("Bilder/Hinter Grund.GIF", gif);
  // Two names that normalize alike: one keeps the name, the other stays
  // under the temporary one.
  datei("Bilder/Logo.GIF", gif);
  if (schreibweiseZaehlt) datei("Bilder/logo.gif", "GIF87a");
  datei("Klassen/Laufschrift.class", "\xCA\xFE");
  datei("Index.HTM",
        "<HTML><HEAD><TITLE>Verein</TITLE>\r\n"
        "<SCRIPT LANGUAGE=\"JavaScript\" SRC=\"Skripte/Menue.JS\"></SCRIPT>\r\n"
        "<LINK REL=\"stylesheet\" HREF=\"Format.CSS\"></HEAD>\r\n"
        "<BODY BACKGROUND=\"Bilder/Hinter Grund.GIF\" "
        "onLoad=\"MM_preloadImages('Bilder/Knopf An.GIF')\">\r\n"
        "<A NAME=\"Oben\"></A><A HREF=\"#Oben\">Oben</A>\r\n"
        "<A HREF=\"Unter Seiten/Kontakt.htm#Anfahrt\" "
        "onMouseOver=\"MM_swapImage('K1','','Bilder/Knopf An.GIF',1)\">"
        "<IMG NAME=\"K1\" SRC='Bilder/Knopf Aus.GIF'></A>\r\n"
        "<IMG SRC=\"Bilder/Logo.GIF\"><IMG SRC=Bilder/Archiv%202004/Foto.JPG>\r\n"
        "</BODY></HTML>\r\n");
  datei("Unter Seiten/Kontakt.htm",
        "<html><body><a name=\"Anfahrt\"></a><img src=\"../Bilder/Knopf Aus.GIF\">\r\n"
        "<a href=\"../Index.HTM#Oben\">Start</a></body></html>\r\n");
  datei("Unter Seiten/Fehlt.htm",
        "<html><body>\r\n<a href=\"Gibt Es Nicht.htm\">weg</a>\r\n"
        "<img src=\"../Bilder/Knopf Weg.GIF\"></body></html>\r\n");
  datei("Unter Seiten/Anker.htm",
        "<html><body><a href=\"Kontakt.htm#Lageplan\">Plan</a>\r\n"
        "<a href=\"#Unten\">runter</a><A HREF=\"#top\">hoch</A></body></html>\r\n");
  datei("Skript.htm",
        "<html><head><script language=\"JavaScript\">\r\n"
        "var bild = 'bilder/knopf an.gif'; var weg = 'Bilder/Knopf Mitte.GIF';\r\n"
        "MM_preloadImages('BILDER/KNOPF AUS.GIF'); var ziel = 'Unter Seiten/Kontakt.htm#Weg';\r\n"
        "</script></head><body onload=\"MM_swapImage('x','','Bilder/Knopf Aus.gif',1)\">\r\n"
        "</body></html>\r\n");
  datei("Skripte/Menue.JS",
        "var Menue = [{url:'Bilder/Knopf An.GIF'}, {url:'Bilder/Nirgends.GIF'}];\r\n");
  datei("Basis.htm",
        "<html><head><base href=\"Unter Seiten/\"></head><body>\r\n"
        "<a href=\"Kontakt.htm\">da</a><a href=\"Index.HTM\">nicht da</a>\r\n"
        "<img src=\"/Bilder/Logo.GIF\"></body></html>\r\n");
  datei("Format.CSS",
        ".Kopf { background: url(Bilder/Hinter%20Grund.GIF) }\r\n"
        ".Fuss { background: url('Bilder/Fuss.GIF') }\r\n@import \"Druck.CSS\";\r\n");
  datei("Stil.htm",
        "<html><head><style>\r\n.a { background: url(Bilder/Knopf%20An.GIF) }\r\n"
        ".b { background: url(\"Bilder/Weg.GIF\") }\r\n</style></head>\r\n"
        "<body><p style=\"background: url(Bilder/Auch Weg.GIF)\">x</p></body></html>\r\n");
  datei("Knopf.htm",
        "<html><body><applet code=\"Laufschrift.class\" codebase=\"Klassen\"></applet>\r\n"
        "<applet code=\"Fehlt.class\" codebase=\"Klassen/\"></applet>\r\n"
        "<object classid=\"clsid:D27CDB6E\"><param name=\"movie\" value=\"Film.SWF\">\r\n"
        "<param name=\"image\" valuetype=\"ref\" value=\"Bilder/Archiv 2004/Foto.jpg\">\r\n"
        "<param name=\"image\" valuetype=\"ref\" value=\"Bilder/Archiv2004/Foto.JPG\">\r\n"
        "</object><img srcset=\"Bilder/Logo.GIF 1x, Bilder/Gross.GIF 2x\">\r\n"
        "<meta http-equiv=\"refresh\" content=\"5; URL=Weiter.htm\"></body></html>\r\n");
  datei("Kopf.SHTML",
        "<html><body><!--#include virtual=\"Unter Seiten/Kontakt.htm\" -->\r\n"
        "<!--#include file=\"Kopfzeile.inc\" --></body></html>\r\n");
  datei("Gut.htm",
        "<html><body><a href=\"Index.HTM\"><img src=\"Bilder/Knopf An.GIF\"></a>\r\n"
        "<a href=\"Unter%20Seiten/Kontakt.htm#Anfahrt\">x</a></body></html>\r\n");
}

struct Baumfall {
  const char* name;
  std::function<void(const std::string& wurzel)> baue;
  /// Some page names nothing that fails (in the generated test trees each
  /// names something missing): the book spares it.
  bool saubereSeiten = true;
};

void BaueWindowsSiteAufDerPlatte(const std::string& wurzel) {
  BaueWindowsSite([&](const std::string& o) { test::LegeVerzeichnisAn(wurzel + "/" + o); },
                  [&](const std::string& d, const std::string& inhalt) {
                    test::SchreibeDatei(wurzel + "/" + d, inhalt);
                  });
}

void BaueMitBaumPy(const std::string& wurzel, const std::string& argumente) {
  const std::string befehl = "python3 '" LINKFEGER_QUELLE "/tests/support/baum.py' " + argumente +
                             " '" + wurzel + "' >/dev/null";
  ASSERT_EQ(std::system(befehl.c_str()), 0) << befehl;
}

const Baumfall kBaeume[] = {
    {"WindowsSite", BaueWindowsSiteAufDerPlatte},
    {"Testbaum1",
     [](const std::string& w) {
       test::BaueBaum(w, 1, {400, 30, 3, 0.6, 600, true});
     },
     false},
    {"Testbaum2",
     [](const std::string& w) {
       test::BaueBaum(w, 2, {300, 12, 4, 0.8, 300, true});
     },
     false},
    {"BaumPy1",
     [](const std::string& w) {
       BaueMitBaumPy(w, "--seed 1 --eintraege 500 --html-anteil 0.5 --tiefe 4");
     }},
    {"BaumPyKollisionen",
     [](const std::string& w) {
       BaueMitBaumPy(w,
                     "--seed 2 --eintraege 500 --html-anteil 0.6 --latin1-anteil 0.4 "
                     "--kollisionen");
     }},
};

// How the run is made: its page workers, with a journal, as a dry run.
enum class Weise { kEinArbeiter, kVierArbeiter, kJournal, kProbelauf };

const char* Name(Weise weise) {
  switch (weise) {
    case Weise::kEinArbeiter:
      return "j1";
    case Weise::kVierArbeiter:
      return "j4";
    case Weise::kJournal:
      return "Journal";
    case Weise::kProbelauf:
      return "Probelauf";
  }
  return "";
}

class Verweisbuchvergleich : public ::testing::TestWithParam<std::tuple<std::size_t, Weise>> {};

TEST_P(Verweisbuchvergleich, GleichDerPruefungJederSeite) {
  const Baumfall& fall = kBaeume[std::get<0>(GetParam())];
  const Weise weise = std::get<1>(GetParam());
  test::TemporaeresVerzeichnis tmp;
  const std::string start = tmp / "web";
  test::LegeVerzeichnisAn(start);
  fall.baue(start);
  PosixDateisystem platte(PosixDateisystem::Lesen::kOhneZugriffszeit);
  std::optional<SimulierendesDateisystem> simulation;
  if (weise == Weise::kProbelauf) simulation.emplace(platte, platte);
  Dateisystem& fs = simulation ? static_cast<Dateisystem&>(*simulation) : platte;
  std::unique_ptr<Journal> journal;
  if (weise == Weise::kJournal) {
    std::string grund;
    journal = Journal::Oeffne(tmp / "lauf.jsonl", grund);
    ASSERT_TRUE(journal) << grund;
  }
  const auto vorher = test::Abbild(start);
  // The dry run is asked for four workers, as the window asks; the engine
  // keeps its pages to one thread, the check reads on four.
  const bool mitVier = weise == Weise::kVierArbeiter || weise == Weise::kProbelauf;
  const auto [mitBuch, jedeSeite] =
      Zaehle(fs, start, mitVier ? 4 : 1, journal.get(), weise == Weise::kProbelauf);
  if (weise == Weise::kProbelauf) {
    EXPECT_EQ(test::Abbild(start), vorher) << "der Probelauf hat die Platte verändert";
  }
  EXPECT_EQ(mitBuch.text, jedeSeite.text);
  if (weise == Weise::kJournal) {
    // With a journal no book is kept: every page is read.
    EXPECT_EQ(mitBuch.gelesen, jedeSeite.gelesen);
    return;
  }
  // The book spares a page that names nothing that fails, and reads each
  // that does; with one worker also each file that held nothing to take
  // down (which with several it spares).
  EXPECT_LE(mitBuch.gelesen, jedeSeite.gelesen);
  if (mitVier || fall.saubereSeiten) {
    EXPECT_LT(mitBuch.gelesen, jedeSeite.gelesen);
  }
  if (std::string(fall.name) == "WindowsSite" && mitVier) {
    EXPECT_EQ(mitBuch.gelesen, mitBuch.dateien) << mitBuch.text;
  }
}

INSTANTIATE_TEST_SUITE_P(Baeume, Verweisbuchvergleich,
                         ::testing::Combine(::testing::Range<std::size_t>(0, std::size(kBaeume)),
                                            ::testing::Values(Weise::kEinArbeiter,
                                                              Weise::kVierArbeiter, Weise::kJournal,
                                                              Weise::kProbelauf)),
                         [](const ::testing::TestParamInfo<std::tuple<std::size_t, Weise>>& info) {
                           return std::string(kBaeume[std::get<0>(info.param)].name) + "_" +
                                  Name(std::get<1>(info.param));
                         });

// A page whose replacement fails keeps its old content, which is not what
// the worker wrote: the book must not tell it. The same where the file
// system ignores letter case.
class Gescheitert : public ::testing::TestWithParam<std::tuple<Schreibweise, int, int>> {};

TEST_P(Gescheitert, ErsetzungOhneErfolgWirdGelesen) {
  const auto [schreibweise, arbeiter, nter] = GetParam();
  SpeicherDateisystem platte(schreibweise);
  platte.LegeVerzeichnisAn("/web");
  BaueWindowsSite([&](const std::string& o) { platte.LegeVerzeichnisAn("/web/" + o); },
                  [&](const std::string& d, const std::string& inhalt) {
                    platte.LegeDateiAn("/web/" + d, inhalt);
                  },
                  schreibweise == Schreibweise::kUnterscheidet);
  platte.LegeDateiAn("/web/start.htm", "<img src=\"Bilder/Knopf An.GIF\">\r\n");
  FehlerDateisystem fs(platte);
  // The backup (first) or the work file (second) of start.htm.
  fs.LasseScheitern(Aufruf::kBenenneUm, nter, EACCES, 1,
                    nter == 1 ? "/web/start.htm" : "/web/start.htm.lfg.tmp");
  const auto [mitBuch, jedeSeite] = Zaehle(fs, "/web", arbeiter);
  EXPECT_EQ(mitBuch.text, jedeSeite.text);
  // Without its backup the page keeps its old reference; without its
  // replacement it is the backup.
  EXPECT_EQ(mitBuch.text.find("/start.htm:1 src [Bilder/Knopf An.GIF]") != std::string::npos,
            nter == 1)
      << mitBuch.text;
}

INSTANTIATE_TEST_SUITE_P(Faelle, Gescheitert,
                         ::testing::Combine(::testing::Values(Schreibweise::kUnterscheidet,
                                                              Schreibweise::kIgnoriert),
                                            ::testing::Values(1, 4), ::testing::Values(1, 2)));

// What a rename of the run does to the book: one that moves a page kept, or
// an entry above it, makes it unusable; one that moves nothing, or moves
// another entry, does not, also where the names differ in letter case
// alone and the page still stands.
TEST(Verweisbuch, UmbenennungUeberBehaltenerSeite) {
  struct Fall {
    const char* name;
    Umbenennung umbenennung;
    bool brauchbar;
    Schreibweise schreibweise = Schreibweise::kUnterscheidet;
  };
  const Fall faelle[] = {
      {"ihr Verzeichnis", {"/web", "Unter", "unter.argh!", "unter", 0, 0, true}, false},
      {"sie selbst", {"/web/Unter", "Seite.htm", "seite.htm.argh!", "seite.htm"}, false},
      {"sie selbst, zum vorläufigen Namen",
       {"/web/Unter", "Seite.htm", "seite.htm.argh!", "seite.htm", 0, EEXIST},
       false},
      {"auf ihren Namen", {"/web/Unter", "Andere.htm", "x.argh!", "Seite.htm"}, false},
      {"ein Nachbar", {"/web/Unter", "Andere.htm", "andere.htm.argh!", "andere.htm"}, true},
      {"ein Name, der mit ihrem beginnt",
       {"/web", "Unter2", "unter2.argh!", "unter2", 0, 0, true},
       true},
      {"eine Datei, die keine Seite sein kann",
       {"/web/Unter", "Seite.htm.JPG", "seite.htm.jpg.argh!", "seite.htm.jpg"},
       true},
      {"gescheitert", {"/web", "Unter", "unter.argh!", "unter", EACCES, 0, true}, true},
      {"auf einen besetzten Namen, der ihrer ist",
       {"/web/Unter", "Andere.htm", "andere.htm.argh!", "Seite.htm", 0, EEXIST},
       true},
      {"anders geschrieben, ein anderer Eintrag",
       {"/web/Unter", "SEITE.HTM", "seite.htm.argh!", "seite.htm", 0, EEXIST},
       true},
      {"anders geschrieben, derselbe Eintrag",
       {"/web/Unter", "SEITE.HTM", "seite.htm.argh!", "seite.htm", 0, EEXIST},
       false,
       Schreibweise::kIgnoriert},
      {"ihr Verzeichnis, anders geschrieben, derselbe Eintrag",
       {"/web", "UNTER", "unter.argh!", "unter", 0, EEXIST, true},
       false,
       Schreibweise::kIgnoriert},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    SpeicherDateisystem fs(fall.schreibweise);
    fs.LegeVerzeichnisAn("/web");
    fs.LegeVerzeichnisAn("/web/Unter");
    fs.LegeDateiAn("/web/Unter/Seite.htm", "<a href=\"../Gut.htm\">");
    AufzeichnendeRueckmeldung weiter;
    Verweisbuch buch(weiter, fs, "/web/");
    auto seite = buch.BeginneSeite("/web//Unter/Seite.htm");
    ASSERT_TRUE(seite);
    std::string tag = "<a href=\"../Gut.htm\">";
    seite->Nimm(Seitenaufzeichnung::Stueck::kTag, tag);
    seite->Gilt();
    seite.reset();
    ASSERT_TRUE(buch.SeiteBei("/web/Unter/Seite.htm"));
    std::size_t ziele = 0;
    for (std::size_t i = 0; i < buch.AnzahlZiele(); ++i) ziele += buch.Ziel(i).empty() ? 0 : 1;
    EXPECT_EQ(ziele, 1u);
    // The entry named differently as the listing gave it, moved as the walk
    // moved it.
    const Umbenennung& u = fall.umbenennung;
    if (u.fehler1 == 0) {
      fs.BenenneUm(u.verzeichnis + "/" + u.alt, u.verzeichnis + "/" + u.temporaer);
    }
    buch.NachUmbenennung(u);
    EXPECT_EQ(buch.Brauchbar(), fall.brauchbar);
  }
}

// Says a path names an entry when it is written in lower case: so the
// rewriting changes a script string that is not.
class KleinGeschriebenesGibtEs : public Eintragspruefung {
 public:
  bool NenntEintrag(std::string_view pfad) override {
    return std::none_of(pfad.begin(), pfad.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  }
};

// Rewrites a page as the page rewriting does, and takes down each piece it
// writes twice: from what the rewriting found in it, and by searching the
// written piece again.
class Doppelaufnahme : public Seitenempfaenger {
 public:
  Doppelaufnahme(Seitenaufnahme& ausFund, Seitenaufnahme& gelesen)
      : ausFund_(ausFund), gelesen_(gelesen) {}
  void Text(const char*, std::size_t) override {}
  void Tag(std::string& tag) override {
    PasseVerweiseAn(tag, geaendert_, links_, &pruefung_, &fund_);
    if (tag.find('=') == std::string::npos) return;
    ausFund_.Tag(tag, fund_);
    gelesen_.Tag(tag);
  }
  void Css(std::string& token) override {
    PasseTokenAn(token, true, geaendert_, links_, &pruefung_, &fund_);
    ausFund_.Css(token, fund_);
    gelesen_.Css(token);
  }
  void Skript(std::string& token) override {
    PasseTokenAn(token, false, geaendert_, links_, &pruefung_, &fund_);
    ausFund_.Skript(token, fund_);
    gelesen_.Skript(token);
  }

 private:
  Seitenaufnahme& ausFund_;
  Seitenaufnahme& gelesen_;
  KleinGeschriebenesGibtEs pruefung_;
  Verweisfund fund_;
  bool geaendert_ = false;
  std::int32_t links_ = 0;
};

std::string Beschreibe(const Seitenaufnahme::Stand& stand) {
  std::set<std::string> ziele(stand.Ziele().begin(), stand.Ziele().end());
  std::string text = stand.sauber ? "sauber\n" : "nicht sauber\n";
  for (const std::string& ziel : ziele) {
    for (const char c : ziel) {
      text += c == '\0' ? std::string("\\0")
              : c < ' ' ? "\\" + std::to_string(c)
                        : std::string(1, c);
    }
    text += "\n";
  }
  return text;
}

// What the page workers take down from the rewriting's own search is what
// the search of the written pieces gives, for the pieces of Windows-made
// pages of every kind: rollovers, frames, image maps, external scripts, a
// <base href>, applets, directives, styles, and references beyond ASCII,
// with character references, escapes and bytes that the rebuilt tag
// changes around them.
TEST(Verweisbuch, FundGleichDemGeschriebenenStueck) {
  const std::string seiten[] = {
      // Rollovers and an image map, Windows-1252.
      "<HTML><HEAD><SCRIPT LANGUAGE=\"JavaScript\" SRC=\"Skripte/Men\xFC.JS\"></SCRIPT>\r\n"
      "<SCRIPT>MM_preloadImages('Bilder/Knopf An.GIF','bilder/knopf aus.gif');\r\n"
      "var x = \"Bilder\\\\Fu\xDF.GIF\";</SCRIPT></HEAD>\r\n"
      "<BODY onLoad=\"MM_preloadImages('Bilder/Knopf%20An.GIF')\">\r\n"
      "<A HREF=\"Unter Seiten/Kontakt.htm#Anfahrt\" onMouseOver=\"MM_swapImage('K1','',"
      "'Bilder/Knopf An.GIF',1)\" onMouseOut=\"MM_swapImgRestore()\">"
      "<IMG NAME=\"K1\" SRC='Bilder/Knopf Aus.GIF' USEMAP=\"#Karte\"></A>\r\n"
      "<MAP NAME=\"Karte\"><AREA SHAPE=rect COORDS=\"0,0,10,10\" HREF=\"Seite%202.HTM\">"
      "<AREA HREF=\"#Karte\"><AREA HREF=\"#Fehlt\"><AREA HREF=#top></MAP>\r\n"
      "<A HREF=\"Suche.HTM?Wort=Gr%FC%DFe&amp;Seite=2#Treffer&#x20;1\">x</A>"
      "<A HREF=\"http://Www.B\xE4"
      "cker.DE/Seite.HTM\">Partner</A>"
      "<A HREF=\"mailto:Info@Verein.de\">Post</A>\r\n"
      "<IMG SRC=\"Bilder/\xC4rger.GIF\" ALT=\"\xC4rger &amp; Gr\xFC\xDF\x65\">"
      "<IMG SRC=\"bilder/schon-gut.gif\" ID=\"Bild&#49;\" "
      "onMouseOver=\"z('bilder/\xE4rger.gif')\">\r\n"
      "</BODY></HTML>\r\n",
      // Frames, in UTF-8, and a tag cut off at the end.
      "<html><frameset cols=\"20%,*\"><frame src=\"Men\xC3\xBC.htm\" name=\"Men\xC3\xBC\">"
      "<frame src=\"Inhalt/Start.HTM\" name=inhalt></frameset>"
      "<noframes><a href=\"Inhalt/Start.HTM#Oben\">Start</a></noframes>\r\n"
      "<a href=\"Gr\xC3\xBC\xC3\x9F\x65.htm\" "
      "onclick=\"window.open('Gr\xC3\xBC\xC3\x9F\x65.htm')\">"
      "<img src=Bild\x01.gif id=\"x\x01y\" onmouseover=\"z('bilder/\xC3\xA4rger.gif')\"></a>"
      "<a href=\"B\xC3\xBCro.htm\" title=\"\xC3\x84\">"
      "<a href=\"Inhalt/Start.HTM\"\x01name=\"Zwei\">",
      // A <base>, styles, srcset, refresh, param, applet, a directive.
      "<html><head><BASE HREF=\"Unter Seiten/\"><base href=\"Anderswo/\">\r\n"
      "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"5; URL=Weiter.HTM\">\r\n"
      "<style>@import \"Druck.CSS\";\r\n.a { background: url(Bild%20(1).GIF) }\r\n"
      ".b { background: url('Bilder/Weg.GIF') } .c { background: url(Sch\\F6n.gif) }"
      "</style></head>\r\n"
      "<body BACKGROUND=\"Bilder/Hinter Grund.GIF\" style=\"background: url(Bild (2).GIF)\">\r\n"
      "<p style=\"background:url(&quot;Bilder/Hinter Grund.GIF&quot;)\">x</p>\r\n"
      "<img srcset=\"Bilder/Logo.GIF 1x, Bilder/Gross.GIF 2x\" src=\"Bilder/Logo.GIF\">\r\n"
      "<applet code=\"Laufschrift.class\" codebase=\"Klassen\" archive=\"A.JAR, B.jar\">"
      "</applet>\r\n<object data=\"Film.SWF\" codebase=\"Filme/\" archive=\"Teil.JAR\"><param "
      "name=\"Movie\" value=\"Film.SWF\">"
      "<param name=\"Bild\" valuetype=\"REF\" value=\"Bilder/Logo.GIF\"></object>\r\n"
      "<!--#include virtual=\"Kopf Zeile.SHTML\" -->\r\n"
      "<!--#exec cgi=\"/cgi-bin/Z\xE4hler.PL\" -->\r\n"
      "<a href=\"#Unten\">x</a><a id=\"Unten\"></a><a href=\"Seite.htm#\">y</a></body></html>\r\n",
  };
  SpeicherDateisystem fs;
  Seitenaufnahme ausFund(fs, "/web");
  Seitenaufnahme gelesen(fs, "/web");
  const std::vector<std::string> ordner = {"Unter"};
  for (const std::string& seite : seiten) {
    SCOPED_TRACE(seite.substr(0, 60));
    ausFund.Beginne("/web/Unter/seite.htm", ordner, false);
    gelesen.Beginne("/web/Unter/seite.htm", ordner, false);
    Doppelaufnahme doppelt(ausFund, gelesen);
    Seitenzerleger zerleger(Eingabeart::SeiteAlle);
    zerleger.Lies(seite.data(), seite.size(), doppelt);
    zerleger.Ende(doppelt);
    const std::string a = Beschreibe(ausFund.Beende());
    const std::string b = Beschreibe(gelesen.Beende());
    EXPECT_EQ(a, b);
    EXPECT_GT(std::count(a.begin(), a.end(), '\n'), 5);
  }
}

// A page that is not one the check reads, or whose new content is not
// known to read as it was cut, is not kept.
TEST(Verweisbuch, NichtBehalten) {
  AufzeichnendeRueckmeldung weiter;
  SpeicherDateisystem fs;
  Verweisbuch buch(weiter, fs, "/web");
  EXPECT_FALSE(buch.BeginneSeite("/web/menue.js"));
  EXPECT_FALSE(buch.BeginneSeite("/anderswo/seite.htm"));
  EXPECT_FALSE(buch.BeginneSeite("/web/../seite.htm"));
  const std::string stuecke[] = {
      // A directive that a browser would close early.
      "<!--#include virtual=\"a-->b\" -->",
      "<a href=\"x\">>",
  };
  for (std::string stueck : stuecke) {
    SCOPED_TRACE(stueck);
    auto seite = buch.BeginneSeite("/web/seite.htm");
    ASSERT_TRUE(seite);
    seite->Nimm(Seitenaufzeichnung::Stueck::kTag, stueck);
    seite->Gilt();
    seite.reset();
    EXPECT_FALSE(buch.SeiteBei("/web/seite.htm"));
  }
  // Without Gilt nothing is kept.
  auto seite = buch.BeginneSeite("/web/seite.htm");
  std::string tag = "<img src=\"a.gif\">";
  seite->Nimm(Seitenaufzeichnung::Stueck::kTag, tag);
  seite.reset();
  EXPECT_FALSE(buch.SeiteBei("/web/seite.htm"));
}

}  // namespace
}  // namespace linkfeger
