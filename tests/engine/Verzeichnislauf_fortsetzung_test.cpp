// The walk in memory where a run is cut short: stopping at a safe point,
// finishing what an earlier run left half done, and looking at what a name
// holds before rewriting or walking it.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/Konvertierung.h"
#include "engine/Verzeichnislauf.h"
#include "support/Laufumgebung.h"

namespace linkfeger {
namespace {

using Baum = std::set<std::string>;
using Liste = std::vector<std::string>;

// Records like AufzeichnendeRueckmeldung and runs `beiUmbenennung` after the
// n-th NachUmbenennung, `beiErsetzen` at VorErsetzen.
class EingreifendeRueckmeldung : public AufzeichnendeRueckmeldung {
 public:
  void NachUmbenennung(const Umbenennung& u) override {
    AufzeichnendeRueckmeldung::NachUmbenennung(u);
    if (++nummer == nachUmbenennung && beiUmbenennung) beiUmbenennung();
  }
  void VorErsetzen(const Ersetzung& e) override {
    AufzeichnendeRueckmeldung::VorErsetzen(e);
    if (beiErsetzen) beiErsetzen();
  }
  int nummer = 0;
  int nachUmbenennung = 0;
  std::function<void()> beiUmbenennung;
  std::function<void()> beiErsetzen;
};

struct Umgebung {
  explicit Umgebung(Schreibweise schreibweise = Schreibweise::kUnterscheidet,
                    Umbenennungsort ort = Umbenennungsort::kBehaeltPlatz)
      : speicher(schreibweise, ort) {
    // A walk that descends into the directory it is walking would never end.
    fs.LasseScheitern(Aufruf::kListeAuf, 5000, EMFILE, 1 << 30);
    kontext.anhalten = &anhalten;
  }
  bool Lauf() {
    try {
      KonvertiereStartverzeichnis(kontext, "/site");
    } catch (const LaufAngehalten&) {
      return false;
    }
    return true;
  }

