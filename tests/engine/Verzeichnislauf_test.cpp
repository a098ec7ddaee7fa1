// The walk over a tree in memory: order, renames, counting, and the entries
// that must be left alone.
#include "engine/Verzeichnislauf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dateisystem/GesperrtesDateisystem.h"
#include "engine/EAFehler.h"
#include "engine/Konvertierung.h"
#include "support/Laufumgebung.h"
#include "support/Tabellen.h"

namespace linkfeger {
namespace {

using Baum = std::set<std::string>;
using Liste = std::vector<std::string>;

using tabellen::PrintTo;

// Builds the text a run is expected to return, with renamed entries first and adjusted links
// second. The tests compare whole strings, so a changed word in the report fails them just as a
// wrong count does.
std::string Bericht(int umbenannt, int links) {
  return "Konvertierung beendet. " + std::to_string(umbenannt) + " Dateien wurden umbenannt und " +
         std::to_string(links) + " Links wurden angepasst.";
}

// A run over a tree in memory, from /site unless told otherwise.
struct Umgebung : Laufumgebung {
  // The defaults model a file system that tells upper from lower case and moves a renamed entry to
  // the end of a running listing, so the walk meets it a second time under its new name.
  explicit Umgebung(Schreibweise schreibweise = Schreibweise::kUnterscheidet,
                    Umbenennungsort umbenennung = Umbenennungsort::kAnsEnde)
      : Laufumgebung(schreibweise, umbenennung) {
    // A walk that descends into the directory it is walking would never end;
    // running out of listings ends it, and the test then fails on its tree.
    fs.LasseScheitern(Aufruf::kListeAuf, 1000, EMFILE, 1 << 30);
  }

  // Runs the conversion on the shared kontext and returns the report. Counters, call log and
  // recorded events stay in the fixture, so a test can inspect them after the run.
  std::string Lauf(const std::string& start = "/site") {
    return KonvertiereStartverzeichnis(kontext, start);
  }

  // For runs that may end in an error: the report is dropped and the error code comes back
  // instead, or nullopt when the run reached its end normally.
  std::optional<int> LaufMitFehler(const std::string& start = "/site") {
    return EAFehlercode([&] { Lauf(start); });
  }
};

// Inheriting from Umgebung lets a TEST_F body use speicher, fs, zaehler and rueckmeldung directly.
// Case handling is fixed to kUnterscheidet here; parameterised tests build their own Umgebung and
// therefore do not pass through the TearDown below.
class Verzeichnislauf : public ::testing::Test, public Umgebung {
 protected:
  // The place of renamed entries stays a parameter so that a derived fixture can choose the other
  // one.
  explicit Verzeichnislauf(Umbenennungsort umbenennung = Umbenennungsort::kAnsEnde)
      : Umgebung(Schreibweise::kUnterscheidet, umbenennung) {}

