// The test file systems must behave as the engine's tests assume: refusing
// renames, live listings, links never followed, faults where they are asked.
#include "support/SpeicherDateisystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/FehlerDateisystem.h"
#include "support/Tabellen.h"

namespace linkfeger {
namespace {

using Baum = std::set<std::string>;
using Liste = std::vector<std::string>;

using tabellen::PrintTo;

// One rename from alt to neu, the errno it must return (0 for success) and the whole tree below /d
// afterwards.
struct Umbenennungsfall {
  const char* name;
  Schreibweise schreibweise;
  const char* alt;
  const char* neu;
  int fehler;
  // Paths relative to /d as SpeicherDateisystem::Baum writes them: "/" ends a directory, "@" a
  // link. Being a set, it says nothing about listing order.
  Baum danach;
};

class Umbenennen : public ::testing::TestWithParam<Umbenennungsfall> {};

// The tree is compared in refused cases too, so a rename that returns the right error but has
// already moved something still fails.
TEST_P(Umbenennen, ErsetztNie) {
  const Umbenennungsfall& fall = GetParam();
  SpeicherDateisystem fs(fall.schreibweise);
  // The setup calls make /d and /d/unter on the way. A change to these entries has to be carried
  // into kUnveraendert and into the sets spelled out in the successful cases.
  fs.LegeDateiAn("/d/Seite.HTM", "s");
  fs.LegeDateiAn("/d/b.txt", "b");
  fs.LegeDateiAn("/d/unter/x", "x");
  fs.LegeLinkAn("/d/verweis", "/d/b.txt");

  EXPECT_EQ(fs.BenenneUm(fall.alt, fall.neu), fall.fehler);

  EXPECT_EQ(fs.Baum("/d"), fall.danach);
}

const Baum kUnveraendert{"Seite.HTM", "b.txt", "unter/", "unter/x", "verweis@"};
constexpr auto kUnterscheidet = Schreibweise::kUnterscheidet;
constexpr auto kIgnoriert = Schreibweise::kIgnoriert;

// Two pairs of cases belong together. Ignoring case, Seite.HTM to seite.htm works because the name
// found is the entry itself, while b.txt to SEITE.htm hits another entry and gets EEXIST. A link
// as the last component is renamed itself (LinkSelbst), but one in the middle of the target path
// gives ELOOP (DurchLink). The doubled and trailing slashes in the last two cases must make no
// difference.
INSTANTIATE_TEST_SUITE_P(
    Faelle, Umbenennen,
    ::testing::Values(Umbenennungsfall{"AufDatei", kUnterscheidet, "/d/Seite.HTM", "/d/b.txt",
                                       EEXIST, kUnveraendert},
                      Umbenennungsfall{"AufVerzeichnis", kUnterscheidet, "/d/b.txt", "/d/unter",
                                       EEXIST, kUnveraendert},
                      Umbenennungsfall{"AufSichSelbst", kIgnoriert, "/d/b.txt", "/d/b.txt", EEXIST,
                                       kUnveraendert},
                      Umbenennungsfall{"AltFehlt", kUnterscheidet, "/d/fehlt", "/d/neu", ENOENT,
                                       kUnveraendert},
                      Umbenennungsfall{"ZielverzeichnisFehlt", kUnterscheidet, "/d/b.txt",
                                       "/d/fehlt/b", ENOENT, kUnveraendert},
                      Umbenennungsfall{"InSichSelbst", kUnterscheidet, "/d/unter",
                                       "/d/unter/tiefer", EINVAL, kUnveraendert},
                      Umbenennungsfall{"DurchLink", kUnterscheidet, "/d/b.txt", "/d/verweis/b",
                                       ELOOP, kUnveraendert},
                      Umbenennungsfall{"SchreibweiseUnterschieden",
                                       kUnterscheidet,
                                       "/d/Seite.HTM",
                                       "/d/seite.htm",
                                       0,
                                       {"seite.htm", "b.txt", "unter/", "unter/x", "verweis@"}},
                      Umbenennungsfall{"SchreibweiseIgnoriert",
                                       kIgnoriert,
                                       "/d/Seite.HTM",
                                       "/d/seite.htm",
                                       0,
                                       {"seite.htm", "b.txt", "unter/", "unter/x", "verweis@"}},
                      Umbenennungsfall{"AndererNurInSchreibweise", kIgnoriert, "/d/b.txt",
                                       "/d/SEITE.htm", EEXIST, kUnveraendert},
                      Umbenennungsfall{"LinkSelbst",
                                       kUnterscheidet,
                                       "//d//verweis",
                                       "/d/v2",
                                       0,
                                       {"Seite.HTM", "b.txt", "unter/", "unter/x", "v2@"}},
                      Umbenennungsfall{"VerzeichnisMitInhalt",
                                       kUnterscheidet,
                                       "/d/unter",
                                       "/d/u2/",
                                       0,
                                       {"Seite.HTM", "b.txt", "u2/", "u2/x", "verweis@"}}),
    tabellen::NachName());

// Lists /d (a, b, c) and, right after the first entry, applies `aenderung`.
Liste ListeMitAenderung(Umbenennungsort umbenennung,
                        const std::function<void(SpeicherDateisystem&)>& aenderung) {
  SpeicherDateisystem fs(Schreibweise::kUnterscheidet, umbenennung);
  for (const char* name : {"/d/a", "/d/b", "/d/c"}) fs.LegeDateiAn(name, "");
  // Declared after fs, so the listing is destroyed before the file system it runs over.
  std::unique_ptr<Auflistung> auflistung;
  // ASSERT_EQ cannot stand here, since it needs a function that returns void.
  EXPECT_EQ(fs.ListeAuf("/d", auflistung), 0);
  Liste namen;
  Eintrag eintrag;
  while (auflistung->Naechster(eintrag)) {
    namen.push_back(eintrag.name);
    // Names are only ever added, so the size is 1 exactly once: after "a" was yielded and before
    // the next entry is asked for.
    if (namen.size() == 1) aenderung(fs);
  }
  // Naechster returns false both at the end and on a failure; only Fehler tells the two apart.
  EXPECT_EQ(auflistung->Fehler(), 0);
  return namen;
}

TEST(Auflistung, LaeuftUeberDasLebendeVerzeichnis) {
  const auto benenneA = [](SpeicherDateisystem& fs) { fs.BenenneUm("/d/a", "/d/a2"); };
  const auto benenneC = [](SpeicherDateisystem& fs) { fs.BenenneUm("/d/c", "/d/c2"); };
  const auto loescheB = [](SpeicherDateisystem& fs) { fs.Loesche("/d/b"); };
  const auto neueDatei = [](SpeicherDateisystem& fs) { fs.LegeDateiAn("/d/0", ""); };

  // With kAnsEnde, a2 moves behind c, ahead of the listing, and the same file comes twice. With
  // kBehaeltPlatz it stays in the first place, which the listing has already passed.
  EXPECT_EQ(ListeMitAenderung(Umbenennungsort::kAnsEnde, benenneA), (Liste{"a", "b", "c", "a2"}));
  EXPECT_EQ(ListeMitAenderung(Umbenennungsort::kBehaeltPlatz, benenneA), (Liste{"a", "b", "c"}));
  // c has not been reached when it is renamed, and it is last anyway, so both orders yield it
  // once, under its new name.
  EXPECT_EQ(ListeMitAenderung(Umbenennungsort::kAnsEnde, benenneC), (Liste{"a", "b", "c2"}));
  EXPECT_EQ(ListeMitAenderung(Umbenennungsort::kBehaeltPlatz, benenneC), (Liste{"a", "b", "c2"}));
  EXPECT_EQ(ListeMitAenderung(Umbenennungsort::kAnsEnde, loescheB), (Liste{"a", "c"}));
  // "0" would sort before "a" but comes last, because the order is that of creation, not of names.
  EXPECT_EQ(ListeMitAenderung(Umbenennungsort::kAnsEnde, neueDatei), (Liste{"a", "b", "c", "0"}));
}

// The three entries are told apart by position alone, so the checks depend on the order of the
// setup calls. The link points to a directory and still must not be flagged as one.
TEST(Auflistung, MeldetVerzeichnisseUndLinks) {
  SpeicherDateisystem fs;
  fs.LegeVerzeichnisAn("/d/unter");
  fs.LegeLinkAn("/d/link", "/d/unter");
  fs.LegeDateiAn("/d/datei", "");
  std::unique_ptr<Auflistung> auflistung;
  ASSERT_EQ(fs.ListeAuf("/d/", auflistung), 0);
  Eintrag e;
  ASSERT_TRUE(auflistung->Naechster(e));
  EXPECT_TRUE(e.verzeichnis && !e.symbolischerLink);
  ASSERT_TRUE(auflistung->Naechster(e));
  EXPECT_TRUE(!e.verzeichnis && e.symbolischerLink);
  ASSERT_TRUE(auflistung->Naechster(e));
  EXPECT_TRUE(!e.verzeichnis && !e.symbolischerLink);
  EXPECT_FALSE(auflistung->Naechster(e));

  EXPECT_EQ(fs.ListeAuf("/d/link", auflistung), ELOOP);
  EXPECT_EQ(fs.ListeAuf("/d/datei", auflistung), ENOTDIR);
  EXPECT_EQ(fs.ListeAuf("/d/fehlt", auflistung), ENOENT);
  // The variable still held the finished listing of /d, so null shows that a failing ListeAuf
  // clears it.
  EXPECT_EQ(auflistung, nullptr);
}

TEST(Dateien, FolgenKeinemLink) {
  SpeicherDateisystem fs;
  fs.LegeDateiAn("/d/ziel", "geheim");
  fs.LegeLinkAn("/d/link", "/d/ziel");
  fs.LegeLinkAn("/d/ordner", "/d");
  std::unique_ptr<Datei> datei;

  EXPECT_EQ(fs.OeffneZumLesen("/d/link", datei), ELOOP);
  // Here the link is a middle component; the file behind it exists, yet the path is refused.
  EXPECT_EQ(fs.OeffneZumLesen("/d/ordner/ziel", datei), ELOOP);
  EXPECT_EQ(fs.OeffneZumLesen("/d", datei), EISDIR);
  EXPECT_EQ(fs.Loesche("/d"), EISDIR);
  // As the real one: the name is taken by a directory.
  EXPECT_EQ(fs.ErzeugeZumSchreiben("/d", 0644, datei), EEXIST);

  ASSERT_EQ(fs.ErzeugeZumSchreiben("/d/link", 0640, datei), 0);
  EXPECT_EQ(datei->Schreibe("neu", 3), 0);
  EXPECT_EQ(datei->Schliesse(), 0);
  // Inhalt gives nothing for a link, so this also shows that a regular file has taken the link's
  // place. The old target keeps its content.
  EXPECT_EQ(fs.Inhalt("/d/link"), "neu");
  EXPECT_EQ(fs.Rechte("/d/link"), 0640u);
  EXPECT_EQ(fs.Inhalt("/d/ziel"), "geheim");
}

TEST(Dateien, ZeitAendertSichNurBeimSchreiben) {
  SpeicherDateisystem fs;
  fs.LegeDateiAn("/d/datei", "inhalt");
  const auto zeit = fs.Zeit("/d/datei");
  std::unique_ptr<Datei> datei;
  ASSERT_EQ(fs.OeffneZumLesen("/d/datei", datei), 0);
  ASSERT_EQ(fs.BenenneUm("/d/datei", "/d/anders"), 0);
  ASSERT_EQ(fs.Loesche("/d/anders"), 0);
  // Still readable after its name has gone.
  char puffer[16];
  std::size_t gelesen = 0;
  EXPECT_EQ(datei->Lies(puffer, sizeof puffer, gelesen), 0);
  // The buffer is not terminated; only the first gelesen bytes count, here 6.
  EXPECT_EQ(std::string(puffer, gelesen), "inhalt");
  EXPECT_EQ(datei->Schreibe("x", 1), EBADF);
  // Dropping the handle without Schliesse must also count as closing it.
  datei.reset();
  EXPECT_EQ(fs.OffeneDateien(), 0);

  fs.LegeDateiAn("/d/zwei", "z");
  const auto vorher = fs.Zeit("/d/zwei");
  ASSERT_EQ(fs.ErzeugeZumSchreiben("/d/drei", 0600, datei), 0);
  const auto leer = fs.Zeit("/d/drei");
  ASSERT_EQ(datei->Schreibe("abc", 3), 0);
  // The counter is shared by the whole file system, so writing to drei advances it, but zwei must
  // keep the time it had.
  EXPECT_GT(fs.Zeit("/d/drei"), leer);
  EXPECT_EQ(fs.Zeit("/d/zwei"), vorher);
  EXPECT_NE(zeit, std::nullopt);
}

TEST(Dateien, ZuLangeNamenUndPfade) {
  SpeicherDateisystem fs;
  std::unique_ptr<Datei> datei;
  // The limit applies to the name without its slash: 256 bytes are one too many, 255 just fit.
  EXPECT_EQ(fs.ErzeugeZumSchreiben("/" + std::string(256, 'n'), 0600, datei), ENAMETOOLONG);
  EXPECT_EQ(fs.ErzeugeZumSchreiben("/" + std::string(255, 'n'), 0600, datei), 0);
  // Nothing but slashes has no components and would mean the root, so only the length of the path
  // can cause this error.
  EXPECT_EQ(fs.OeffneZumLesen(std::string(4096, '/'), datei), ENAMETOOLONG);
}

TEST(FehlerDateisystem, ScheitertWoVerlangt) {
  SpeicherDateisystem speicher;
  for (const char* name : {"/d/a", "/d/b", "/d/c"}) speicher.LegeDateiAn(name, "inhalt");
  FehlerDateisystem fs(speicher);
  // Counts only opens of /d/b: the first works, the second and third fail with EACCES, the fourth
  // works again. Opening /d/a does not count towards it.
  fs.LasseScheitern(Aufruf::kOeffneZumLesen, 2, EACCES, 2, "/d/b");
  fs.LasseScheitern(Aufruf::kSchliesse, 1, EIO);
  // The second listing breaks off after one entry.
  fs.LasseAuflistungAbbrechen(2, 1, EIO);

  std::unique_ptr<Datei> datei;
  EXPECT_EQ(fs.OeffneZumLesen("/d/a", datei), 0);
  EXPECT_EQ(fs.OeffneZumLesen("/d/b", datei), 0);
  EXPECT_EQ(fs.OeffneZumLesen("/d/b", datei), EACCES);
  EXPECT_EQ(datei, nullptr);
  EXPECT_EQ(fs.OeffneZumLesen("/d/b", datei), EACCES);
  EXPECT_EQ(fs.OeffneZumLesen("/d/b", datei), 0);
  // A failing close closes all the same.
  EXPECT_EQ(datei->Schliesse(), EIO);
  // Counts the handles from the earlier successful opens as well, which were given up without
  // Schliesse.
  EXPECT_EQ(speicher.OffeneDateien(), 0);
  // Refused calls are counted too: one open of /d/a and four of /d/b.
  EXPECT_EQ(fs.Anzahl(Aufruf::kOeffneZumLesen), 5);
  EXPECT_EQ(fs.Anzahl(Aufruf::kOeffneZumLesen, "/d/b"), 4);

  // Each call makes one listing, so the order of the three calls below decides which of them meets
  // the fault.
  const auto auflisten = [&] {
    std::unique_ptr<Auflistung> auflistung;
    EXPECT_EQ(fs.ListeAuf("/d", auflistung), 0);
    int anzahl = 0;
    Eintrag e;
    while (auflistung->Naechster(e)) ++anzahl;
    return std::make_pair(anzahl, auflistung->Fehler());
  };
  EXPECT_EQ(auflisten(), std::make_pair(3, 0));
  // ListeAuf itself still succeeds; the break shows only as an early end with EIO in Fehler.
  // Without asking Fehler, a caller would take one entry for the whole directory.
  EXPECT_EQ(auflisten(), std::make_pair(1, EIO));
  EXPECT_EQ(auflisten(), std::make_pair(3, 0));
}

}  // namespace
}  // namespace linkfeger