  SpeicherDateisystem speicher;
  FehlerDateisystem fs{speicher};
  Laufzaehler zaehler;
  EingreifendeRueckmeldung rueckmeldung;
  std::atomic<bool> anhalten{false};
  Kontext kontext{fs, zaehler, rueckmeldung};
};

class Anhalten : public ::testing::TestWithParam<Umbenennungsweg> {};

// Set during the renames of the second entry, the flag stops the walk once
// that entry is done, before the third is begun, also at another depth.
TEST_P(Anhalten, NachDemSchrittDerGeradeLaeuft) {
  Umgebung u;
  u.kontext.umbenennungsweg = GetParam();
  u.speicher.LegeDateiAn("/site/A Eins.TXT", "1");
  u.speicher.LegeDateiAn("/site/Unter/B Zwei.TXT", "2");
  u.speicher.LegeDateiAn("/site/Unter/C Drei.TXT", "3");
  u.speicher.LegeDateiAn("/site/D Vier.TXT", "4");
  u.rueckmeldung.nachUmbenennung = 3;
  u.rueckmeldung.beiUmbenennung = [&] { u.anhalten = true; };

  EXPECT_FALSE(u.Lauf());

  EXPECT_EQ(u.speicher.Baum("/site"),
            (Baum{"D Vier.TXT", "aeins.txt", "unter/", "unter/C Drei.TXT", "unter/bzwei.txt"}));
  EXPECT_EQ(u.zaehler.AnzahlUmbenannt, 3);
  EXPECT_EQ(u.speicher.OffeneAuflistungen(), 0);
}

// A page whose replacement is under way when the flag is set is replaced
// completely; the next entry is not begun.
TEST_P(Anhalten, NachDerGanzenErsetzungEinerSeite) {
  Umgebung u;
  u.kontext.umbenennungsweg = GetParam();
  u.speicher.LegeDateiAn("/site/index.htm", "<A HREF=\"X.HTM\">");
  u.speicher.LegeDateiAn("/site/Z.TXT", "z");
  u.rueckmeldung.beiErsetzen = [&] { u.anhalten = true; };

  EXPECT_FALSE(u.Lauf());

  EXPECT_EQ(u.speicher.Baum("/site"), (Baum{"Z.TXT", "index.htm", "index.htm.lfg.bak"}));
  EXPECT_EQ(u.speicher.Inhalt("/site/index.htm"), "<a href=\"x.htm\">");
  EXPECT_EQ(u.rueckmeldung.ersetzungen.size(), 1u);
  EXPECT_EQ(u.speicher.OffeneDateien(), 0);
}

TEST_P(Anhalten, OhneFlagBisZumEnde) {
  Umgebung u;
  u.kontext.umbenennungsweg = GetParam();
  u.kontext.anhalten = nullptr;
  u.speicher.LegeDateiAn("/site/A.TXT", "a");
  EXPECT_TRUE(u.Lauf());
  EXPECT_EQ(u.speicher.Baum("/site"), (Baum{"a.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Wege, Anhalten,
                         ::testing::Values(Umbenennungsweg::kDirekt,
                                           Umbenennungsweg::kUeberTemporaernamen));

// What a killed run leaves, and what the next run makes of it.
struct Rest {
  const char* name;
  std::function<void(SpeicherDateisystem&)> baue;
  Baum danach;
  Liste fortsetzungen;  // "alt -> neu (fehler)"
  int umbenannt;
};

class Fortsetzung : public ::testing::TestWithParam<Rest> {};

TEST_P(Fortsetzung, VollendetWasEinAbgebrochenerLaufLiess) {
  const Rest& fall = GetParam();
  for (const auto weg : {Umbenennungsweg::kDirekt, Umbenennungsweg::kUeberTemporaernamen}) {
    SCOPED_TRACE(weg == Umbenennungsweg::kDirekt ? "direkt" : "ueber Temporaernamen");
    Umgebung u;
    u.kontext.umbenennungsweg = weg;
    fall.baue(u.speicher);

    EXPECT_TRUE(u.Lauf());

    EXPECT_EQ(u.speicher.Baum("/site"), fall.danach);
    Liste fortsetzungen;
    for (const auto& f : u.rueckmeldung.fortsetzungen) {
      EXPECT_EQ(f.verzeichnis, "/site");
      fortsetzungen.push_back(f.alt + " -> " + f.neu + " (" + std::to_string(f.fehler) + ")");
    }
    EXPECT_EQ(fortsetzungen, fall.fortsetzungen);
    EXPECT_EQ(u.zaehler.AnzahlUmbenannt, fall.umbenannt);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Fortsetzung,
    ::testing::Values(Rest{"ArghOhneNeuenNamen",
                           [](SpeicherDateisystem& fs) {
                             fs.LegeDateiAn("/site/bild.gif.argh!", "b");
                             fs.LegeDateiAn("/site/Innen/Foto.JPG.argh!",
                                            "f");  // not normal: a name
                           },
                           {"bild.gif", "innen/", "innen/foto.jpg.argh!"},
                           {"bild.gif.argh! -> bild.gif (0)"},
                           2},
                      Rest{"ArghNebenDemNeuenNamenBleibt",
                           [](SpeicherDateisystem& fs) {
                             fs.LegeDateiAn("/site/bild.gif", "a");
                             fs.LegeDateiAn("/site/bild.gif.argh!", "b");
                           },
                           {"bild.gif", "bild.gif.argh!"},
                           {},
                           0},
                      Rest{"VerzeichnisUnterArghWirdAuchDurchlaufen",
                           [](SpeicherDateisystem& fs) {
                             fs.LegeDateiAn("/site/ordner.argh!/Seite.HTM", "<A HREF=\"B.GIF\">");
                           },
                           {"ordner/", "ordner/seite.htm", "ordner/seite.htm.lfg.bak"},
                           {"ordner.argh! -> ordner (0)"},
                           1},
                      Rest{"SeiteZwischenDenErsetzungsschritten",
                           [](SpeicherDateisystem& fs) {
                             fs.LegeDateiAn("/site/seite.htm.lfg.bak", "<A HREF=\"B.GIF\">");
                             fs.LegeDateiAn("/site/seite.htm.lfg.tmp", "<a href=\"b.gif\">");
                           },
                           {"seite.htm", "seite.htm.lfg.bak"},
                           {"seite.htm.lfg.tmp -> seite.htm (0)"},
                           0},
                      Rest{"ArbeitsdateiOhneSicherungBleibt",
                           [](SpeicherDateisystem& fs) {
                             fs.LegeDateiAn("/site/seite.htm.lfg.tmp", "<a href=\"b.gif\">");
                           },
                           {"seite.htm.lfg.tmp"},
                           {},
                           0},
                      // Another entry that takes the same name comes first in the listing:
                      // the entry under its temporary name had taken it first, so it gets
                      // it, and the other one stays under the temporary name, as in the
                      // run that was cut short.
                      Rest{"AndererEintragMitDemselbenNamenKommtZuerst",
                           [](SpeicherDateisystem& fs) {
                             fs.LegeDateiAn("/site/Foto 1.JPG", "zweiter");
                             fs.LegeDateiAn("/site/foto1.jpg.argh!", "erster");
                           },
                           {"foto1.jpg", "foto1.jpg.argh!"},
                           {"foto1.jpg.argh! -> foto1.jpg (0)"},
                           1},
                      Rest{"AndereSeiteMitDemselbenNamenKommtZuerst",
                           [](SpeicherDateisystem& fs) {
                             fs.LegeDateiAn("/site/Seite.HTM", "<p>zweite</p>");
                             fs.LegeDateiAn("/site/seite.htm.lfg.bak", "<A HREF=\"B.GIF\">");
                             fs.LegeDateiAn("/site/seite.htm.lfg.tmp", "<a href=\"b.gif\">");
                           },
                           {"seite.htm", "seite.htm.argh!", "seite.htm.lfg.bak"},
                           {"seite.htm.lfg.tmp -> seite.htm (0)"},
                           1}),
    [](const auto& info) { return std::string(info.param.name); });

// After a clash the name names the other entry; only a regular file is
// rewritten and only a directory walked, whatever the entry was.
TEST(Eintragsart, NachEinerKollisionZaehltWasDerNameJetztIst) {
  Umgebung u;
  u.speicher.LegeDateiAn("/site/a%20b.HTM/Innen.TXT", "i");
  u.speicher.LegeDateiAn("/site/a\\b.htm", "<A HREF=\"X.HTM\">");
  u.speicher.LegeFifoAn("/site/F.htm");
  u.speicher.LegeFifoAn("/site/g.html");
  u.speicher.LegeLinkAn("/site/Verweis.HTM", "/anderswo/x.htm");

  EXPECT_TRUE(u.Lauf());

  EXPECT_EQ(u.speicher.Baum("/site"), (Baum{"ab.htm/", "ab.htm/innen.txt", "ab.htm.argh!", "f.htm",
                                            "g.html", "verweis.htm@"}));
  EXPECT_EQ(u.speicher.Inhalt("/site/ab.htm.argh!"), "<A HREF=\"X.HTM\">");
  EXPECT_EQ(u.fs.Anzahl(Aufruf::kOeffneZumLesen), 0);
  EXPECT_TRUE(u.rueckmeldung.meldungen.empty());
  ASSERT_EQ(u.rueckmeldung.umbenennungen.size(), 5u);  // with Innen.TXT
  EXPECT_TRUE(u.rueckmeldung.umbenennungen[0].istVerzeichnis);
  EXPECT_EQ(u.rueckmeldung.umbenennungen[2].alt, "a\\b.htm");
  EXPECT_FALSE(u.rueckmeldung.umbenennungen[2].istVerzeichnis);
  EXPECT_EQ(u.rueckmeldung.umbenennungen[2].fehler2, EEXIST);
}

// A file in the way of a directory: the directory stays under its temporary
// name and is not walked; the file is not walked either.
TEST(Eintragsart, VerzeichnisHinterEinerDateiWirdNichtDurchlaufen) {
  Umgebung u;
  u.speicher.LegeDateiAn("/site/bilder", "datei");
  u.speicher.LegeDateiAn("/site/Bilder/Foto.JPG", "f");

  EXPECT_TRUE(u.Lauf());

  EXPECT_EQ(u.speicher.Baum("/site"), (Baum{"bilder", "bilder.argh!/", "bilder.argh!/Foto.JPG"}));
  EXPECT_EQ(u.fs.Pfade(Aufruf::kListeAuf), (Liste{"/site"}));
}

// Deep trees are walked without recursion, in the same order, with one
// listing open per level.
TEST(Tiefe, TausendEbenenInDerselbenOrdnung) {
  Umgebung u(Schreibweise::kUnterscheidet, Umbenennungsort::kBehaeltPlatz);
  std::string pfad = "/site";
  for (int i = 0; i < 1000; ++i) pfad += "/D";
  u.speicher.LegeDateiAn(pfad + "/X.TXT", "x");
  u.speicher.LegeDateiAn("/site/Z.TXT", "z");

  // The in-memory file system refuses paths of 4096 bytes and more.
  EXPECT_TRUE(u.Lauf());

  EXPECT_EQ(u.fs.Anzahl(Aufruf::kListeAuf), 1 + 1000);
  EXPECT_EQ(u.rueckmeldung.gescheiterteAuflistungen.size(), 0u);
  EXPECT_EQ(u.speicher.OffeneAuflistungen(), 0);
  std::string neu = "/site";
  for (int i = 0; i < 1000; ++i) neu += "/d";
  EXPECT_EQ(u.speicher.Inhalt(neu + "/x.txt"), "x");
  EXPECT_EQ(u.rueckmeldung.ereignisse.back(), "Umbenennung /site: Z.TXT -> z.txt.argh! -> z.txt");
}

}  // namespace
}  // namespace linkfeger
