// Files and directories that vanish or appear while the walk runs. A wrapper
// over the in-memory file system changes the tree at a chosen moment: after a
// listing has yielded a chosen entry, or right before a file is opened. Every
// run must end, either normally or with an I/O error, leave no listing or
// file open, and keep every file that was there: a file may end up under
// another name, never with other bytes and never gone.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/EAFehler.h"
#include "engine/Konvertierung.h"
#include "support/AufzeichnendeRueckmeldung.h"
#include "support/SpeicherDateisystem.h"

namespace linkfeger {
namespace {

using Aktion = std::function<void(SpeicherDateisystem&)>;

// Runs an action once, at the moment a test names.
class WandelnderBaum : public DateisystemWeiterleitung {
 public:
  explicit WandelnderBaum(SpeicherDateisystem& speicher)
      : DateisystemWeiterleitung(speicher), speicher_(speicher) {}

  /// After the listing of `verzeichnis` has yielded its `nter` entry
  /// (counted from 1, over every listing of that path).
  void NachEintrag(std::string verzeichnis, int nter, Aktion aktion) {
    nachEintrag_.push_back({std::move(verzeichnis), nter, std::move(aktion)});
  }
  /// Right before `pfad` is first opened for reading.
  void VorOeffnen(std::string pfad, Aktion aktion) {
    vorOeffnen_.push_back({std::move(pfad), 1, std::move(aktion)});
  }

  int ListeAuf(const std::string& pfad, std::unique_ptr<Auflistung>& auflistung) override {
    const int fehler = Ziel().ListeAuf(pfad, auflistung);
    if (fehler == 0) {
      auflistung = std::make_unique<Huelle>(*this, pfad, std::move(auflistung));
    }
    return fehler;
  }
  int OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) override {
    Loese(vorOeffnen_, pfad);
    return Ziel().OeffneZumLesen(pfad, datei);
  }

 private:
  struct Ausloeser {
    std::string pfad;
    int nter;
    Aktion aktion;
    int gezaehlt = 0;
  };

  class Huelle : public Auflistung {
   public:
    Huelle(WandelnderBaum& baum, std::string pfad, std::unique_ptr<Auflistung> innen)
        : baum_(baum), pfad_(std::move(pfad)), innen_(std::move(innen)) {}
    bool Naechster(Eintrag& eintrag) override {
      if (!innen_->Naechster(eintrag)) return false;
      baum_.Loese(baum_.nachEintrag_, pfad_);
      return true;
    }
    int Fehler() const override { return innen_->Fehler(); }
    bool KeinNameEndetAuf(std::string_view endung) override {
      return innen_->KeinNameEndetAuf(endung);
    }
    std::size_t Namensgrenze() override { return innen_->Namensgrenze(); }

   private:
    WandelnderBaum& baum_;
    std::string pfad_;
    std::unique_ptr<Auflistung> innen_;
  };

  void Loese(std::vector<Ausloeser>& ausloeser, const std::string& pfad) {
    for (Ausloeser& a : ausloeser) {
      if (a.pfad == pfad && ++a.gezaehlt == a.nter) a.aktion(speicher_);
    }
  }

  SpeicherDateisystem& speicher_;
  std::vector<Ausloeser> nachEintrag_;
  std::vector<Ausloeser> vorOeffnen_;
};

// Every file of the tree by its identity, with its bytes.
std::map<std::uint64_t, std::string> Dateien(const SpeicherDateisystem& fs) {
  std::map<std::uint64_t, std::string> dateien;
  for (const std::string& relativ : fs.Baum("/")) {
    const std::string pfad = "/" + relativ;
    if (fs.ArtVon(pfad) == SpeicherDateisystem::Art::kDatei) {
      dateien[*fs.Kennung(pfad)] = *fs.Inhalt(pfad);
    }
  }
  return dateien;
}

// Moves `pfad` out of the tree being converted; so it vanishes from the
// walk's sight without being lost.
void Verschiebe(SpeicherDateisystem& fs, const std::string& pfad, const std::string& nach) {
  fs.LegeVerzeichnisAn("/weg");
  ASSERT_EQ(fs.BenenneUm(pfad, nach), 0) << pfad;
}

struct Fall {
  const char* name;
  std::function<void(WandelnderBaum&)> richteEin;
  std::optional<int> fehlercode;    ///< the I/O error the run must end with
  std::size_t meldungen;            ///< "Komisch..." messages on the way
  std::vector<std::string> danach;  ///< paths that must exist afterwards
};

void PrintTo(const Fall& fall, std::ostream* os) { *os << fall.name; }

class WandelnderBaumTest : public testing::TestWithParam<Fall> {
 protected:
  void SetUp() override {
    fs_.LegeDateiAn(
        "/site/\xC3\x9C"
        "ber uns.HTM",
        "<A HREF=\"Bilder/Foto 1.JPG\">Foto</A>\r\n"
        "<a href=\"Archiv/Alt.HTM\">alt</a>");
    fs_.LegeDateiAn("/site/Bilder/Foto 1.JPG", "JPEG");
    fs_.LegeDateiAn("/site/Bilder/Logo.GIF", "GIF89a");
    fs_.LegeDateiAn("/site/Bilder/Seite 2.html", "<IMG SRC=\"Logo.GIF\">");
    fs_.LegeDateiAn("/site/Archiv/Alt.HTM",
                    "<a href=\"../\xDC"
                    "ber uns.htm\">");
    fs_.LegeDateiAn("/site/Archiv/Tief/Datei A.txt", "Text");
  }

