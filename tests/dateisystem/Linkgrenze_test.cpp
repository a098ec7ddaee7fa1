// A whole run on the real disk never reaches through a symbolic link below
// its start directory: neither when a link takes the name of a directory in
// a clash, nor when another process swaps a directory or a page for a link
// while the walk runs. After each case the directory outside, which the link
// points at, is compared by inode, name, permissions and content.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dateisystem/PosixDateisystem.h"
#include "engine/EAFehler.h"
#include "engine/Konvertierung.h"
#include "support/AufzeichnendeRueckmeldung.h"
#include "support/FehlerDateisystem.h"
#include "support/TemporaeresVerzeichnis.h"

namespace linkfeger {
namespace {

using namespace test;

constexpr const char* kSeite = "<A HREF=\"Bild 1.JPG\">Bild</A><IMG SRC=\"Unter Ordner/X.GIF\">";

class LinkgrenzeTest : public testing::Test {
 protected:
  LinkgrenzeTest() {
    // Outside: names the walk would rename, pages it would rewrite, and the
    // very names of the work file and backup it makes beside a page.
    SchreibeDatei(draussen_ / "Bild 1.JPG", "JFIF");
    SchreibeDatei(draussen_ / "Seite.HTM", kSeite);
    SchreibeDatei(draussen_ / "seite.htm", kSeite);
    SchreibeDatei(draussen_ / "seite.htm.lfg.bak", "alte Sicherung draussen");
    SchreibeDatei(draussen_ / "seite.htm.lfg.tmp", "Arbeitsdatei draussen");
    LegeVerzeichnisAn(draussen_ / "Unter Ordner");
    SchreibeDatei(draussen_ / "Unter Ordner/Tief.HTM", kSeite);
    LegeVerzeichnisAn(baum_);
    vorher_ = Bestand(draussen_.Pfad());
  }

  // One run of the engine over `fs`; the code of an EInOutError it ends with.
  std::optional<int> Konvertiere(Dateisystem& fs) {
    Laufzaehler zaehler;
    Kontext kontext{fs, zaehler, rueckmeldung_};
    try {
      KonvertiereStartverzeichnis(kontext, baum_);
    } catch (const EInOutError& fehler) {
      return fehler.Code();
    }
    return std::nullopt;
  }

  void LegeUnterverzeichnisAn() {
    LegeVerzeichnisAn(baum_ + "/unter");
    SchreibeDatei(baum_ + "/unter/Seite.HTM", kSeite);
    SchreibeDatei(baum_ + "/unter/Bild 1.JPG", "innen");
    SchreibeDatei(baum_ + "/unter/seite.htm.lfg.bak", "alte Sicherung innen");
  }

  // What a hostile process does: `pfad` goes aside, a link to `ziel` takes
  // its place.
  static void TauscheGegenLink(const std::string& pfad, const std::string& ziel) {
    ASSERT_EQ(rename(pfad.c_str(), (pfad + ".weg").c_str()), 0) << pfad;
    LegeLinkAn(ziel, pfad);
  }

  bool AuflistungGescheitert(const std::string& pfad, int fehler) const {
    for (const auto& [p, f] : rueckmeldung_.gescheiterteAuflistungen) {
      if (p == pfad && f == fehler) return true;
    }
    return false;
  }

