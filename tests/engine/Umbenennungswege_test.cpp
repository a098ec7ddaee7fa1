// The direct way of renaming against the way through the temporary name,
// over generated awkward trees: both must end alike in everything a user
// sees (names, contents, counts, events, problems, the journal's undo).
#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../dateisystem/TemporaeresVerzeichnis.h"
#include "engine/Konvertierung.h"
#include "lauf/Journal.h"
#include "lauf/Problemsammlung.h"
#include "lauf/Rueckgaengig.h"
#include "support/Laufumgebung.h"

namespace linkfeger {
namespace {

// Pieces that clash, differ in case alone, normalize to nothing or to a
// leading dot, or look like what a cut-off run leaves.
const char* const kStaemme[] = {"Foto 1",
                                "foto1",
                                "FOTO1",
                                "Foto\xC2\xA7"
                                "1",
                                "foto%201",
                                "\xC3\x9C"
                                "ber",
                                "ueber",
                                "a\\b",
                                "a%20b",
                                "ab",
                                ".Bilder",
                                "Seite",
                                "seite",
                                "SEITE",
                                "\xE2\x82\xAC",
                                "\xC2\xA7\xC2\xA7",
                                "x",
                                "Index",
                                "index"};
const char* const kEndungen[] = {"",      ".JPG",   ".jpg",       ".htm",         ".HTM",
                                 ".html", ".argh!", ".htm.argh!", ".htm.lfg.tmp", ".htm.lfg.bak",
                                 ".Htm"};

class Baumbauer {
 public:
  explicit Baumbauer(unsigned saat) : zufall_(saat) {}

  void Baue(SpeicherDateisystem& fs, const std::string& pfad, int tiefe) {
    fs.LegeVerzeichnisAn(pfad);
    const int anzahl = Zahl(1, tiefe == 0 ? 9 : 5);
    for (int i = 0; i < anzahl; ++i) {
      const std::string name = std::string(kStaemme[Zahl(0, std::size(kStaemme) - 1)]) +
                               kEndungen[Zahl(0, std::size(kEndungen) - 1)];
      const std::string ziel = pfad + "/" + name;
      if (fs.Existiert(ziel)) continue;
      const int art = Zahl(0, 9);
      if (art < 3 && tiefe < 3) {
        Baue(fs, ziel, tiefe + 1);
      } else if (art == 3) {
        fs.LegeLinkAn(ziel, kStaemme[Zahl(0, std::size(kStaemme) - 1)]);
      } else if (art == 4) {
        fs.LegeFifoAn(ziel);
      } else {
        fs.LegeDateiAn(ziel, "<A HREF=\"" + std::string(kStaemme[Zahl(0, 8)]) + ".JPG\">" +
                                 std::to_string(i) + "<IMG SRC=\"Seite.HTM\">");
      }
    }
  }