  // Runs after each test of this fixture, including those whose run ended in an error, so a file
  // or listing left open on an early exit fails the test.
  void TearDown() override {
    EXPECT_EQ(speicher.OffeneDateien(), 0);
    EXPECT_EQ(speicher.OffeneAuflistungen(), 0);
  }
};

// Entries renamed during a listing keep their place, so nothing is yielded
// twice and the order of the walk shows plainly.
class VerzeichnislaufAmPlatz : public Verzeichnislauf {
 protected:
  VerzeichnislaufAmPlatz() : Verzeichnislauf(Umbenennungsort::kBehaeltPlatz) {}
};

// Five of the seven entries need a new name: Alpha, Beta, Gamma.txt, Zeta.txt and Psi.txt. The
// directory omega and the file eins.txt are already in normal form and show that such entries are
// walked but not renamed.
void LegeGestaffeltenBaumAn(SpeicherDateisystem& speicher) {
  speicher.LegeDateiAn("/site/Alpha/Beta/Gamma.txt", "g");
  speicher.LegeDateiAn("/site/Alpha/eins.txt", "1");
  speicher.LegeDateiAn("/site/Zeta.txt", "z");
  speicher.LegeDateiAn("/site/omega/Psi.txt", "p");
}

TEST_F(VerzeichnislaufAmPlatz, GehtInDieTiefeUndEinVerzeichnisVorSeinemInhalt) {
  LegeGestaffeltenBaumAn(speicher);

  EXPECT_EQ(Lauf(), Bericht(5, 0));

  // Alpha is renamed before its listing is opened, and its whole subtree is finished before
  // Zeta.txt has its turn. eins.txt leaves no event because nothing changes for it. The temporary
  // name is part of each rename event even where the direct rename was enough.
  EXPECT_EQ(rueckmeldung.ereignisse,
            (Liste{
                "Verzeichnis /site",
                "Umbenennung /site: Alpha -> alpha.argh! -> alpha",
                "Verzeichnis /site/alpha",
                "Umbenennung /site/alpha: Beta -> beta.argh! -> beta",
                "Verzeichnis /site/alpha/beta",
                "Umbenennung /site/alpha/beta: Gamma.txt -> gamma.txt.argh! -> "
                "gamma.txt",
                "Umbenennung /site: Zeta.txt -> zeta.txt.argh! -> zeta.txt",
                "Verzeichnis /site/omega",
                "Umbenennung /site/omega: Psi.txt -> psi.txt.argh! -> psi.txt",
            }));
  // The listings are opened under the new paths. Descending with the found name "Alpha" would fail
  // here, since that entry no longer exists once it is renamed.
  EXPECT_EQ(fs.Pfade(Aufruf::kListeAuf),
            (Liste{"/site", "/site/alpha", "/site/alpha/beta", "/site/omega"}));
  EXPECT_EQ(speicher.Baum("/site"),
            (Baum{"alpha/", "alpha/beta/", "alpha/beta/gamma.txt", "alpha/eins.txt", "omega/",
                  "omega/psi.txt", "zeta.txt"}));
}

// A listing that yields a renamed entry again under its new name: the entry
// is handled again, but neither counted nor renamed a second time.
TEST_F(Verzeichnislauf, EinErneutGelisteterEintragWirdNichtNochmalGezaehlt) {
  LegeGestaffeltenBaumAn(speicher);

  EXPECT_EQ(Lauf(), Bericht(5, 0));

  // Beta moves to the end of the listing of /site/alpha as beta and is therefore listed twice in a
  // row. Later alpha comes up again at the end of /site, which adds one more listing of it and one
  // of beta. omega was not renamed and appears once.
  EXPECT_EQ(fs.Pfade(Aufruf::kListeAuf),
            (Liste{"/site", "/site/alpha", "/site/alpha/beta", "/site/alpha/beta", "/site/omega",
                   "/site/alpha", "/site/alpha/beta"}));
  // One straight rename each.
  EXPECT_EQ(fs.Anzahl(Aufruf::kBenenneUm), 5);
  EXPECT_EQ(rueckmeldung.umbenennungen.size(), 5u);
}

TEST_F(Verzeichnislauf, EinUmbenanntesHtmlDateiWirdUnterNeuemNamenNochmalBearbeitet) {
  speicher.LegeDateiAn("/site/Index.HTM", "<p>ohne Link</p>");

  EXPECT_EQ(Lauf(), Bericht(1, 0));

  EXPECT_EQ(fs.Pfade(Aufruf::kOeffneZumLesen), (Liste{"/site/index.htm", "/site/index.htm"}));
}

class TemporaernameInJederSchreibweise : public ::testing::TestWithParam<Schreibweise> {};

// With kUeberTemporaernamen the direct rename is not tried at all. Every changed entry takes two
// steps, which must work alike whether the file system respects case or ignores it.
TEST_P(TemporaernameInJederSchreibweise, JedeAenderungGehtUeberArgh) {
  Umgebung u(GetParam());
  u.kontext.umbenennungsweg = Umbenennungsweg::kUeberTemporaernamen;
  u.speicher.LegeDateiAn("/site/Bild.JPG", "b");
  u.speicher.LegeDateiAn("/site/Mein Bild.gif", "m");
  u.speicher.LegeVerzeichnisAn("/site/Neuer Ordner");
  u.speicher.LegeDateiAn("/site/Index.HTM", "<p>x</p>");
  u.speicher.LegeDateiAn("/site/schon.gut", "s");

  // Four entries change; schon.gut is already normal. The renamed entries come up again at the end
  // of the listing and must add nothing.
  EXPECT_EQ(u.Lauf(), Bericht(4, 0));

  // The temporary name is the new name plus ".argh!", not the old one plus it: "Mein Bild.gif"
  // goes through "meinbild.gif.argh!". Four entries with two steps each make eight calls, and the
  // second step of an entry follows its first directly.
  EXPECT_EQ(u.fs.Pfade(Aufruf::kBenenneUm), (Liste{
                                                "/site/Bild.JPG -> /site/bild.jpg.argh!",
                                                "/site/bild.jpg.argh! -> /site/bild.jpg",
                                                "/site/Mein Bild.gif -> /site/meinbild.gif.argh!",
                                                "/site/meinbild.gif.argh! -> /site/meinbild.gif",
                                                "/site/Neuer Ordner -> /site/neuerordner.argh!",
                                                "/site/neuerordner.argh! -> /site/neuerordner",
                                                "/site/Index.HTM -> /site/index.htm.argh!",
                                                "/site/index.htm.argh! -> /site/index.htm",
                                            }));
  // The log also holds refused calls, so the matching paths above do not yet prove success. Here
  // each rename must have returned 0, in the vfat-like mode too.
  for (const auto& aufruf : u.fs.Protokoll()) {
    if (aufruf.aufruf == Aufruf::kBenenneUm) {
      EXPECT_EQ(aufruf.ergebnis, 0) << aufruf.pfad;
    }
  }
  EXPECT_EQ(u.speicher.Baum("/site"),
            (Baum{"bild.jpg", "index.htm", "meinbild.gif", "neuerordner/", "schon.gut"}));
  EXPECT_EQ(u.speicher.Inhalt("/site/bild.jpg"), "b");
}

INSTANTIATE_TEST_SUITE_P(Schreibweisen, TemporaernameInJederSchreibweise,
                         ::testing::Values(Schreibweise::kUnterscheidet, Schreibweise::kIgnoriert,
                                           Schreibweise::kIgnoriertWieVfat));

// One kind of file system with the exact rename calls expected on it, in order.
struct DirekterWeg {
  const char* name;
  Schreibweise schreibweise;
  Liste umbenennungen;  // every rename call, refused ones too
};

class DirekteUmbenennung : public ::testing::TestWithParam<DirekterWeg> {};

// The direct way: one rename per entry, a change of letter case alone too.
// Where the file system takes the new name for the entry itself and refuses
// it, the two renames through the temporary name follow.
TEST_P(DirekteUmbenennung, EineUmbenennungJeEintragAusserWoSieVerweigertWird) {
  // umbenennungsweg is left at its default here, which makes the direct way the one under test.
  const DirekterWeg& fall = GetParam();
  Umgebung u(fall.schreibweise);
  u.speicher.LegeDateiAn("/site/Bild.JPG", "b");
  u.speicher.LegeDateiAn("/site/Mein Bild.gif", "m");
  u.speicher.LegeVerzeichnisAn("/site/Neuer Ordner");
  u.speicher.LegeDateiAn("/site/schon.gut", "s");

  // The count goes by entry, not by call. In the vfat-like case five rename calls still give 3.
  EXPECT_EQ(u.Lauf(), Bericht(3, 0));

  EXPECT_EQ(u.fs.Pfade(Aufruf::kBenenneUm), fall.umbenennungen);
  EXPECT_EQ(u.speicher.Baum("/site"),
            (Baum{"bild.jpg", "meinbild.gif", "neuerordner/", "schon.gut"}));
  EXPECT_EQ(u.speicher.Inhalt("/site/bild.jpg"), "b");
  // A refused direct rename that the detour makes good is not reported as an error: both codes are
  // 0 in every mode. The temporary name is reported even if it was not used.
  for (const Umbenennung& umbenennung : u.rueckmeldung.umbenennungen) {
    EXPECT_EQ(umbenennung.temporaer, umbenennung.neu + ".argh!");
    EXPECT_EQ(umbenennung.fehler1, 0);
    EXPECT_EQ(umbenennung.fehler2, 0);
  }
  EXPECT_TRUE(u.rueckmeldung.meldungen.empty());
}

// Shared by the case-sensitive mode and the plain case-ignoring one, which both accept "Bild.JPG"
// to "bild.jpg" in a single call.
const Liste kJeEineUmbenennung{
    "/site/Bild.JPG -> /site/bild.jpg",
    "/site/Mein Bild.gif -> /site/meinbild.gif",
    "/site/Neuer Ordner -> /site/neuerordner",
};

// In the vfat-like mode only Bild.JPG needs the detour, because its new name differs in case
// alone: one refused call and two through the temporary name. The other two lose a space, so their
// new names are free and one call each suffices, five calls in all.
INSTANTIATE_TEST_SUITE_P(
    Schreibweisen, DirekteUmbenennung,
    ::testing::Values(DirekterWeg{"Unterscheidet", Schreibweise::kUnterscheidet,
                                  kJeEineUmbenennung},
                      DirekterWeg{"Ignoriert", Schreibweise::kIgnoriert, kJeEineUmbenennung},
                      DirekterWeg{"WieVfat",
                                  Schreibweise::kIgnoriertWieVfat,
                                  {
                                      "/site/Bild.JPG -> /site/bild.jpg",
                                      "/site/Bild.JPG -> /site/bild.jpg.argh!",
                                      "/site/bild.jpg.argh! -> /site/bild.jpg",
                                      "/site/Mein Bild.gif -> /site/meinbild.gif",
                                      "/site/Neuer Ordner -> /site/neuerordner",
                                  }}),
    tabellen::NachName());

// Sees the counter at every rename.
class ZaehlerBeimUmbenennen : public DateisystemWeiterleitung {
 public:
  // The counters are held by reference and read live, so they must be the same object the run
  // counts in and must outlive this wrapper.
  ZaehlerBeimUmbenennen(Dateisystem& ziel, const Laufzaehler& zaehler)
      : DateisystemWeiterleitung(ziel), zaehler_(zaehler) {}
  // The counter is read before the call is passed on, so the value shows what the walk had counted
  // by the time it asked for the rename, whatever the outcome.
  int BenenneUm(const std::string& alt, const std::string& neu) override {
    stand.push_back(zaehler_.AnzahlUmbenannt);
    return Ziel().BenenneUm(alt, neu);
  }
  // One value per rename call, in call order, refused calls included.
  std::vector<int> stand;

