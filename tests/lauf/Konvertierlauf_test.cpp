// How a run ends, as FuehreLaufDurch tells it: finished with problems, broken
// off by an I/O error at a page, stopped on request; over a tree in memory.
#include "lauf/Konvertierlauf.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <sstream>

#include "support/Laufumgebung.h"
#include "support/TemporaeresVerzeichnis.h"

namespace linkfeger {
namespace {

struct Ende {
  const char* name;
  bool anhalten;  ///< the engine stops at a safe point before the page
  bool arbeitsdateiScheitert;
  Laufschluss schluss;
  bool bericht;
  std::optional<int> eaCode;
  const char* fehlerbei;
  std::size_t probleme;
};

void PrintTo(const Ende& ende, std::ostream* aus) { *aus << ende.name; }

class Laufende : public testing::TestWithParam<Ende> {};

// What the engine does at a safe point once Kontext::anhalten is set.
void HalteVorDerSeite(FehlerDateisystem& fs, const std::string& seite) {
  fs.VorAufruf(Aufruf::kOeffneZumLesen, seite, [] { throw LaufAngehalten(); });
}

TEST_P(Laufende, WirdZumWert) {
  const Ende& fall = GetParam();
  Laufumgebung u;
  u.speicher.LegeVerzeichnisAn("/site");
  u.speicher.LegeDateiAn("/site/Foto 1.jpg", "a");
  u.speicher.LegeDateiAn("/site/Foto§1.jpg", "b");
  u.speicher.LegeDateiAn("/site/Index.HTM", "<A HREF=\"Foto 1.jpg\">");
  if (fall.arbeitsdateiScheitert) u.fs.LasseScheitern(Aufruf::kErzeugeZumSchreiben, 1, EACCES);
  if (fall.anhalten) HalteVorDerSeite(u.fs, "/site/index.htm");

  const Laufausgang a = FuehreLaufDurch("/site", u.fs, u.rueckmeldung);
  EXPECT_EQ(a.start, "/site");
  EXPECT_EQ(a.schluss, fall.schluss);
  EXPECT_EQ(a.Abgebrochen(), fall.schluss != Laufschluss::Fertig);
  EXPECT_EQ(a.berichtstext.has_value(), fall.bericht);
  if (a.berichtstext) {
    EXPECT_EQ(*a.berichtstext, Berichtstext(a.zaehler));
  }
  EXPECT_EQ(a.eaCode, fall.eaCode);
  EXPECT_EQ(a.fehlertext.empty(), !fall.eaCode);
  EXPECT_EQ(a.fehlerbei, fall.fehlerbei);
  EXPECT_EQ(a.probleme.size(), fall.probleme);
  EXPECT_EQ(a.signal, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Laufende,
    testing::Values(
        // Two names that normalize alike: one stays under its temporary name.
        Ende{"fertig", false, false, Laufschluss::Fertig, true, std::nullopt, "", 1},
        // EACCES is "Dateizugriff verweigert", 5; the clash came first. The page is
        // named, not its work file.
        Ende{"eafehler", false, true, Laufschluss::EAFehler, false, 5, "/site/index.htm", 1},
        Ende{"angehalten", true, false, Laufschluss::Angehalten, false, std::nullopt, "", 1}),
    [](const testing::TestParamInfo<Ende>& info) { return std::string(info.param.name); });

// The journal's last line tells how the run ended, a stopped one included,
// and the journal is closed.
TEST(Konvertierlauf, JournalEndetMitDemSchlussDesLaufs) {
  test::TemporaeresVerzeichnis tmp;
  for (const bool anhalten : {false, true}) {
    SCOPED_TRACE(anhalten ? "angehalten" : "fertig");
    Laufumgebung u;
    u.speicher.LegeVerzeichnisAn("/site");
    u.speicher.LegeDateiAn("/site/A.JPG", "a");
    const std::string pfad = tmp / (anhalten ? "angehalten.jsonl" : "fertig.jsonl");
    std::string arbeitsverzeichnis, grund;
    auto journal = OeffneLaufjournal(pfad, "/site", arbeitsverzeichnis, grund);
    ASSERT_TRUE(journal) << grund;
    u.speicher.LegeDateiAn("/site/b.htm", "x");
    if (anhalten) HalteVorDerSeite(u.fs, "/site/b.htm");
    Laufoptionen optionen;
    optionen.journal = journal.get();
    optionen.arbeitsverzeichnis = arbeitsverzeichnis;
    const Laufausgang a = FuehreLaufDurch("/site", u.fs, u.rueckmeldung, optionen);
    EXPECT_TRUE(a.fehlertext.empty()) << a.fehlertext;

    std::istringstream zeilen(test::LiesDatei(pfad));
    std::string zeile, letzte;
    ASSERT_TRUE(std::getline(zeilen, zeile));
    EXPECT_EQ(nlohmann::json::parse(zeile)["art"], "lauf");
    while (std::getline(zeilen, zeile)) letzte = zeile;
    const auto ende = nlohmann::json::parse(letzte);
    EXPECT_EQ(ende["art"], "ende");
    EXPECT_EQ(ende["umbenannt"], a.zaehler.AnzahlUmbenannt);
    if (anhalten) {
      EXPECT_EQ(ende["fehler"], "Lauf angehalten");
    } else {
      EXPECT_TRUE(ende["fehler"].is_null());
    }
  }
}

}  // namespace
}  // namespace linkfeger
