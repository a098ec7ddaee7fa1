// The check after a run, through the run library: a stop request ends it
// without a count, and a reference left as written into entries the rename
// record has forgotten counts as broken by the run, not as broken before.
#include "lauf/Leerverweise.h"

#include <gtest/gtest.h>

#include "lauf/Konvertierlauf.h"
#include "support/AufzeichnendeRueckmeldung.h"
#include "support/SpeicherDateisystem.h"

namespace linkfeger {
namespace {

// A FrontPage page whose rollover image stays as written under
// --nur-tag-links, while its directory is renamed.
void LegeSite(SpeicherDateisystem& fs) {
  fs.LegeVerzeichnisAn("/web");
  fs.LegeVerzeichnisAn("/web/Bilder");
  fs.LegeDateiAn("/web/Bilder/Knopf.GIF", "GIF89a");
  fs.LegeDateiAn("/web/Index.htm", "<IMG NAME=K SRC='Bilder/Knopf.GIF'>");
}

Laufausgang Lauf(SpeicherDateisystem& fs, const std::atomic<bool>* anhalten = nullptr) {
  AufzeichnendeRueckmeldung rueckmeldung;
  Laufoptionen optionen;
  optionen.engine.alleVerweise = false;
  optionen.anhalten = anhalten;
  return FuehreLaufDurch("/web", fs, rueckmeldung, optionen);
}

TEST(Leerverweise, DerLaufHatSieKaputtGemacht) {
  SpeicherDateisystem fs;
  LegeSite(fs);
  const Laufausgang ausgang = Lauf(fs);
  ASSERT_TRUE(ausgang.leerverweise);
  EXPECT_EQ(ausgang.leerverweise->anzahl, 1);
  EXPECT_EQ(ausgang.leerverweise->vorher, 0);
  ASSERT_EQ(ausgang.leerverweise->liste.size(), 1u);
  EXPECT_EQ(ausgang.leerverweise->liste[0].verweis.verweis, "Bilder/Knopf.GIF");
}

TEST(Leerverweise, EinHaltBeendetDiePruefungOhneZahl) {
  SpeicherDateisystem fs;
  LegeSite(fs);
  AufzeichnendeRueckmeldung weiter;
  Umbenennungsgedaechtnis gedaechtnis(weiter, "/web");
  std::atomic<bool> anhalten{true};
  EXPECT_FALSE(PruefeLeerverweise(fs, "/web", gedaechtnis, &anhalten));
  anhalten = false;
  EXPECT_TRUE(PruefeLeerverweise(fs, "/web", gedaechtnis, &anhalten));
}

TEST(Leerverweise, VergesseneUmbenennungZaehltAlsVomLauf) {
  SpeicherDateisystem fs;
  LegeSite(fs);
  AufzeichnendeRueckmeldung weiter;
  Umbenennungsgedaechtnis gedaechtnis(weiter, "/web");
  // The renames of a large tree elsewhere fill the record first.
  Umbenennung u;
  u.verzeichnis = "/web/anderswo";
  for (std::size_t i = 0; i < Umbenennungsgedaechtnis::kHoechstensGemerkt; ++i) {
    u.alt = "A" + std::to_string(i);
    u.neu = "a" + std::to_string(i);
    gedaechtnis.NachUmbenennung(u);
  }
  // "Bilder" → "bilder" comes too late to be kept: as far as the record
  // knows, the reference might have worked before.
  fs.BenenneUm("/web/Bilder", "/web/bilder");
  u = Umbenennung{"/web", "Bilder", "bilder.argh!", "bilder"};
  gedaechtnis.NachUmbenennung(u);
  const auto leer = PruefeLeerverweise(fs, "/web", gedaechtnis);
  ASSERT_TRUE(leer);
  EXPECT_EQ(leer->anzahl, 1);
  EXPECT_EQ(leer->vorher, 0);
}

}  // namespace
}  // namespace linkfeger
