// The dry run must plan exactly what a real run does: the same events with
// the same error codes, the same counts, the same tree at the end, and it
// must leave the disk as it was.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "cli/Aufruf.h"
#include "dateisystem/PosixDateisystem.h"
#include "dateisystem/SimulierendesDateisystem.h"
#include "engine/EAFehler.h"
#include "engine/Konvertierung.h"
#include "support/Testbaum.h"

namespace linkfeger::test {
namespace {

// Every event with everything it carries, one line each.
class Mitschrift : public Rueckmeldung {
 public:
  std::vector<std::string> zeilen;

  void ZeigeMeldung(const std::string& text) override { zeilen.push_back("M " + text); }
  void VerzeichnisBegonnen(const std::string& pfad) override { zeilen.push_back("V " + pfad); }
  void NachUmbenennung(const Umbenennung& u) override {
    zeilen.push_back("U " + u.verzeichnis + "|" + u.alt + "|" + u.temporaer + "|" + u.neu + "|" +
                     std::to_string(u.fehler1) + "|" + std::to_string(u.fehler2));
  }
  void NameOhneErgebnis(const std::string& verzeichnis, const std::string& name) override {
    zeilen.push_back("O " + verzeichnis + "|" + name);
  }
  bool WillGeaenderteTags() const override { return true; }
  void TagGeaendert(const std::string& datei, const std::string& vorher,
                    const std::string& nachher) override {
    zeilen.push_back("T " + datei + "|" + vorher + "|" + nachher);
  }
  void NachErsetzen(const Ersetzung& e) override {
    zeilen.push_back("E " + e.datei + "|" + e.arbeitsdatei + "|" + e.sicherung + "|" +
                     std::to_string(e.links) + "|" + std::to_string(e.fehlerSicherung) + "|" +
                     std::to_string(e.fehlerErsetzen));
  }
};

struct Lauf {
  Mitschrift mitschrift;
  Laufzaehler zaehler;
  std::optional<int> fehler;
  std::map<std::string, std::string> ergebnis;
};

void Konvertiere(Dateisystem& fs, const std::string& start, Lauf& lauf) {
  Kontext kontext{fs, lauf.zaehler, lauf.mitschrift};
  try {
    KonvertiereStartverzeichnis(kontext, start);
  } catch (const EInOutError& e) {
    lauf.fehler = e.Code();
  }
  lauf.ergebnis = AbbildUeber(fs, start);
}

// Runs the dry run and then the real run on the same tree, and compares.
// With `auchNachAbbruch` false, a run that an I/O error ended is compared by
// its error alone: a directory that the walk lists a second time (through a
// link back to it, or a name clash) yields its renamed entries in the file
// system's own order in a real run and after the others in the simulation,
// so an I/O error met in such a listing may come after different events.
void VergleicheMitEchtemLauf(const std::string& start, bool auchNachAbbruch = true) {
  const auto vorher = Abbild(start);
  Lauf probe;
  {
    PosixDateisystem lesend(PosixDateisystem::Lesen::kOhneZugriffszeit);
    SimulierendesDateisystem simulation(lesend, lesend);
    Konvertiere(simulation, start, probe);
  }
  ASSERT_EQ(Abbild(start), vorher) << "der Probelauf hat die Platte verändert";

  Lauf echt;
  PosixDateisystem platte;
  Konvertiere(platte, start, echt);

  EXPECT_EQ(probe.fehler, echt.fehler);
  if (echt.fehler && !auchNachAbbruch) return;
  EXPECT_EQ(probe.zaehler.AnzahlUmbenannt, echt.zaehler.AnzahlUmbenannt);
  EXPECT_EQ(probe.zaehler.AnzahlLinks, echt.zaehler.AnzahlLinks);
  EXPECT_EQ(probe.zaehler.AnzahlBetrachtet, echt.zaehler.AnzahlBetrachtet);
  // The same events; their order may differ only in such second listings.
  // Final names and counts cannot depend on that order, as the entries
  // renamed into a directory have normal names already.
  auto a = probe.mitschrift.zeilen;
  auto b = echt.mitschrift.zeilen;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "<nichts>";
    const std::string y = i < b.size() ? b[i] : "<nichts>";
    if (x != y) {
      ADD_FAILURE() << "Ereignisse weichen ab:\n  Probelauf:   " << x << "\n  echter Lauf: " << y;
      break;
    }
  }
  EXPECT_EQ(probe.ergebnis, echt.ergebnis) << "Probelauf:\n"
                                           << Beschreibe(probe.ergebnis) << "echter Lauf:\n"
                                           << Beschreibe(echt.ergebnis);
}

class ProbelaufGleichLauf : public ::testing::TestWithParam<unsigned> {};

TEST_P(ProbelaufGleichLauf, AufErzeugtemBaumMitKollisionen) {
  TemporaeresVerzeichnis tmp;
  const std::string start = tmp / "Web Seite";
  LegeVerzeichnisAn(start);
  BaueBaum(start, GetParam());
  VergleicheMitEchtemLauf(start, false);
}

INSTANTIATE_TEST_SUITE_P(Startwerte, ProbelaufGleichLauf, ::testing::Range(1u, 101u));

// Cases the random trees reach seldom, each on its own.
struct Sonderfall {
  const char* name;
  void (*baue)(const std::string& start);
};

void BaueLangenNamen(const std::string& s) {
  // The temporary name is too long: both renames fail, the page cannot be
  // opened under its new name, and its work file name is too long as well.
  SchreibeDatei(s + "/" + std::string(251, 'A') + ".HTM", "<a href=\"X.HTM\">");
  SchreibeDatei(s + "/B.htm", "x");
}

void BaueOrdnerImWeg(const std::string& s) {
  SchreibeDatei(s + "/Index.HTM", "<A HREF=\"Foto.JPG\">");
  LegeVerzeichnisAn(s + "/index.htm.lfg.tmp");
}

void BaueSicherungsordner(const std::string& s) {
  SchreibeDatei(s + "/Index.HTM", "<A HREF=\"Foto.JPG\">");
  LegeVerzeichnisAn(s + "/index.htm.lfg.bak");
  SchreibeDatei(s + "/Seite.htm", "<A HREF=\"Foto.JPG\">");
  SchreibeDatei(s + "/seite.htm.lfg.bak", "alte Sicherung");
  SchreibeDatei(s + "/seite.htm.lfg.tmp", "alte Arbeitsdatei");
}

void BaueOrdnerKollision(const std::string& s) {
  // "Bilder" stays "bilder.argh!" beside "bilder", and the walk goes into
  // "bilder" a second time, where the first walk has renamed everything.
  LegeVerzeichnisAn(s + "/bilder");
  LegeVerzeichnisAn(s + "/Bilder");
  for (const char* o : {"/bilder", "/Bilder"}) {
    SchreibeDatei(s + o + "/Seite.HTM", "<A HREF=\"Foto 1.JPG\">");
    SchreibeDatei(s + o + "/Foto 1.JPG", "x");
  }
  SchreibeDatei(s + "/Seite.HTM", "<A HREF=\"Bilder/Foto 1.JPG\">");
  SchreibeDatei(s + "/seite.htm", "<A HREF=\"Bilder/Foto 1.JPG\">");
}

void BaueVorhandeneTemporaernamen(const std::string& s) {
  // The first rename of "Foto.JPG" fails, and the second moves the other
  // entry that holds the temporary name.
  SchreibeDatei(s + "/Foto.JPG", "a");
  SchreibeDatei(s + "/foto.jpg.argh!", "b");
  LegeVerzeichnisAn(s + "/Ordner");
  LegeVerzeichnisAn(s + "/ordner.argh!");
  SchreibeDatei(s + "/ordner.argh!/Innen.TXT", "c");
}

void BaueLinks(const std::string& s) {
  LegeLinkAn("/etc", s + "/Nach Etc");
  LegeLinkAn("Fehlt.HTM", s + "/Kaputt.HTM");
  SchreibeDatei(s + "/Ziel.HTM", "<a href=\"Nach Etc/X\">");
  LegeLinkAn("Ziel.HTM", s + "/Verweis.HTM");
}

void BaueLeereNamen(const std::string& s) {
  LegeVerzeichnisAn(s + "/§§");
  SchreibeDatei(s + "/§§/Innen.HTM", "<a href=\"§§/A.HTM\">");
  SchreibeDatei(s + "/%%", "x");
  LegeVerzeichnisAn(s + "/.Versteckt");
  SchreibeDatei(s + "/.Versteckt/Innen.TXT", "x");
}

void BaueHtmlOrdner(const std::string& s) {
  LegeVerzeichnisAn(s + "/Seite.HTM");
  SchreibeDatei(s + "/Seite.HTM/Innen.html", "<a href=\"../Seite.HTM/Innen.html\">");
}

const Sonderfall kSonderfaelle[] = {
    {"LangerName", BaueLangenNamen},
    {"OrdnerImWegDerArbeitsdatei", BaueOrdnerImWeg},
    {"SicherungIstOrdner", BaueSicherungsordner},
    {"OrdnerKollision", BaueOrdnerKollision},
    {"VorhandeneTemporaernamen", BaueVorhandeneTemporaernamen},
    {"SymbolischeLinks", BaueLinks},
    {"NamenOhneErgebnis", BaueLeereNamen},
    {"OrdnerMitHtmlNamen", BaueHtmlOrdner},
};

class ProbelaufSonderfall : public ::testing::TestWithParam<Sonderfall> {};

TEST_P(ProbelaufSonderfall, GleichWieEchterLauf) {
  TemporaeresVerzeichnis tmp;
  const std::string start = tmp / "Web";
  LegeVerzeichnisAn(start);
  GetParam().baue(start);
  VergleicheMitEchtemLauf(start);
}

INSTANTIATE_TEST_SUITE_P(Faelle, ProbelaufSonderfall, ::testing::ValuesIn(kSonderfaelle),
                         [](const auto& info) { return std::string(info.param.name); });

// Sets or clears file attribute flags; false where the host does not allow
// it (no root, or a file system without them).
bool SetzeAttribute(const std::string& pfad, int flags) {
  const int fd = open(pfad.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return ok;
}

TEST(ProbelaufSperren, UnveraenderlicheUndNurAnhaengbareEintraegeWieAufDerPlatte) {
  TemporaeresVerzeichnis tmp;
  const std::string s = tmp / "Web";
  LegeVerzeichnisAn(s);
  SchreibeDatei(s + "/Fest.JPG", "x");
  LegeVerzeichnisAn(s + "/Nur Anhaengen");
  SchreibeDatei(s + "/Nur Anhaengen/Neu.TXT", "x");
  LegeVerzeichnisAn(s + "/Fester Ordner");
  SchreibeDatei(s + "/Fester Ordner/Seite.htm", "<a href=\"A.HTM\">");
  SchreibeDatei(s + "/Anders.TXT", "x");
  if (!SetzeAttribute(s + "/Fest.JPG", FS_IMMUTABLE_FL)) {
    GTEST_SKIP() << "Attribute lassen sich hier nicht setzen (kein root oder kein ext4)";
  }
  SetzeAttribute(s + "/Nur Anhaengen", FS_APPEND_FL);
  SetzeAttribute(s + "/Fester Ordner", FS_IMMUTABLE_FL);
  VergleicheMitEchtemLauf(s);
  for (const char* p :
       {"/Fest.JPG", "/Nur Anhaengen", "/nuranhaengen", "/Fester Ordner", "/festerordner"}) {
    SetzeAttribute(s + p, 0);
  }
}

TEST(ProbelaufSperren, NurLesbaresVerzeichnisAlsAndererBenutzer) {
  if (geteuid() != 0) GTEST_SKIP() << "braucht root, um den Benutzer zu wechseln";
  TemporaeresVerzeichnis tmp;
  const std::string s = tmp / "Web";
  LegeVerzeichnisAn(s);
  SchreibeDatei(s + "/Foto.JPG", "x");
  LegeVerzeichnisAn(s + "/Fremd");
  SchreibeDatei(s + "/Fremd/Bild.JPG", "x");
  SchreibeDatei(s + "/Fremd/Seite.htm", "<a href=\"Bild.JPG\">");
  chmod(s.c_str(), 0777);
  chmod((s + "/Fremd").c_str(), 0555);
  chmod(tmp.Pfad().c_str(), 0755);
  // The walk runs as "nobody" in a child, so the permission bits count.
  const pid_t kind = fork();
  if (kind == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    VergleicheMitEchtemLauf(s);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(kind, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "Probelauf und Lauf als nobody weichen ab";
}

// End to end: the dry run of the built program reports what the real run on
// a copy of the tree does, and leaves its own tree as it was.
TEST(ProbelaufProgramm, JsonWieEchterLaufAufKopie) {
  for (unsigned seed : {7u, 99u}) {
    SCOPED_TRACE(seed);
    TemporaeresVerzeichnis tmp;
    LegeVerzeichnisAn(tmp / "a");
    BaueBaum(tmp / "a", seed);
    std::filesystem::copy(
        tmp / "a", tmp / "b",
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    const auto vorher = Abbild(tmp / "a");
    std::string probe, echt;
    const int rcProbe = RufeCliAuf({"-n", "--json", "."}, &probe, nullptr, tmp / "a");
    const int rcEcht = RufeCliAuf({"--json", "."}, &echt, nullptr, tmp / "b");
    EXPECT_EQ(Abbild(tmp / "a"), vorher);
    EXPECT_EQ(rcProbe, rcEcht);
    const auto p = nlohmann::json::parse(probe);
    const auto e = nlohmann::json::parse(echt);
    EXPECT_TRUE(p["probelauf"].get<bool>());
    EXPECT_FALSE(e["probelauf"].get<bool>());
    for (const char* feld : {"umbenannt", "links", "betrachtet", "umbenennungen", "angepasst",
                             "probleme", "meldungen", "fehler", "exitcode"}) {
      EXPECT_EQ(p[feld], e[feld]) << feld;
    }
    // The same counts, in the words of each mode.
    if (e["bericht"].is_string()) {
      EXPECT_EQ(p["bericht"],
                "Probelauf beendet. " + std::to_string(e["umbenannt"].get<int>()) +
                    " Dateien würden umbenannt und " + std::to_string(e["links"].get<int>()) +
                    " Links würden angepasst. Auf der Platte wurde nichts verändert.");
    }
  }
}

}  // namespace
}  // namespace linkfeger::test