  SpeicherDateisystem fs_;
};

TEST_P(WandelnderBaumTest, EndetOhneVerlust) {
  const Fall& fall = GetParam();
  WandelnderBaum baum(fs_);
  fall.richteEin(baum);
  const auto vorher = Dateien(fs_);

  Laufzaehler zaehler;
  AufzeichnendeRueckmeldung rueckmeldung;
  Kontext kontext{baum, zaehler, rueckmeldung};
  std::optional<int> fehler;
  try {
    KonvertiereStartverzeichnis(kontext, "/site");
  } catch (const EInOutError& e) {
    fehler = e.Code();
  }

  EXPECT_EQ(fehler, fall.fehlercode);
  EXPECT_EQ(rueckmeldung.meldungen.size(), fall.meldungen);
  EXPECT_EQ(fs_.OffeneDateien(), 0);
  EXPECT_EQ(fs_.OffeneAuflistungen(), 0);

  // Files made by the test's own action count as well.
  const auto nachher = Dateien(fs_);
  for (const auto& [kennung, inhalt] : vorher) {
    const auto it = nachher.find(kennung);
    ASSERT_NE(it, nachher.end()) << "verloren: " << inhalt;
    EXPECT_EQ(it->second, inhalt);
  }
  for (const std::string& pfad : fall.danach) {
    EXPECT_TRUE(fs_.Existiert(pfad)) << pfad;
  }
}

const Fall kFaelle[] = {
    {"DateiVerschwindetNachDemAuflisten",
     [](WandelnderBaum& b) {
       b.NachEintrag("/site/bilder", 1, [](SpeicherDateisystem& fs) {
         Verschiebe(fs, "/site/bilder/Foto 1.JPG", "/weg/foto");
       });
     },
     std::nullopt,
     0,
     {"/site/bilder/logo.gif", "/site/bilder/seite2.html"}},
    {"VerzeichnisVerschwindetNachDemAuflisten",
     [](WandelnderBaum& b) {
       b.NachEintrag("/site", 3, [](SpeicherDateisystem& fs) {
         Verschiebe(fs, "/site/Archiv", "/weg/archiv");
       });
     },
     std::nullopt,
     0,
     {"/weg/archiv/Tief/Datei A.txt", "/site/bilder/foto1.jpg"}},
    {"HtmlDateiVerschwindetVorDemOeffnen",
     [](WandelnderBaum& b) {
       b.VorOeffnen("/site/bilder/seite2.html", [](SpeicherDateisystem& fs) {
         Verschiebe(fs, "/site/bilder/seite2.html", "/weg/seite2.html");
       });
     },
     kDateiNichtOffen,
     1,
     {}},
    {"HtmlDateiWirdZumVerzeichnis",
     [](WandelnderBaum& b) {
       b.VorOeffnen("/site/bilder/seite2.html", [](SpeicherDateisystem& fs) {
         Verschiebe(fs, "/site/bilder/seite2.html", "/weg/seite2.html");
         fs.LegeVerzeichnisAn("/site/bilder/seite2.html");
       });
     },
     kDateiNichtOffen,
     1,
     {}},
    {"EintragErscheintImLaufendenVerzeichnis",
     [](WandelnderBaum& b) {
       b.NachEintrag("/site/bilder", 1, [](SpeicherDateisystem& fs) {
         fs.LegeDateiAn("/site/bilder/Neu Hinzu.JPG", "neu");
       });
     },
     std::nullopt,
     0,
     {"/site/bilder/neuhinzu.jpg"}},
    {"VerzeichnisErscheintImNochNichtDurchlaufenenTeil",
     [](WandelnderBaum& b) {
       b.NachEintrag("/site", 1, [](SpeicherDateisystem& fs) {
         fs.LegeDateiAn("/site/Neu/Datei B.TXT", "neu");
       });
     },
     std::nullopt,
     0,
     {"/site/neu/dateib.txt"}},
    {"LaufendesVerzeichnisWirdUmbenannt",
     [](WandelnderBaum& b) {
       b.NachEintrag("/site/bilder", 1, [](SpeicherDateisystem& fs) {
         ASSERT_EQ(fs.BenenneUm("/site/bilder", "/site/woanders"), 0);
       });
     },
     // seite2.html is no longer there under the old path: it is passed over,
     // and the walk of the directory that is gone ends.
     std::nullopt,
     0,
     {"/site/woanders"}},
    {"ZielnameErscheintVorDemUmbenennen",
     [](WandelnderBaum& b) {
       b.NachEintrag("/site/bilder", 2, [](SpeicherDateisystem& fs) {
         fs.LegeDateiAn("/site/bilder/logo.gif", "anderes Logo");
       });
     },
     std::nullopt,
     0,
     {"/site/bilder/logo.gif.argh!"}},
    {"ImmerNeueEintraege",
     [](WandelnderBaum& b) {
       for (int i = 1; i <= 100; ++i) {
         b.NachEintrag("/site/bilder", i, [i](SpeicherDateisystem& fs) {
           fs.LegeDateiAn("/site/bilder/Neu " + std::to_string(i) + ".GIF", "x");
         });
       }
     },
     std::nullopt,
     0,
     {"/site/bilder/neu1.gif", "/site/bilder/neu100.gif"}},
};

INSTANTIATE_TEST_SUITE_P(Faelle, WandelnderBaumTest, testing::ValuesIn(kFaelle),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace linkfeger