 private:
  int Zahl(int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(zufall_); }
  std::mt19937 zufall_;
};

// Everything of a run that a user or a later undo sees.
struct Ausgang {
  std::vector<std::string> baum;  // path, then content for files
  Laufzaehler zaehler;
  std::vector<std::string> ereignisse;
  std::vector<std::string> probleme;
  std::vector<std::string> ruecknahme;
  std::set<std::string> undoProbleme;
  std::vector<std::string> baumNachUndo;
  bool wieVorher = false;
  int eaFehler = 0;
};

std::vector<std::string> Abbild(const SpeicherDateisystem& fs) {
  std::vector<std::string> bild;
  for (const std::string& pfad : fs.Baum("/site")) {
    bild.push_back(pfad);
    if (auto inhalt = fs.Inhalt("/site/" + pfad)) bild.push_back("  " + *inhalt);
  }
  return bild;
}

Ausgang Laufe(unsigned saat, Schreibweise schreibweise, Umbenennungsort ort, Umbenennungsweg weg,
              const std::string& journalpfad) {
  SpeicherDateisystem speicher(schreibweise, ort);
  Baumbauer(saat).Baue(speicher, "/site", 0);
  const std::vector<std::string> vorher = Abbild(speicher);

  Ausgang ausgang;
  AufzeichnendeRueckmeldung aufzeichnung;
  Problemsammlung sammlung(aufzeichnung);
  std::string grund;
  auto journal = Journal::Oeffne(journalpfad, grund);
  EXPECT_TRUE(journal) << grund;
  journal->Schreibe({{"art", "lauf"}, {"arbeitsverzeichnis", "/"}});
  ProtokollierendesDateisystem protokolliert(speicher, *journal);
  ProtokollierendeRueckmeldung gemeldet(sammlung, *journal, speicher);
  Kontext kontext{protokolliert, ausgang.zaehler, gemeldet};
  kontext.umbenennungsweg = weg;
  try {
    KonvertiereStartverzeichnis(kontext, "/site");
  } catch (const EInOutError& e) {
    ausgang.eaFehler = e.Code();
  }
  journal->Schliesse();

  ausgang.baum = Abbild(speicher);
  ausgang.ereignisse = aufzeichnung.ereignisse;
  for (const Umbenennung& u : aufzeichnung.umbenennungen) {
    ausgang.ereignisse.push_back(u.alt + " " + std::to_string(u.fehler1) + " " +
                                 std::to_string(u.fehler2));
  }
  for (const Problem& p : sammlung.Probleme()) ausgang.probleme.push_back(p.art + " " + p.text);

  std::vector<nlohmann::json> zeilen;
  EXPECT_EQ(LiesJournal(journalpfad, zeilen, grund), 0) << grund;
  Rueckgaengigbericht bericht;
  EXPECT_TRUE(MacheRueckgaengig(zeilen, speicher, bericht, grund)) << grund;
  for (const Ruecknahme& r : bericht.taten) {
    ausgang.ruecknahme.push_back(r.art + " " + r.von + " " + r.nach);
  }
  // An entry that is gone after the run (the page's own work file took its
  // name) is listed once per step that cannot go back: once for the direct
  // rename, twice for the two. The kinds of problem are the same.
  for (const Problem& p : bericht.probleme) ausgang.undoProbleme.insert(p.art);
  // Not always the tree of before: an older work file or backup that the
  // run replaced cannot come back, and undo lists it.
  ausgang.baumNachUndo = Abbild(speicher);
  ausgang.wieVorher = ausgang.baumNachUndo == vorher;
  return ausgang;
}

struct Dateisystemart {
  const char* name;
  Schreibweise schreibweise;
  Umbenennungsort ort;
};

class Umbenennungswege : public ::testing::TestWithParam<Dateisystemart> {};

TEST_P(Umbenennungswege, DirektEndetWieUeberDenTemporaernamen) {
  const Dateisystemart& art = GetParam();
  test::TemporaeresVerzeichnis tmp;
  int mitProblemen = 0;
  for (unsigned saat = 1; saat <= 100; ++saat) {
    SCOPED_TRACE("Saat " + std::to_string(saat));
    const Ausgang zwei =
        Laufe(saat, art.schreibweise, art.ort, Umbenennungsweg::kUeberTemporaernamen,
              tmp / ("zwei" + std::to_string(saat)));
    const Ausgang direkt = Laufe(saat, art.schreibweise, art.ort, Umbenennungsweg::kDirekt,
                                 tmp / ("direkt" + std::to_string(saat)));
    EXPECT_EQ(direkt.baum, zwei.baum);
    EXPECT_EQ(direkt.zaehler.AnzahlUmbenannt, zwei.zaehler.AnzahlUmbenannt);
    EXPECT_EQ(direkt.zaehler.AnzahlLinks, zwei.zaehler.AnzahlLinks);
    EXPECT_EQ(direkt.zaehler.AnzahlBetrachtet, zwei.zaehler.AnzahlBetrachtet);
    EXPECT_EQ(direkt.ereignisse, zwei.ereignisse);
    EXPECT_EQ(direkt.probleme, zwei.probleme);
    EXPECT_EQ(direkt.ruecknahme, zwei.ruecknahme);
    EXPECT_EQ(direkt.undoProbleme, zwei.undoProbleme);
    EXPECT_EQ(direkt.baumNachUndo, zwei.baumNachUndo);
    EXPECT_EQ(direkt.eaFehler, zwei.eaFehler);
    if (!direkt.probleme.empty()) ++mitProblemen;
  }
  // The trees are awkward enough to leave problems in most runs.
  EXPECT_GT(mitProblemen, 30);
}

INSTANTIATE_TEST_SUITE_P(
    Dateisysteme, Umbenennungswege,
    ::testing::Values(
        Dateisystemart{"Unterscheidet", Schreibweise::kUnterscheidet, Umbenennungsort::kAnsEnde},
        Dateisystemart{"UnterscheidetAmPlatz", Schreibweise::kUnterscheidet,
                       Umbenennungsort::kBehaeltPlatz},
        Dateisystemart{"Ignoriert", Schreibweise::kIgnoriert, Umbenennungsort::kAnsEnde},
        Dateisystemart{"IgnoriertAmPlatz", Schreibweise::kIgnoriert,
                       Umbenennungsort::kBehaeltPlatz}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace linkfeger