 private:
  const Laufzaehler& zaehler_;
};

TEST_F(Verzeichnislauf, ZaehltVorDenUmbenennungenAuchWennSieScheitern) {
  speicher.LegeDateiAn("/site/A.txt", "a");
  speicher.LegeDateiAn("/site/B.txt", "b");
  // A hundred failures outlast the six rename calls of this run, so no attempt gets through.
  fs.LasseScheitern(Aufruf::kBenenneUm, 1, EACCES, 100);
  // The wrapper sits in front of fs, so the injected failures still apply behind it. The run needs
  // a context of its own to go through the wrapper, but shares counters and recorder with the
  // fixture.
  ZaehlerBeimUmbenennen zaehlend(fs, zaehler);
  Kontext k{zaehlend, zaehler, rueckmeldung};

  EXPECT_EQ(KonvertiereStartverzeichnis(k, "/site"), Bericht(2, 0));

  // Each entry: the straight rename, then the two through the temporary name.
  EXPECT_EQ(zaehlend.stand, (std::vector<int>{1, 1, 1, 2, 2, 2}));
  // Both files keep their names although the report says 2: the number counts entries that were to
  // be renamed, not renames that succeeded.
  EXPECT_EQ(speicher.Baum("/site"), (Baum{"A.txt", "B.txt"}));
}

// The failure is described by its position among the rename calls. On the way through the
// temporary name, call 1 is found name to temporary name and call 2 is temporary name to new name.
struct ScheiternderSchritt {
  const char* name;
  int nter;    // which rename fails
  int anzahl;  // how many in a row
  int code;
  Baum danach;
  int fehler1, fehler2;  // as NachUmbenennung reports them
};

class ScheiternderUmbenennung : public ::testing::TestWithParam<ScheiternderSchritt> {};

TEST_P(ScheiternderUmbenennung, WirdUebergangenUndDasEintragBleibtGezaehlt) {
  const ScheiternderSchritt& fall = GetParam();
  // The entry keeps its place in the listing: yielded again under its
  // temporary name, it would be finished (see below).
  Umgebung u(Schreibweise::kUnterscheidet, Umbenennungsort::kBehaeltPlatz);
  // Without this setting a direct rename would come first and shift the numbering that nter relies
  // on.
  u.kontext.umbenennungsweg = Umbenennungsweg::kUeberTemporaernamen;
  u.speicher.LegeDateiAn("/site/Foto 1.JPG", "f");
  u.fs.LasseScheitern(Aufruf::kBenenneUm, fall.nter, fall.code, fall.anzahl);

  // The report is the same in all cases: one entry counted, whichever step failed.
  EXPECT_EQ(u.Lauf(), Bericht(1, 0));

  // Exactly one report per entry carries the codes of both steps. A failed rename reaches the
  // caller through these codes and not as a message, so meldungen stays empty.
  EXPECT_EQ(u.speicher.Baum("/site"), fall.danach);
  ASSERT_EQ(u.rueckmeldung.umbenennungen.size(), 1u);
  EXPECT_EQ(u.rueckmeldung.umbenennungen[0].fehler1, fall.fehler1);
  EXPECT_EQ(u.rueckmeldung.umbenennungen[0].fehler2, fall.fehler2);
  EXPECT_TRUE(u.rueckmeldung.meldungen.empty());
}

// The second step is tried even if the first failed. In "ErsteScheitert" it then finds no
// "foto1.jpg.argh!" and yields ENOENT. In "ZweiteScheitert" the first step worked, so its code is
// 0 and the file stays under the temporary name. In "BeideScheitern" the injected EROFS hits both
// calls.
INSTANTIATE_TEST_SUITE_P(
    Faelle, ScheiternderUmbenennung,
    ::testing::Values(
        ScheiternderSchritt{"ErsteScheitert", 1, 1, EACCES, {"Foto 1.JPG"}, EACCES, ENOENT},
        ScheiternderSchritt{"ZweiteScheitert", 2, 1, EBUSY, {"foto1.jpg.argh!"}, 0, EBUSY},
        ScheiternderSchritt{"BeideScheitern", 1, 2, EROFS, {"Foto 1.JPG"}, EROFS, EROFS}),
    tabellen::NachName());

// After a failed rename the new path of an HTML file names no entry, unless
// only the case was to change and the file system ignores case. The failed
// rename is a problem of its own; the missing page is passed over. Two calls
// fail: the straight rename and the first of the two after it.
TEST(VerzeichnislaufHtml, ErsteUmbenennungScheitertMitUnterscheidenderSchreibweise) {
  Umgebung u(Schreibweise::kUnterscheidet);
  u.speicher.LegeDateiAn("/site/Index.HTM", "<A HREF=\"X.html\">");
  u.fs.LasseScheitern(Aufruf::kBenenneUm, 1, EACCES, 2);

  // nullopt means the run came to its normal end; a page missing under its new path must not stop
  // the walk.
  EXPECT_EQ(u.LaufMitFehler(), std::nullopt);

  EXPECT_TRUE(u.rueckmeldung.meldungen.empty());
  EXPECT_EQ(u.speicher.Baum("/site"), (Baum{"Index.HTM"}));
  EXPECT_EQ(u.speicher.Inhalt("/site/Index.HTM"), "<A HREF=\"X.html\">");
  // Not even an attempt to open /site/index.htm is made, so the absence of the entry is noticed
  // before the page is opened for reading.
  EXPECT_EQ(u.fs.Anzahl(Aufruf::kOeffneZumLesen), 0);
  // The entry was counted before the failing rename and stays counted.
  EXPECT_EQ(u.zaehler.AnzahlUmbenannt, 1);
  ASSERT_EQ(u.rueckmeldung.umbenennungen.size(), 1u);
  EXPECT_EQ(u.rueckmeldung.umbenennungen[0].fehler1, EACCES);
}

// Same failures as above, but here /site/index.htm reaches the file still called Index.HTM. The
// page is therefore rewritten, which gives one link, while the entry counts as one rename although
// its renames were refused.
TEST(VerzeichnislaufHtml, ErsteUmbenennungScheitertMitIgnorierterSchreibweise) {
  Umgebung u(Schreibweise::kIgnoriert);
  u.speicher.LegeDateiAn("/site/Index.HTM", "<A HREF=\"X.html\">");
  u.fs.LasseScheitern(Aufruf::kBenenneUm, 1, EACCES, 2);

  EXPECT_EQ(u.Lauf(), Bericht(1, 1));

  EXPECT_TRUE(u.rueckmeldung.meldungen.empty());
  // The rewritten page ends up under the lower-case name, and the original bytes are kept beside
  // it in the .lfg.bak file.
  EXPECT_EQ(u.speicher.Baum("/site"), (Baum{"index.htm", "index.htm.lfg.bak"}));
  EXPECT_EQ(u.speicher.Inhalt("/site/index.htm"), "<a href=\"x.html\">");
  EXPECT_EQ(u.speicher.Inhalt("/site/index.htm.lfg.bak"), "<A HREF=\"X.html\">");
}

// Two names that normalise to the same one. erster is created first and so is met first by the
// walk.
struct GleicheNamen {
  const char* name;
  Schreibweise schreibweise;
  const char* erster;
  const char* zweiter;
  std::map<std::string, std::string> danach;  // name -> content
};

class GleichNormalisierteNamen : public ::testing::TestWithParam<GleicheNamen> {};

// A rename onto a taken name has to be refused. If it replaced the target, as a plain POSIX rename
// does, the content of one of the two files would be lost.
TEST_P(GleichNormalisierteNamen, DerZweiteBleibtUnterArghUndBeideZaehlen) {
  const GleicheNamen& fall = GetParam();
  Umgebung u(fall.schreibweise);
  u.speicher.LegeDateiAn(std::string("/site/") + fall.erster, "erster");
  u.speicher.LegeDateiAn(std::string("/site/") + fall.zweiter, "zweiter");

  EXPECT_EQ(u.Lauf(), Bericht(2, 0));

  // Names alone would not show which file ended up where, so each name is mapped to its content.
  // An entry without readable content becomes "?", which fails the comparison instead of
  // dereferencing an empty optional.
  std::map<std::string, std::string> danach;
  for (const auto& name : u.speicher.Namen("/site")) {
    danach[name] = u.speicher.Inhalt("/site/" + name).value_or("?");
  }
  EXPECT_EQ(danach, fall.danach);
}

// In the first two cases "Foto 1.jpg" takes foto1.jpg. The second file, whose section sign is
// dropped, wants the same name, gets as far as foto1.jpg.argh! and stays there. The string
// literals are split after \xA7 because a hex escape would otherwise swallow the digit 1 that
// follows.
INSTANTIATE_TEST_SUITE_P(
    Faelle, GleichNormalisierteNamen,
    ::testing::Values(GleicheNamen{"LeerzeichenUndParagraf",
                                   Schreibweise::kUnterscheidet,
                                   "Foto 1.jpg",
                                   "Foto\xC2\xA7"
                                   "1.jpg",
                                   {{"foto1.jpg", "erster"}, {"foto1.jpg.argh!", "zweiter"}}},
                      GleicheNamen{"OhneSchreibweise",
                                   Schreibweise::kIgnoriert,
                                   "Foto 1.jpg",
                                   "Foto\xC2\xA7"
                                   "1.jpg",
                                   {{"foto1.jpg", "erster"}, {"foto1.jpg.argh!", "zweiter"}}},
                      // The second name equals the first one's final name but for case:
                      // the first cannot take it, and the second cannot take the
                      // temporary name the first now holds.
                      GleicheNamen{"OhneSchreibweiseGrossgeschrieben",
                                   Schreibweise::kIgnoriert,
                                   "Foto 1.jpg",
                                   "FOTO1.JPG",
                                   {{"FOTO1.JPG", "zweiter"}, {"foto1.jpg.argh!", "erster"}}}),
    tabellen::NachName());

TEST_F(Verzeichnislauf, NurSchreibweiseVerschiedenNebenDemNormalenNamen) {
  speicher.LegeDateiAn("/site/seite.htm", "<p>eigene</p>");
  speicher.LegeDateiAn("/site/Seite.HTM", "<p>andere</p>");

  // Only Seite.HTM counts; seite.htm is already normal and keeps both its name and its content.
  EXPECT_EQ(Lauf(), Bericht(1, 0));

  EXPECT_EQ(speicher.Baum("/site"), (Baum{"seite.htm", "seite.htm.argh!"}));
  EXPECT_EQ(speicher.Inhalt("/site/seite.htm"), "<p>eigene</p>");
  EXPECT_EQ(speicher.Inhalt("/site/seite.htm.argh!"), "<p>andere</p>");
  // Once for its own entry, once under the path formed for Seite.HTM.
  EXPECT_EQ(fs.Anzahl(Aufruf::kOeffneZumLesen, "/site/seite.htm"), 2);
  // The renamed page is stranded under a name that does not end in .htm, so it is not treated as a
  // page and its own text is not read in this run.
  EXPECT_EQ(fs.Anzahl(Aufruf::kOeffneZumLesen, "/site/seite.htm.argh!"), 0);
}

// A leading dot keeps the walk out of a directory, but does not protect the entry itself: dot
// names are still normalised and a dot page is still rewritten.
TEST_F(Verzeichnislauf, PunktAmAnfangDesGefundenenNamensHaeltDenLaufDraussen) {
  speicher.LegeDateiAn("/site/.Bilder/Foto 1.JPG", "f");
  speicher.LegeDateiAn("/site/.Htaccess", "h");
  speicher.LegeDateiAn("/site/.Seite.HTM", "<A HREF=\"X.html\">");
  // Its new name begins with "." but its found name does not.
  speicher.LegeDateiAn(
      "/site/\xC2\xA7"
      ".Archiv/Innen.TXT",
      "i");

  // The five are .Bilder, .Htaccess, .Seite.HTM, the directory with the section sign, and
  // Innen.TXT inside it. "Foto 1.JPG" is missing from the count because .bilder is not entered.
  // The one link is in .Seite.HTM.
  EXPECT_EQ(Lauf(), Bericht(5, 1));

  EXPECT_EQ(speicher.Baum("/site"),
            (Baum{".archiv/", ".archiv/innen.txt", ".bilder/", ".bilder/Foto 1.JPG", ".htaccess",
                  ".seite.htm", ".seite.htm.lfg.bak"}));
  EXPECT_EQ(fs.Anzahl(Aufruf::kListeAuf, "/site/.bilder"), 0);
  EXPECT_EQ(speicher.Inhalt("/site/.seite.htm"), "<a href=\"x.html\">");
}

// anlegen and start are separate because the same directory can be handed to the walk in different
// spellings, for example with a trailing slash.
struct Startpfad {
  const char* name;
  const char* anlegen;  // where the tree is made
  const char* start;    // what the walk is given
  const char* praefix;  // how the walk's paths begin
};

class Startverzeichnis : public ::testing::TestWithParam<Startpfad> {};

TEST_P(Startverzeichnis, BehaeltSeinenNamen) {
  const Startpfad& fall = GetParam();
  Umgebung u;
  // For the root case this is an empty string, so that appending "/Seite.TXT" gives a path
  // directly below the root.
  const std::string wurzel = fall.anlegen;
  u.speicher.LegeDateiAn(wurzel + "/Seite.TXT", "s");
  u.speicher.LegeDateiAn(wurzel + "/Unter Ordner/Bild.GIF", "b");

  // Seite.TXT, Unter Ordner and Bild.GIF count. The start directory does not, even when its name,
  // like "Mein Site", is not in normal form.
  EXPECT_EQ(u.Lauf(fall.start), Bericht(3, 0));

  // Baum gives paths without the leading slash, hence substr(1): "/Mein Site" becomes "Mein
  // Site/". With the root as start the prefix is empty.
  const std::string oben = wurzel.empty() ? "" : wurzel.substr(1) + "/";
  Baum erwartet{oben + "seite.txt", oben + "unterordner/", oben + "unterordner/bild.gif"};
  // Seen from "/", the start directory is an entry of its own and must appear under its unchanged
  // name. The root itself has no entry.
  if (!oben.empty()) erwartet.insert(oben);
  EXPECT_EQ(u.speicher.Baum("/"), erwartet);
  // Must be an ASSERT, since the next line reads element 0.
  ASSERT_FALSE(u.fs.Pfade(Aufruf::kBenenneUm).empty());
  // The walk joins start, "/" and name without trimming. A start of "/Mein Site/" therefore gives
  // "/Mein Site//Seite.TXT", and "/" gives "//Seite.TXT".
  EXPECT_EQ(u.fs.Pfade(Aufruf::kBenenneUm)[0],
            std::string(fall.praefix) + "Seite.TXT -> " + fall.praefix + "seite.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Startverzeichnis,
    ::testing::Values(Startpfad{"NichtNormal", "/Mein Site", "/Mein Site", "/Mein Site/"},
                      Startpfad{"MitSchraegstrich", "/Mein Site", "/Mein Site/", "/Mein Site//"},
                      Startpfad{"Wurzel", "", "/", "//"}),
    tabellen::NachName());

// Starting points that yield no listing, with the code expected in the single report about it.
struct StartOhneListe {
  const char* name;
  const char* start;
  bool auflistungScheitert;
  int fehler;  // as the Rueckmeldung hears of it
};

class StartOhneAuflistung : public ::testing::TestWithParam<StartOhneListe> {};

TEST_P(StartOhneAuflistung, BerichtetNullUndNull) {
  Umgebung u;
  u.speicher.LegeDateiAn("/site/Datei.TXT", "d");
  // Only the unreadable directory needs an injected failure; a missing path and a path to a file
  // fail by themselves with ENOENT and ENOTDIR.
  if (GetParam().auflistungScheitert) u.fs.LasseScheitern(Aufruf::kListeAuf, 1, EACCES);

  // A start that cannot be listed is not an error that ends the run by exception. The caller gets
  // a normal report with two zeros, and only the Rueckmeldung learns the reason.
  EXPECT_EQ(u.Lauf(GetParam().start), Bericht(0, 0));

  // Nothing is renamed, not even Datei.TXT when it is the start itself, because the walk renames
  // what it finds in a listing and not its starting point.
  EXPECT_EQ(u.speicher.Baum("/"), (Baum{"site/", "site/Datei.TXT"}));
  EXPECT_EQ(u.rueckmeldung.gescheiterteAuflistungen,
            (std::vector<std::pair<std::string, int>>{{GetParam().start, GetParam().fehler}}));
}

INSTANTIATE_TEST_SUITE_P(Faelle, StartOhneAuflistung,
                         ::testing::Values(StartOhneListe{"Fehlt", "/fehlt", false, ENOENT},
                                           StartOhneListe{"IstEineDatei", "/site/Datei.TXT", false,
                                                          ENOTDIR},
                                           StartOhneListe{"NichtLesbar", "/site", true, EACCES}),
                         tabellen::NachName());

// eintraege says how many entries the listing of verzeichnis yields before it breaks off; danach
// and umbenannt give the tree and the count that result.
struct Abbruchfall {
  const char* name;
  const char* verzeichnis;
  std::size_t eintraege;
  Baum danach;
  int umbenannt;
};

class AbbrechendeAuflistung : public ::testing::TestWithParam<Abbruchfall> {};

TEST_P(AbbrechendeAuflistung, BeendetNurDenLaufDiesesVerzeichnisses) {
  const Abbruchfall& fall = GetParam();
  Umgebung u;
  // The order matters: the listing follows creation, so /site yields A.txt, B.txt, unter and
  // Z.txt. The directory unter comes into being with its first file.
  for (const char* name :
       {"/site/A.txt", "/site/B.txt", "/site/unter/X.txt", "/site/unter/Y.txt", "/site/Z.txt"}) {
    u.speicher.LegeDateiAn(name, "");
  }
  // Unlike a listing that cannot be opened, this one opens and breaks off with EIO after the given
  // number of entries, and only for the directory named.
  u.fs.LasseAuflistungAbbrechen(1, fall.eintraege, EIO, fall.verzeichnis);

  EXPECT_EQ(u.Lauf(), Bericht(fall.umbenannt, 0));

  EXPECT_EQ(u.speicher.Baum("/site"), fall.danach);
  EXPECT_EQ(u.rueckmeldung.gescheiterteAuflistungen,
            (std::vector<std::pair<std::string, int>>{{fall.verzeichnis, EIO}}));
}

// After two entries A.txt and B.txt are done, while unter and Z.txt remain untouched. With 0
// nothing is done. If the break is in unter after X.txt, only Y.txt is left out: the listing of
// /site goes on to Z.txt, which makes four renames.
INSTANTIATE_TEST_SUITE_P(
    Faelle, AbbrechendeAuflistung,
    ::testing::Values(
        Abbruchfall{"StartNachZwei",
                    "/site",
                    2,
                    {"a.txt", "b.txt", "unter/", "unter/X.txt", "unter/Y.txt", "Z.txt"},
                    2},
        Abbruchfall{"StartSofort",
                    "/site",
                    0,
                    {"A.txt", "B.txt", "unter/", "unter/X.txt", "unter/Y.txt", "Z.txt"},
                    0},
        Abbruchfall{"UnterverzeichnisNachEinem",
                    "/site/unter",
                    1,
                    {"a.txt", "b.txt", "unter/", "unter/x.txt", "unter/Y.txt", "z.txt"},
                    4}),
    tabellen::NachName());

// A backslash in a name is dropped like other unwanted characters and not taken as a separator.
// "..\..\x.txt" thus becomes "....x.txt" and stays in /site; looking at the tree from "/" would
// reveal an entry that had moved out.
TEST_F(Verzeichnislauf, EinBackslashImNamenErgibtNichts) {
  speicher.LegeDateiAn("/site/..\\..\\x.txt", "x");
  speicher.LegeDateiAn("/site/Bilder\\Neu/A.txt", "a");

  EXPECT_EQ(Lauf(), Bericht(3, 0));

  EXPECT_EQ(speicher.Baum("/"),
            (Baum{"site/", "site/....x.txt", "site/bilderneu/", "site/bilderneu/a.txt"}));
}

// Names that would normalise to nothing, to "." or to ".." cannot be used as new names. Such
// entries keep the found name and are not counted, but the directories among them are still
// walked.
TEST_F(Verzeichnislauf, NamenOhneErgebnisBehaltenIhrenNamen) {
  const std::string paragrafen = "\xC2\xA7\xC2\xA7";  // "§§" in UTF-8
  const std::string euro = "\xE2\x82\xAC";            // "€"
  const std::string punkt = "\xC2\xA7.";              // becomes "."
  const std::string punktpunkt = "..\xC2\xA7";        // becomes ".."
  const std::string latin1 = "\xA7";                  // "§" in Windows-1252
  speicher.LegeDateiAn("/site/" + paragrafen + "/Innen.TXT", "");
  speicher.LegeDateiAn("/site/" + euro, "");
  speicher.LegeDateiAn("/site/" + punkt + "/B.txt", "");
  speicher.LegeDateiAn("/site/" + punktpunkt, "");
  speicher.LegeDateiAn("/site/" + latin1 + "/C.txt", "");

  // Only Innen.TXT, B.txt and C.txt inside the three directories are counted.
  EXPECT_EQ(Lauf(), Bericht(3, 0));

  // The directories are entered under their unchanged names. The one that would become "." is
  // entered as well, because its found name starts with the section sign and not with a dot.
  EXPECT_EQ(fs.Pfade(Aufruf::kListeAuf),
            (Liste{"/site", "/site/" + paragrafen, "/site/" + punkt, "/site/" + latin1}));
  EXPECT_EQ(speicher.Baum("/site"),
            (Baum{paragrafen + "/", paragrafen + "/innen.txt", euro, punkt + "/", punkt + "/b.txt",
                  punktpunkt, latin1 + "/", latin1 + "/c.txt"}));
  // starts_with gives a bool, which adds 0 or 1. Each of the five names is reported once; not
  // being renamed, none of them comes up a second time in the listing.
  int ohneErgebnis = 0;
  for (const auto& e : rueckmeldung.ereignisse) ohneErgebnis += e.starts_with("Ohne Ergebnis");
  EXPECT_EQ(ohneErgebnis, 5);
  // The three files inside, one straight rename each.
  EXPECT_EQ(fs.Anzahl(Aufruf::kBenenneUm), 3);
}

// A symbolic link is handled as a name only. Following it would list directories or rewrite pages
// outside the tree the run was given.
TEST_F(Verzeichnislauf, SymbolischeLinksWerdenUmbenanntAberNieVerfolgt) {
  speicher.LegeDateiAn("/draussen/Geheim.HTM", "<A HREF=\"X.html\">");
  speicher.LegeDateiAn("/draussen/Tief/Datei.TXT", "d");
  speicher.LegeLinkAn("/site/Verweis.HTM", "/draussen/Geheim.HTM");
  speicher.LegeLinkAn("/site/Ordner Link", "/draussen");
  speicher.LegeLinkAn("/site/normal.htm", "../draussen/Geheim.HTM");
  // Tree and file time outside /site are taken before the run, so that even a rewrite with the
  // same bytes would show.
  const Baum draussen = speicher.Baum("/draussen");
  const auto zeit = speicher.Zeit("/draussen/Geheim.HTM");

  // Verweis.HTM and "Ordner Link" count. The name normal.htm needs no change, and its target must
  // not be opened either.
  EXPECT_EQ(Lauf(), Bericht(2, 0));

  // Baum marks a symbolic link with "@", as it marks a directory with "/". All three entries are
  // still links after the run, and the one checked next keeps its target text.
  EXPECT_EQ(speicher.Baum("/site"), (Baum{"normal.htm@", "ordnerlink@", "verweis.htm@"}));
  EXPECT_EQ(speicher.Linkziel("/site/verweis.htm"), "/draussen/Geheim.HTM");
  EXPECT_EQ(speicher.Baum("/draussen"), draussen);
  EXPECT_EQ(speicher.Zeit("/draussen/Geheim.HTM"), zeit);
  EXPECT_EQ(fs.Pfade(Aufruf::kListeAuf), (Liste{"/site"}));
  EXPECT_EQ(fs.Anzahl(Aufruf::kOeffneZumLesen), 0);
  EXPECT_EQ(fs.Anzahl(Aufruf::kErzeugeZumSchreiben), 0);
  EXPECT_TRUE(rueckmeldung.meldungen.empty());
}

// The kind of entry decides before the ending does: a directory called Seite.HTM is entered like
// any other, and no attempt is made to open it as a page.
TEST_F(Verzeichnislauf, EinVerzeichnisMitHtmlNamenWirdDurchlaufenNichtUmgeschrieben) {
  speicher.LegeDateiAn("/site/Seite.HTM/Innen.TXT", "i");
  speicher.LegeVerzeichnisAn("/site/Archiv.html");
  speicher.LegeDateiAn("/site/index.htm/x.txt", "x");

  // Seite.HTM, Innen.TXT and Archiv.html count; index.htm and x.txt are already normal.
  EXPECT_EQ(Lauf(), Bericht(3, 0));

  EXPECT_EQ(speicher.Baum("/site"), (Baum{"archiv.html/", "index.htm/", "index.htm/x.txt",
                                          "seite.htm/", "seite.htm/innen.txt"}));
  EXPECT_EQ(fs.Anzahl(Aufruf::kOeffneZumLesen), 0);
  EXPECT_EQ(fs.Anzahl(Aufruf::kErzeugeZumSchreiben), 0);
  EXPECT_TRUE(rueckmeldung.meldungen.empty());
}

TEST(IstHtmlName, PrueftDieEndung) {
  // Only the end of the name matters, and the dot belongs to it: ".htm" alone qualifies, "htm"
  // does not. The last three names are of the kinds a run itself leaves behind. If they counted as
  // pages, a later run would rewrite backups and stranded files.
  const struct {
    const char* name;
    bool html;
  } faelle[] = {
      {"index.html", true},
      {"index.htm", true},
      {"a.htm.html", true},
      {"x.html.htm", true},
      {"x.htm.htm", true},
      {"x.html.html", true},
      {"htmldocument.htmlreader.html", true},
      {"jeditorpane.htmllink.html", true},
      {".htm", true},
      {".html", true},
      {"", false},
      {"htm", false},
      {"html", false},
      {"abc", false},
      {"abcd", false},
      {"index.shtml", false},
      {"a.htmlx", false},
      {"index.htm.lfg.tmp", false},
      {"index.html.lfg.bak", false},
      {"b.htm.argh!", false},
  };
  for (const auto& fall : faelle) {
    EXPECT_EQ(IstHtmlName(fall.name), fall.html) << fall.name;
  }
}

// What is rewritten besides the pages when every reference is: pages Apache
// runs the directives of, and scripts; never what a run leaves beside them.
TEST(IstSsiName, UndIstSkriptName) {
  // The two predicates do not overlap, and ordinary pages are in neither group. Endings that
  // merely begin like a match, such as ".json" and ".jsp", must not count as scripts.
  const struct {
    const char* name;
    bool ssi;
    bool skript;
  } faelle[] = {
      {"index.shtml", true, false},
      {"teil.shtm", true, false},
      {"alt.stm", true, false},
      {"menue.js", false, true},
      {".js", false, true},
      {"index.html", false, false},
      {"index.htm", false, false},
      {"a.json", false, false},
      {"a.jsp", false, false},
      {"a.js.lfg.bak", false, false},
      {"a.js.lfg.tmp", false, false},
      {"a.shtml.argh!", false, false},
      {"a.shtml.lfg.bak.1", false, false},
  };
  for (const auto& fall : faelle) {
    EXPECT_EQ(IstSsiName(fall.name), fall.ssi) << fall.name;
    EXPECT_EQ(IstSkriptName(fall.name), fall.skript) << fall.name;
  }
}

// "html" occurs in the middle of the name as well as at its end. A test for the first occurrence
// instead of the ending could miss this page.
TEST_F(Verzeichnislauf, EineHtmlDateiMitHtmlImNamenWirdUmgeschrieben) {
  speicher.LegeDateiAn("/site/htmldocument.HtmlReader.html", "<A HREF=\"X.html\">");

  EXPECT_EQ(Lauf(), Bericht(1, 1));

  EXPECT_EQ(speicher.Inhalt("/site/htmldocument.htmlreader.html"), "<a href=\"x.html\">");
}

// An error while converting a page goes up through all levels of the walk. Neither the rest of the
// directory A nor the rest of /site is handled afterwards.
TEST_F(Verzeichnislauf, EinEAFehlerBeendetDenLaufAufJederEbene) {
  speicher.LegeDateiAn("/site/A/Seite.HTM", "<A HREF=\"X.html\">");
  speicher.LegeDateiAn("/site/A/B.TXT", "b");
  speicher.LegeDateiAn("/site/Z.TXT", "z");
  // A long row of failures, so that a repeated attempt to open the page could not succeed either.
  fs.LasseScheitern(Aufruf::kOeffneZumLesen, 1, EACCES, 1000);

  EXPECT_EQ(LaufMitFehler(), kDateiNichtOffen);

  EXPECT_EQ(rueckmeldung.meldungen.size(), 1u);
  // A and Seite.HTM were counted before the page failed to open. B.TXT and Z.TXT were not reached,
  // which is why they keep their names in the tree below.
  EXPECT_EQ(zaehler.AnzahlUmbenannt, 2);
  EXPECT_EQ(speicher.Baum("/site"),
            (Baum{"Z.TXT", "a/", "a/B.TXT", "a/seite.htm", "a/seite.htm.lfg.tmp"}));
  // The page has its new name but its old content. The .lfg.tmp file in the tree above shows that
  // the output was created before the failed opening, and it stays behind.
  EXPECT_EQ(speicher.Inhalt("/site/a/seite.htm"), "<A HREF=\"X.html\">");
}

struct Dateisystemart {
  const char* name;
  Schreibweise schreibweise;
  Umbenennungsort umbenennung;
};

class GanzerLauf : public ::testing::TestWithParam<Dateisystemart> {};

// Two runs over the same tree: the first does all the work, the second must find nothing left to
// do.
TEST_P(GanzerLauf, BerichtetUndEinZweiterLaufFindetNichtsMehr) {
  Umgebung u(GetParam().schreibweise, GetParam().umbenennung);
  // The mixed letter case and the CRLF at the end are there to show that everything outside the
  // link is carried over unchanged.
  const std::string vorher = "<HTML><BODY><A HREF=\"Bilder/Foto 1.JPG\">Foto</A></BODY></HTML>\r\n";
  // The first letter is a U with diaeresis, which becomes "ue". The literal is split because the b
  // after \x9C would otherwise be read as another hex digit.
  u.speicher.LegeDateiAn(
      "/site/\xC3\x9C"
      "ber uns.HTM",
      vorher);
  u.speicher.LegeDateiAn("/site/Bilder/Foto 1.JPG", "jpeg");
  // Left over from an earlier run: must not leak into this run's counts.
  u.zaehler = Laufzaehler{77, 88, 99};

  // The page, the directory Bilder and "Foto 1.JPG" make three renames, and the page has one link.
  // Had the old counters been kept, the report would start at their values.
  EXPECT_EQ(u.Lauf(), Bericht(3, 1));

  const Baum erwartet{"bilder/", "bilder/foto1.jpg", "ueberuns.htm", "ueberuns.htm.lfg.bak"};
  EXPECT_EQ(u.speicher.Baum("/site"), erwartet);
  // Only the opening tag up to the end of the reference is rewritten. The closing "</A>", the
  // upper-case HTML and BODY tags and the line end stay byte for byte.
  EXPECT_EQ(u.speicher.Inhalt("/site/ueberuns.htm"),
            "<HTML><BODY><a href=\"bilder/foto1.jpg\">Foto</A></BODY></HTML>\r\n");
  EXPECT_EQ(u.speicher.Inhalt("/site/ueberuns.htm.lfg.bak"), vorher);

  // Taken after the first run, as the state the second run has to leave alone.
  std::map<std::string, std::uint64_t> zeiten;
  for (const auto& pfad : erwartet) zeiten[pfad] = *u.speicher.Zeit("/site/" + pfad);

  // Zeros although the same counters still held 3 and 1 from the first run, so each run starts
  // counting afresh.
  EXPECT_EQ(u.Lauf(), Bericht(0, 0));

  EXPECT_EQ(u.speicher.Baum("/site"), erwartet);
  // An unchanged time shows that a file was not even written again with equal content.
  // Directories, recognised by the trailing slash, are left out of the comparison.
  for (const auto& [pfad, zeit] : zeiten) {
    if (!pfad.ends_with("/")) {
      EXPECT_EQ(u.speicher.Zeit("/site/" + pfad), zeit) << pfad;
    }
  }
}

// Both kinds of case handling are combined with both places for renamed entries, because a page
// that comes up twice in a listing must still be counted and backed up just once.
INSTANTIATE_TEST_SUITE_P(
    Dateisysteme, GanzerLauf,
    ::testing::Values(
        Dateisystemart{"Unterscheidet", Schreibweise::kUnterscheidet, Umbenennungsort::kAnsEnde},
        Dateisystemart{"UnterscheidetAmPlatz", Schreibweise::kUnterscheidet,
                       Umbenennungsort::kBehaeltPlatz},
        Dateisystemart{"Ignoriert", Schreibweise::kIgnoriert, Umbenennungsort::kAnsEnde},
        Dateisystemart{"IgnoriertAmPlatz", Schreibweise::kIgnoriert,
                       Umbenennungsort::kBehaeltPlatz}),
    tabellen::NachName());

// Who rewrites what with four page workers. Handing a file to a worker
// costs more than rewriting a small one, so stylesheets and scripts stay on
// the walk's thread while those of their kind have been small, and a tree
// without pages starts no worker; pages, and the stylesheets after the
// first large one, go to the workers. The tree ends as with one.
TEST(Seitenverteilung, KleineStilvorlagenUndSkripteBleibenBeimLauf) {
  // 70 KiB of blanks placed before the one reference make a stylesheet large without adding
  // anything to replace.
  const std::string gross(70 * 1024, ' ');
  // In the first case the stylesheets and the script give three replacements, all on the walk's
  // thread; Leer.js gives none. Both pages go to workers, hence 0. Of the large stylesheets, a.css
  // stays with the walk because no large one was known yet, and b.css and c.css go to workers,
  // hence 1 of 3.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> dateien;
    std::size_t ersetzt;  ///< replacements
    long beimLauf;        ///< of them on the walk's thread
  } faelle[] = {
      {"kleine Stilvorlagen und Skripte",
       {{"/site/Format.CSS", ".Kopf { background: url(Bilder/Hinter%20Grund.GIF) }\r\n"},
        {"/site/Druck.css", "@import \"Format.CSS\";\r\n"},
        {"/site/Skripte/Menue.JS", "var Menue = [{url:'../Bilder/Knopf An.GIF'}];\r\n"},
        {"/site/Skripte/Leer.js", ""}},
       3,
       3},
      {"Seiten",
       {{"/site/Index.HTM", "<FRAME SRC=\"Menue Links.HTM\">\r\n"},
        {"/site/Menue Links.HTM", "<A HREF=\"Index.HTM\" TARGET=\"_top\">\r\n"}},
       2,
       0},
      {"große Stilvorlagen",
       {{"/site/a.css", gross + "url(Bilder/Knopf%20An.GIF)"},
        {"/site/b.css", gross + "url(Bilder/Knopf%20An.GIF)"},
        {"/site/c.css", gross + "url(Bilder/Knopf%20An.GIF)"}},
       3,
       1},
  };
  // Records on which thread each replacement was reported.
  struct Faeden : AufzeichnendeRueckmeldung {
    std::vector<std::thread::id> ersetzt;
    // The base class still records the event. The thread id is taken inside the callback, so it
    // names the thread that reported the replacement.
    void NachErsetzen(const Ersetzung& e) override {
      AufzeichnendeRueckmeldung::NachErsetzen(e);
      ersetzt.push_back(std::this_thread::get_id());
    }
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.name);
    // Keyed by the number of workers, so that the results of 1 and 4 can be compared once both
    // runs are over.
    std::map<int, Baum> baeume;
    std::map<int, std::map<std::string, std::optional<std::string>>> inhalte;
    // Each pass builds its own tree, counters and recorder, so the second run does not find files
    // already converted by the first.
    for (const int arbeiter : {1, 4}) {
      SpeicherDateisystem speicher;
      speicher.LegeDateiAn("/site/Bilder/Hinter Grund.GIF", "gif");
      speicher.LegeDateiAn("/site/Bilder/Knopf An.GIF", "gif");
      for (const auto& [pfad, inhalt] : fall.dateien) speicher.LegeDateiAn(pfad, inhalt);
      // The run reaches the tree through this wrapper, while the test reads speicher directly once
      // the run has returned.
      GesperrtesDateisystem fs(speicher);
      Laufzaehler zaehler;
      Faeden faeden;
      Kontext kontext{fs, zaehler, faeden};
      kontext.optionen.arbeiter = arbeiter;
      KonvertiereStartverzeichnis(kontext, "/site");
      baeume[arbeiter] = speicher.Baum("/site");
      for (const std::string& pfad : baeume[arbeiter]) {
        inhalte[arbeiter][pfad] = speicher.Inhalt("/site/" + pfad);
      }
      // With one worker only the resulting tree is of interest, as the reference; how the work is
      // spread is checked for four.
      if (arbeiter == 1) continue;
      // The run is called from the test's own thread, so that thread's id stands for the walk.
      const auto beimLauf =
          std::count(faeden.ersetzt.begin(), faeden.ersetzt.end(), std::this_thread::get_id());
      EXPECT_EQ(beimLauf, fall.beimLauf);
      EXPECT_EQ(faeden.ersetzt.size(), fall.ersetzt);
    }
    // Names and contents must not depend on the number of workers. The contents are compared as
    // optionals, so a path without content has to lack it in both runs.
    EXPECT_EQ(baeume[4], baeume[1]);
    EXPECT_EQ(inhalte[4], inhalte[1]);
  }
}

}  // namespace
}  // namespace linkfeger
