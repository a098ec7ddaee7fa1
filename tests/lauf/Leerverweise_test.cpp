// The check after a run, through the run library: a stop request ends it
// without a count, and whether a reference led nowhere before is known
// however many entries the run renamed.
#include "lauf/Leerverweise.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/Konvertierung.h"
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

// A FrontPage page under the classic rewriting, through directories the run
// renames: a rollover image in single quotes and an image-map area that the
// run breaks, and an image and an area that named nothing before it either.
void LegeKartenseite(SpeicherDateisystem& fs) {
  fs.LegeVerzeichnisAn("/web");
  fs.LegeVerzeichnisAn("/web/Bilder");
  fs.LegeVerzeichnisAn("/web/Seiten");
  fs.LegeDateiAn("/web/Bilder/Knopf.GIF", "GIF89a");
  fs.LegeDateiAn("/web/Seiten/Da.htm", "<html></html>");
  fs.LegeDateiAn("/web/Index.htm",
                 "<HTML><BODY>\r\n"
                 "<IMG NAME=K SRC='Bilder/Knopf.GIF'>\r\n"
                 "<IMG SRC='Bilder/Fehlt.GIF' USEMAP=\"#K\">\r\n"
                 "<MAP NAME=\"K\"><AREA SHAPE=rect COORDS=\"0,0,9,9\" HREF=\"Seiten/Weg.htm\">"
                 "<AREA SHAPE=rect COORDS=\"9,0,19,9\" HREF=\"Seiten/Da.htm\"></MAP>\r\n"
                 "</BODY></HTML>\r\n");
}

// Converts /web on `fs` under the classic rewriting, with `gedaechtnis`
// taking down the renames, and counts what leads nowhere, asking `pruefen`.
std::optional<Leerverweise> KonvertiereUndZaehle(Dateisystem& fs, Dateisystem& pruefen,
                                                 Umbenennungsgedaechtnis& gedaechtnis) {
  Laufzaehler zaehler;
  Kontext kontext{fs, zaehler, gedaechtnis};
  kontext.optionen.alleVerweise = false;
  KonvertiereStartverzeichnis(kontext, "/web");
  return PruefeLeerverweise(pruefen, "/web", gedaechtnis);
}

// However many entries a run renames, it knows for every reference whether
// it led nowhere before; only without a place for the renames that do not
// fit in memory does it forget them, and then it says that the figure is a
// lower bound.
TEST(Leerverweise, JedeUmbenennungBleibtBekannt) {
  const struct {
    const char* name;
    std::size_t vorweg;  ///< renames elsewhere before the walk's own
    std::size_t imSpeicher;
    bool mitOrt;
    std::int64_t vorher;
    bool untergrenze;
    const char* zeile;
  } faelle[] = {
      {"alle im Speicher", 0, Umbenennungsgedaechtnis::kHoechstensImSpeicher, true, 2, false,
       "4 Verweise führen ins Leere (2 davon schon vorher)"},
      {"über der Grenze des Speichers", Umbenennungsgedaechtnis::kHoechstensImSpeicher,
       Umbenennungsgedaechtnis::kHoechstensImSpeicher, true, 2, false,
       "4 Verweise führen ins Leere (2 davon schon vorher)"},
      {"in vielen Läufen", 1000, 3, true, 2, false,
       "4 Verweise führen ins Leere (2 davon schon vorher)"},
      {"ohne Ort für die Datei", 10, 3, false, 0, true,
       "4 Verweise führen ins Leere (mindestens 0 davon schon vorher)"},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.name);
    SpeicherDateisystem fs;
    LegeKartenseite(fs);
    AufzeichnendeRueckmeldung weiter;
    Umbenennungsgedaechtnis gedaechtnis(
        weiter, "/web", fall.imSpeicher,
        fall.mitOrt ? Auslagerungsorte() : std::vector<std::string>{});
    Umbenennung u;
    u.verzeichnis = "/web/anderswo";
    for (std::size_t i = 0; i < fall.vorweg; ++i) {
      u.alt = "A" + std::to_string(i);
      u.neu = "a" + std::to_string(i);
      gedaechtnis.NachUmbenennung(u);
    }
    const auto leer = KonvertiereUndZaehle(fs, fs, gedaechtnis);
    ASSERT_TRUE(leer);
    EXPECT_EQ(leer->anzahl, 4);
    EXPECT_EQ(leer->vorher, fall.vorher);
    EXPECT_EQ(leer->vorherUntergrenze, fall.untergrenze);
    EXPECT_EQ(Leerverweiszeile(*leer, false), fall.zeile);
    ASSERT_EQ(leer->liste.size(), 4u);
    EXPECT_EQ(leer->liste[0].verweis.verweis, "Bilder/Knopf.GIF");
    EXPECT_FALSE(leer->liste[0].vorher);
  }
}

// Asks the tree the kind of an entry, and counts how often.
class ArtZaehlendesDateisystem : public DateisystemWeiterleitung {
 public:
  using DateisystemWeiterleitung::DateisystemWeiterleitung;
  int ErmittleArt(const std::string& pfad, Eintragsart& art) override {
    ++fragen;
    return DateisystemWeiterleitung::ErmittleArt(pfad, art);
  }
  int fragen = 0;
};

// A page that names the same missing targets again and again, in the ways
// Windows-made pages do (another letter case, a button and its image),
// costs the check whether they led nowhere before as much as naming each
// once, and every one of them is counted as before.
TEST(Leerverweise, WiederholteZieleFragenDenBaumEinmal) {
  int fragenBeiEinmal = -1;
  for (const int mal : {1, 40}) {
    SCOPED_TRACE(mal);
    SpeicherDateisystem fs;
    LegeKartenseite(fs);
    std::string seite = "<HTML><BODY>\r\n";
    for (int i = 0; i < mal; ++i) {
      seite += "<A HREF=\"Seiten/Weg.htm\">"
               "<IMG NAME=K SRC='Bilder/Knopf.GIF'></A>\r\n"
               "<IMG SRC='BILDER/Fehlt.GIF'><IMG SRC='Bilder/Fehlt.GIF'>\r\n";
    }
    fs.LegeDateiAn("/web/Start.htm", seite + "</BODY></HTML>\r\n");
    ArtZaehlendesDateisystem zaehlend(fs);
    AufzeichnendeRueckmeldung weiter;
    Umbenennungsgedaechtnis gedaechtnis(weiter, "/web");
    const auto leer = KonvertiereUndZaehle(fs, zaehlend, gedaechtnis);
    ASSERT_TRUE(leer);
    // Those of the map page, and per copy the image the run broke, the page
    // that was never there and the image that was never there, in two
    // spellings.
    EXPECT_EQ(leer->anzahl, 4 + 4 * mal);
    EXPECT_EQ(leer->vorher, 2 + 3 * mal);
    if (fragenBeiEinmal < 0) {
      fragenBeiEinmal = zaehlend.fragen;
    } else {
      EXPECT_EQ(zaehlend.fragen, fragenBeiEinmal);
    }
  }
}

}  // namespace
}  // namespace linkfeger