  TemporaeresVerzeichnis tmp_;
  TemporaeresVerzeichnis draussen_;
  const std::string baum_ = tmp_ / "baum";
  std::map<std::string, std::string> vorher_;
  PosixDateisystem platte_;
  AufzeichnendeRueckmeldung rueckmeldung_;
};

// A directory and a link to a directory outside normalize to the same name.
// Whichever the listing yields first gets the name; the walk never lists the
// link, in either order.
TEST_F(LinkgrenzeTest, KollisionVonVerzeichnisUndLinkInJederReihenfolge) {
  for (const bool linkZuerst : {true, false}) {
    SCOPED_TRACE(linkZuerst ? "Link zuerst" : "Verzeichnis zuerst");
    std::filesystem::remove_all(baum_);
    LegeVerzeichnisAn(baum_);
    LegeLinkAn(draussen_.Pfad(), baum_ + "/Ordner");
    LegeVerzeichnisAn(baum_ + "/ORDNER");
    SchreibeDatei(baum_ + "/ORDNER/Seite.HTM", kSeite);
    rueckmeldung_ = AufzeichnendeRueckmeldung{};

    FehlerDateisystem fs(platte_);
    fs.OrdneAuflistungen([linkZuerst](const Eintrag& a, const Eintrag& b) {
      return linkZuerst ? a.symbolischerLink && !b.symbolischerLink
                        : a.verzeichnis && !b.verzeichnis;
    });
    EXPECT_EQ(Konvertiere(fs), std::nullopt);

    EXPECT_EQ(Bestand(draussen_.Pfad()), vorher_);
    const std::string gewinner = baum_ + "/ordner";
    const std::string verlierer = baum_ + "/ordner.argh!";
    if (linkZuerst) {
      EXPECT_EQ(Art(gewinner), 'l');
      EXPECT_EQ(Art(verlierer), 'd');
      // The walk looks at what the name holds now and never lists a link.
      EXPECT_EQ(fs.Anzahl(Aufruf::kListeAuf, gewinner), 0);
      EXPECT_EQ(Namen(verlierer), std::vector<std::string>{"Seite.HTM"});
    } else {
      EXPECT_EQ(Art(gewinner), 'd');
      EXPECT_EQ(Art(verlierer), 'l');
      EXPECT_EQ(Namen(gewinner), (std::vector<std::string>{"seite.htm", "seite.htm.lfg.bak"}));
    }
  }
}

// The same clash many times over, in whatever order the disk's own listing
// gives, with no layer in between.
TEST_F(LinkgrenzeTest, KollisionenInDerReihenfolgeDerPlatte) {
  constexpr int kPaare = 16;
  for (int i = 0; i < kPaare; ++i) {
    const std::string n = std::to_string(i);
    LegeLinkAn(draussen_.Pfad(), baum_ + "/Ordner" + n);
    LegeVerzeichnisAn(baum_ + "/ORDNER" + n);
    SchreibeDatei(baum_ + "/ORDNER" + n + "/Seite.HTM", kSeite);
  }
  EXPECT_EQ(Konvertiere(platte_), std::nullopt);

  EXPECT_EQ(Bestand(draussen_.Pfad()), vorher_);
  for (int i = 0; i < kPaare; ++i) {
    SCOPED_TRACE(i);
    const std::string name = baum_ + "/ordner" + std::to_string(i);
    const std::string arten = {Art(name), Art(name + ".argh!")};
    EXPECT_TRUE(arten == "ld" || arten == "dl") << arten;
  }
}

// The same through linkfeger-cli, dry run first: both name the directory
// that could not be listed as a problem (exit 3), and nothing outside moves.
TEST_F(LinkgrenzeTest, KollisionenMitDerKommandozeile) {
  const char* bau = std::getenv("LINKFEGER_BUILD");
  const std::string programm = std::string(bau ? bau : "") + "/src/cli/linkfeger-cli";
  if (access(programm.c_str(), X_OK) != 0) GTEST_SKIP() << programm << " fehlt";
  for (int i = 0; i < 8; ++i) {
    const std::string n = std::to_string(i);
    LegeLinkAn(draussen_.Pfad(), baum_ + "/Ordner" + n);
    LegeVerzeichnisAn(baum_ + "/ORDNER" + n);
    SchreibeDatei(baum_ + "/ORDNER" + n + "/Seite.HTM", kSeite);
  }
  const std::string fehler = tmp_ / "fehler.txt";
  for (const char* option : {"-n", ""}) {
    SCOPED_TRACE(option);
    const std::string befehl =
        "'" + programm + "' -q " + option + " '" + baum_ + "' 2>'" + fehler + "' >/dev/null";
    const int status = std::system(befehl.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << LiesDatei(fehler);
    EXPECT_EQ(Bestand(draussen_.Pfad()), vorher_);
  }
}

// Another process swaps a directory or a page for a link to the directory
// outside at the worst moment of each step that touches it; the layer in
// between only makes the moment exact.
TEST_F(LinkgrenzeTest, TauschGegenLinkMittenImLauf) {
  struct Fall {
    const char* name;
    Aufruf aufruf;
    std::string pfad;              // the call right before which the swap happens
    std::string getauscht;         // what is swapped for a link
    std::string ziel;              // where the link points
    bool sicherungVorher = false;  // the backup's name is chosen before the renames
  };
  const std::string unter = baum_ + "/unter";
  const std::string seite = unter + "/seite.htm";
  const Fall kFaelle[] = {
      {"Verzeichnis vor seiner Auflistung", Aufruf::kListeAuf, unter, unter, draussen_.Pfad()},
      {"Seite vor dem Lesen", Aufruf::kOeffneZumLesen, seite, seite, draussen_ / "seite.htm"},
      {"Verzeichnis vor der Arbeitsdatei", Aufruf::kErzeugeZumSchreiben, seite + ".lfg.tmp", unter,
       draussen_.Pfad()},
      {"Verzeichnis vor der Wahl der Sicherung", Aufruf::kErmittleArt, seite + ".lfg.bak", unter,
       draussen_.Pfad(), true},
      {"Verzeichnis vor der Sicherung", Aufruf::kBenenneUm, seite + ".lfg.bak", unter,
       draussen_.Pfad()},
      // Beside the older backup, the new one is the first numbered name.
      {"Verzeichnis vor dem Ersetzen", Aufruf::kBenenneUm, seite + ".lfg.bak.1", unter,
       draussen_.Pfad()},
      {"Verzeichnis vor einer Umbenennung", Aufruf::kBenenneUm, unter + "/Bild 1.JPG", unter,
       draussen_.Pfad()},
  };
  for (const Fall& f : kFaelle) {
    SCOPED_TRACE(f.name);
    std::filesystem::remove_all(baum_);
    LegeVerzeichnisAn(baum_);
    LegeUnterverzeichnisAn();
    rueckmeldung_ = AufzeichnendeRueckmeldung{};
    rueckmeldung_.sicherungVorher = f.sicherungVorher;

    FehlerDateisystem fs(platte_);
    bool getan = false;
    fs.VorAufruf(f.aufruf, f.pfad, [&] {
      TauscheGegenLink(f.getauscht, f.ziel);
      getan = true;
    });
    const std::optional<int> fehler = Konvertiere(fs);
    EXPECT_TRUE(getan);
    EXPECT_EQ(Bestand(draussen_.Pfad()), vorher_);
    if (f.aufruf == Aufruf::kListeAuf) {
      EXPECT_TRUE(AuflistungGescheitert(unter, ELOOP));
    }
    // A page that became a link cannot be opened: the run ends as for any
    // page that cannot be opened.
    if (f.aufruf == Aufruf::kOeffneZumLesen) {
      EXPECT_EQ(fehler, std::optional<int>(kDateiNichtOffen));
    } else {
      EXPECT_EQ(fehler, std::nullopt);
    }
    EXPECT_EQ(Art(f.getauscht), 'l');
  }
}

// A real race: a second thread swaps the directory for a link and back as
// fast as it can while the walk runs, again and again, for a bounded time.
TEST_F(LinkgrenzeTest, EchterWettlaufMitTauschendemFaden) {
  const std::string unter = baum_ + "/unter";
  const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  int laeufe = 0;
  while (std::chrono::steady_clock::now() < ende && laeufe < 400) {
    ++laeufe;
    std::filesystem::remove_all(baum_);
    LegeVerzeichnisAn(baum_);
    SchreibeDatei(baum_ + "/Index.HTM", kSeite);
    LegeUnterverzeichnisAn();

    std::atomic<bool> halt{false};
    std::thread tauscher([&] {
      const std::string beiseite = unter + ".weg";
      while (!halt.load()) {
        if (rename(unter.c_str(), beiseite.c_str()) != 0) continue;
        symlink(draussen_.Pfad().c_str(), unter.c_str());
        std::this_thread::yield();
        unlink(unter.c_str());
        rename(beiseite.c_str(), unter.c_str());
      }
    });
    const std::optional<int> fehler = Konvertiere(platte_);
    halt.store(true);
    tauscher.join();
    EXPECT_EQ(fehler, std::nullopt);
    ASSERT_EQ(Bestand(draussen_.Pfad()), vorher_) << "nach Lauf " << laeufe;
  }
  EXPECT_GT(laeufe, 0);
}

}  // namespace
}  // namespace linkfeger
