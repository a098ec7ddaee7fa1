// The engine at the host's limits: a listing refused for want of file
// descriptors or failing midway is reported to the front end and the walk
// goes on; a "<" that no ">" follows for megabytes costs no more memory than
// a tag of 1 MiB and leaves the file as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "engine/HtmlDatei.h"
#include "engine/Konvertierung.h"
#include "support/AufzeichnendeRueckmeldung.h"
#include "support/FehlerDateisystem.h"
#include "support/SpeicherDateisystem.h"

namespace linkfeger {
namespace {

class GrenzenTest : public testing::Test {
 protected:
  void SetUp() override {
    speicher_.LegeDateiAn("/site/A/Tief/Datei 1.TXT", "1");
    speicher_.LegeDateiAn("/site/A/Datei 2.TXT", "2");
    speicher_.LegeDateiAn("/site/B/Datei 3.TXT", "3");
  }
  std::string Konvertiere() {
    Kontext kontext{fs_, zaehler_, rueckmeldung_};
    return KonvertiereStartverzeichnis(kontext, "/site");
  }

  // Renamed entries keep their place, so that the listing does not yield a
  // renamed directory again and walk it a second time.
  SpeicherDateisystem speicher_{Schreibweise::kUnterscheidet, Umbenennungsort::kBehaeltPlatz};
  FehlerDateisystem fs_{speicher_};
  Laufzaehler zaehler_;
  AufzeichnendeRueckmeldung rueckmeldung_;
};

TEST_F(GrenzenTest, VerweigerteAuflistungWirdGemeldetUndDerLaufGehtWeiter) {
  fs_.LasseScheitern(Aufruf::kListeAuf, 1, EMFILE, 1, "/site/a/tief");
  Konvertiere();
  EXPECT_EQ(rueckmeldung_.gescheiterteAuflistungen,
            (std::vector<std::pair<std::string, int>>{{"/site/a/tief", EMFILE}}));
  EXPECT_TRUE(speicher_.Existiert("/site/a/tief/Datei 1.TXT"));
  EXPECT_TRUE(speicher_.Existiert("/site/a/datei2.txt"));
  EXPECT_TRUE(speicher_.Existiert("/site/b/datei3.txt"));
}

TEST_F(GrenzenTest, AbgebrocheneAuflistungWirdGemeldet) {
  fs_.LasseAuflistungAbbrechen(1, 1, EIO, "/site/a");
  Konvertiere();
  EXPECT_EQ(rueckmeldung_.gescheiterteAuflistungen,
            (std::vector<std::pair<std::string, int>>{{"/site/a", EIO}}));
  EXPECT_TRUE(speicher_.Existiert("/site/b/datei3.txt"));
}

TEST_F(GrenzenTest, VollstaendigerLaufMeldetNichts) {
  Konvertiere();
  EXPECT_TRUE(rueckmeldung_.gescheiterteAuflistungen.empty());
}

TEST(RiesentagTest, EinTagOhneEndeBleibtWieErIstUndDerTagDanachZaehlt) {
  const std::string riesig = "<A HREF=\"Bild 1.GIF\" TITLE=\"" + std::string(3 << 20, 'x');
  struct Fall {
    const char* name;
    std::string inhalt;
    int links;
    std::string danach;
  } const kFaelle[] = {
      {"ohne Ende", riesig, 0, riesig},
      {"mit spaetem Ende", riesig + "\">\r\n<A HREF=\"Seite 2.html\">", 1,
       riesig + "\">\r\n<a href=\"seite2.html\">"},
  };
  for (const Fall& fall : kFaelle) {
    SCOPED_TRACE(fall.name);
    SpeicherDateisystem fs;
    fs.LegeDateiAn("/seite.htm", fall.inhalt);
    Laufzaehler zaehler;
    AufzeichnendeRueckmeldung rueckmeldung;
    Kontext kontext{fs, zaehler, rueckmeldung};
    KonvertiereHtmlDatei(kontext, "/seite.htm");
    EXPECT_EQ(zaehler.AnzahlLinks, fall.links);
    EXPECT_TRUE(fs.Inhalt("/seite.htm") == fall.danach);
    EXPECT_FALSE(fs.Existiert("/seite.htm.lfg.tmp"));
  }
}

}  // namespace
}  // namespace linkfeger
