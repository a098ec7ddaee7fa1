// --undo stays beneath the start directory its journal records: a link
// planted after the run and a journal written by hand change nothing
// outside it, and nothing that the run did not write is deleted.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "cli/Aufruf.h"
#include "cli/Kommandozeile.h"
#include "dateisystem/PosixDateisystem.h"
#include "dateisystem/VerankertesDateisystem.h"
#include "lauf/Journal.h"
#include "support/Testbaum.h"

namespace linkfeger::test {
namespace {

using ::testing::HasSubstr;

// Name, kind, content and inode of every entry below `wurzel`.
std::map<std::string, std::string> MitInode(const std::string& wurzel) {
  auto abbild = Abbild(wurzel);
  for (auto& [pfad, wert] : abbild) {
    struct stat st;
    if (lstat((wurzel + "/" + pfad).c_str(), &st) == 0) wert += " #" + std::to_string(st.st_ino);
  }
  return abbild;
}

std::string Zeile(const nlohmann::json& z) { return z.dump() + "\n"; }

class Ruecknahmegrenzen : public ::testing::Test {
 protected:
  TemporaeresVerzeichnis tmp;
  std::string web = tmp / "Web";
  std::string aussen = tmp / "aussen";
  std::string journal = tmp / "lauf.jsonl";

  void SetUp() override {
    LegeVerzeichnisAn(web);
    LegeVerzeichnisAn(aussen);
    // Outside the tree, under the names a run gives and takes.
    SchreibeDatei(aussen + "/foto.jpg", "fremd");
    SchreibeDatei(aussen + "/Foto.JPG.txt", "fremd auch");
    SchreibeDatei(aussen + "/seite.htm", "<a href=\"x.htm\">");
  }

  nlohmann::json Lauf(int format = 2) const {
    nlohmann::json z = {{"art", "lauf"},
                        {"programm", "Linkfeger 0.83"},
                        {"start", web},
                        {"arbeitsverzeichnis", tmp.Pfad()},
                        {"zeit", "2026-12-18T00:00:00Z"}};
    if (format != 1) z["format"] = format;
    return z;
  }

  // A journal of a run that wrote <a href="foto.jpg"> into the work file
  // seite.htm.lfg.tmp of the start directory.
  std::string ArbeitsdateiImJournal() const {
    return Zeile(Lauf()) +
           Zeile({{"art", "erzeugen"},
                  {"in", 0},
                  {"name", "seite.htm.lfg.tmp"},
                  {"vorhanden", false}}) +
           Zeile({{"art", "inhalt"},
                  {"laenge", 19},
                  // SHA-256 of <a href="foto.jpg">
                  {"sha256", "7e0533384f91c6a28c3dfb42ce2e715a769f9ebdb43d8d1ff15719d47fe32a87"}});
  }
};

TEST_F(Ruecknahmegrenzen, EinNachDemLaufGelegterLinkFuehrtNichtHinaus) {
  LegeVerzeichnisAn(web + "/Bilder");
  SchreibeDatei(web + "/Bilder/Foto.JPG", "eigen");
  ASSERT_EQ(Rufe({"--journal", journal, web}).code, kFertig);
  // Someone who can write in the tree swaps the renamed directory for a link
  // to a directory holding files of the names the undo would touch.
  ASSERT_EQ(rename((web + "/bilder").c_str(), (tmp / "weg").c_str()), 0);
  LegeLinkAn(aussen, web + "/bilder");
  const auto draussen = MitInode(aussen);
  const auto drinnen = MitInode(web);

  for (const char* probe : {"-n", ""}) {
    SCOPED_TRACE(probe);
    std::vector<std::string> argumente = {"--undo", journal};
    if (*probe) argumente.push_back(probe);
    const Ergebnis e = Rufe(argumente);
    EXPECT_EQ(e.code, kFalscherAufruf);
    EXPECT_EQ(e.fehler, "linkfeger-cli: " + journal + ": taugt nicht: " + web +
                            "/bilder führt über einen symbolischen Link aus dem "
                            "Startverzeichnis; nichts wurde verändert\n");
    EXPECT_EQ(MitInode(aussen), draussen);
    EXPECT_EQ(MitInode(web), drinnen);
  }
}

// The link may also come after the check: every step is resolved beneath the
// start directory afresh, and a link on its way makes it fail.
TEST_F(Ruecknahmegrenzen, JederSchrittFolgtKeinemLink) {
  LegeVerzeichnisAn(web + "/echt");
  SchreibeDatei(web + "/echt/a", "a");
  LegeLinkAn(aussen, web + "/link");
  int wurzel = open(web.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(wurzel, 0);
  VerankertesDateisystem fs(wurzel);
  const auto draussen = MitInode(aussen);
  std::unique_ptr<Datei> datei;
  std::unique_ptr<Auflistung> liste;
  EXPECT_EQ(fs.BenenneUm("link/foto.jpg", "link/x"), ELOOP);
  EXPECT_EQ(fs.BenenneUm("echt/a", "link/a"), ELOOP);
  EXPECT_EQ(fs.Loesche("link/foto.jpg"), ELOOP);
  EXPECT_EQ(fs.OeffneZumLesen("link/foto.jpg", datei), ELOOP);
  EXPECT_EQ(fs.OeffneZumLesen("link", datei), ELOOP);
  EXPECT_EQ(fs.ListeAuf("link", liste), ELOOP);
  EXPECT_EQ(fs.ErzeugeZumSchreiben("link/neu", 0600, datei), ELOOP);
  EXPECT_EQ(fs.BenenneUm("../aussen/foto.jpg", "echt/b"), EXDEV);
  EXPECT_EQ(fs.Loesche("/" + aussen.substr(1) + "/foto.jpg"), EXDEV);
  EXPECT_EQ(fs.Loesche("echt//a"), EXDEV);
  EXPECT_EQ(MitInode(aussen), draussen);
  // A link itself, as the last name, is renamed and deleted like a file.
  EXPECT_EQ(fs.BenenneUm("link", "link2"), 0);
  EXPECT_EQ(fs.Loesche("link2"), 0);
  EXPECT_EQ(fs.BenenneUm("echt/a", "echt/b"), 0);
  EXPECT_EQ(MitInode(aussen), draussen);
}

TEST_F(Ruecknahmegrenzen, EinHandgeschriebenesJournalVerlaesstDenBaumNicht) {
  SchreibeDatei(web + "/Foto.JPG", "eigen");
  LegeLinkAn(aussen, web + "/link");
  const std::string punkte = web + "/../aussen";
  using nlohmann::json;
  auto schritt1 = [](std::int64_t nr, const std::string& von, const std::string& nach) {
    return Zeile({{"art", "schritt"},
                  {"nr", nr},
                  {"tat", "umbenennen"},
                  {"von", von},
                  {"nach", nach}}) +
           Zeile({{"art", "ergebnis"}, {"zu", nr}, {"fehler", 0}});
  };
  auto loeschen1 = [](std::int64_t nr, const std::string& pfad) {
    return Zeile({{"art", "schritt"},
                  {"nr", nr},
                  {"tat", "loeschen"},
                  {"pfad", pfad},
                  {"vorhanden", true}}) +
           Zeile({{"art", "ergebnis"}, {"zu", nr}, {"fehler", 0}});
  };
  struct Fall {
    const char* name;
    std::string zeilen;  ///< after the lauf line
    int format;
    const char* meldung;
  };
  const Fall faelle[] = {
      {"absoluter Pfad anderswo", schritt1(2, aussen + "/x", aussen + "/foto.jpg"), 1,
       "liegt nicht im Startverzeichnis"},
      {"../", schritt1(2, punkte + "/x", punkte + "/foto.jpg"), 1,
       "liegt nicht im Startverzeichnis"},
      {"relativ mit ../", schritt1(2, "Web/../aussen/x", "Web/../aussen/foto.jpg"), 1,
       "liegt nicht im Startverzeichnis"},
      {"durch einen Link", schritt1(2, web + "/link/x", web + "/link/foto.jpg"), 1,
       "führt über einen symbolischen Link"},
      {"Löschen durch einen Link", loeschen1(2, web + "/link/foto.jpg"), 1,
       "führt über einen symbolischen Link"},
      {"Name mit ../",
       Zeile({{"art", "umbenennung"}, {"in", 0}, {"alt", "../aussen/x"}, {"neu", "foto.jpg"}}), 2,
       "ist kein Name im Verzeichnis"},
      {"Verzeichnis ../",
       Zeile({{"art", "verzeichnis"}, {"nr", 1}, {"in", 0}, {"pfad", "../aussen"}}) +
           Zeile({{"art", "umbenennung"}, {"in", 1}, {"alt", "x"}, {"neu", "foto.jpg"}}),
       2, "liegt nicht im Startverzeichnis"},
      {"absolutes Verzeichnis",
       Zeile({{"art", "verzeichnis"}, {"nr", 1}, {"in", 0}, {"pfad", aussen}}) +
           Zeile({{"art", "loeschen"}, {"in", 1}, {"name", "foto.jpg"}}),
       2, "liegt nicht im Startverzeichnis"},
      {"Verzeichnis durch einen Link",
       Zeile({{"art", "verzeichnis"}, {"nr", 1}, {"in", 0}, {"pfad", "link"}}) +
           Zeile({{"art", "umbenennung"}, {"in", 1}, {"alt", "Foto.JPG.txt"}, {"neu", "foto.jpg"}}),
       2, "führt über einen symbolischen Link"},
      {"Erzeugen durch einen Link",
       Zeile({{"art", "verzeichnis"}, {"nr", 1}, {"in", 0}, {"pfad", "link"}}) +
           Zeile({{"art", "erzeugen"},
                  {"in", 1},
                  {"name", "seite.htm.lfg.tmp"},
                  {"vorhanden", false}}),
       2, "führt über einen symbolischen Link"},
      // A run makes and replaces nothing but a page's work file and backup.
      {"Erzeugt, was keine Arbeitsdatei ist",
       Zeile({{"art", "erzeugen"}, {"in", 0}, {"name", "Foto.JPG"}, {"vorhanden", false}}), 2,
       "\"Foto.JPG\" ist keine Arbeitsdatei eines Laufs"},
      {"Ersetzt mit einer fremden Sicherung",
       Zeile({{"art", "ersetzen"},
              {"in", 0},
              {"datei", "Foto.JPG"},
              {"arbeitsdatei", "Foto.JPG.lfg.tmp"},
              {"sicherung", "anderes.txt"}}),
       2, "\"anderes.txt\" ist keine Sicherung eines Laufs"},
      {"Ersetzt mit der Arbeitsdatei einer anderen Seite",
       Zeile({{"art", "ersetzen"},
              {"in", 0},
              {"datei", "Foto.JPG"},
              {"arbeitsdatei", "seite.htm.lfg.tmp"},
              {"sicherung", "Foto.JPG.lfg.bak"}}),
       2, "\"seite.htm.lfg.tmp\" ist keine Arbeitsdatei eines Laufs"},
  };
  const auto draussen = MitInode(aussen);
  const auto drinnen = MitInode(web);
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    // A good step first: nothing may happen before the whole journal passed.
    const std::string gut =
        fall.format == 1
            ? Zeile({{"art", "umbenennung"}}) + schritt1(90, web + "/Foto.JPG", web + "/f.jpg")
            : Zeile({{"art", "umbenennung"}, {"in", 0}, {"alt", "Foto.JPG"}, {"neu", "f.jpg"}});
    const std::string pfad = tmp / "handgeschrieben.jsonl";
    unlink(pfad.c_str());
    SchreibeDatei(pfad, Zeile(Lauf(fall.format)) + gut + fall.zeilen);
    const Ergebnis e = Rufe({"--undo", pfad});
    EXPECT_EQ(e.code, kFalscherAufruf);
    EXPECT_THAT(e.fehler, HasSubstr(fall.meldung)) << e.fehler;
    EXPECT_THAT(e.fehler, HasSubstr("; nichts wurde verändert\n")) << e.fehler;
    EXPECT_EQ(MitInode(aussen), draussen);
    EXPECT_EQ(MitInode(web), drinnen);
  }
}

// A file is deleted only while it holds what the run wrote into it.
TEST_F(Ruecknahmegrenzen, GeloeschtWirdNurWasDerLaufSchrieb) {
  const std::string geschrieben = "<a href=\"foto.jpg\">";
  struct Fall {
    const char* name;
    std::string inhalt;  ///< of the file when the undo comes
    bool entfernt;
  };
  const Fall faelle[] = {
      {"wie geschrieben", geschrieben, true},
      {"leer, vor dem Schreiben", "", true},
      {"fremder Inhalt", "Wichtiges", false},
      {"danach verändert", geschrieben + "!", false},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    const std::string datei = web + "/seite.htm.lfg.tmp";
    unlink(datei.c_str());
    SchreibeDatei(datei, fall.inhalt);
    const std::string pfad = tmp / "j.jsonl";
    unlink(pfad.c_str());
    SchreibeDatei(pfad, ArbeitsdateiImJournal());
    const Ergebnis e = Rufe({"--undo", pfad});
    if (fall.entfernt) {
      EXPECT_EQ(e.code, kFertig) << e.fehler;
      EXPECT_EQ(Art(datei), '-');
    } else {
      EXPECT_EQ(e.code, kProblemeGeblieben);
      EXPECT_THAT(e.fehler, HasSubstr("nicht entfernt, nach dem Lauf verändert: " + datei));
      EXPECT_EQ(LiesDatei(datei), fall.inhalt);
    }
  }
}

// The counts say what the undo did, whatever the journal claims.
TEST_F(Ruecknahmegrenzen, DieZusammenfassungZaehltWasGeschah) {
  SchreibeDatei(web + "/b.txt", "b");
  SchreibeDatei(web + "/d.txt", "d");
  struct Fall {
    const char* name;
    std::string zeilen;
    const char* zusammenfassung;
  };
  const Fall faelle[] = {
      {"Schritt ohne Umbenennung, Format 1",
       Zeile({{"art", "schritt"},
              {"nr", 2},
              {"tat", "umbenennen"},
              {"von", web + "/a.txt"},
              {"nach", web + "/b.txt"}}) +
           Zeile({{"art", "ergebnis"}, {"zu", 2}, {"fehler", 0}}),
       "Rückgängig gemacht: 1 Name zurückbenannt"},
      {"einzelne Umbenennung, Format 2",
       Zeile({{"art", "umbenennen"}, {"in", 0}, {"von", "c.txt"}, {"nach", "d.txt"}}),
       "Rückgängig gemacht: 1 Name zurückbenannt"},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    const std::string pfad = tmp / "j.jsonl";
    unlink(pfad.c_str());
    const bool eins = std::string(fall.name).ends_with("1");
    SchreibeDatei(pfad, Zeile(Lauf(eins ? 1 : 2)) + fall.zeilen);
    const Ergebnis e = Rufe({"--undo", pfad});
    EXPECT_EQ(e.code, kFertig) << e.fehler;
    EXPECT_THAT(e.aus, HasSubstr(fall.zusammenfassung)) << e.aus;
  }
  EXPECT_EQ(Art(web + "/a.txt"), 'f');
  EXPECT_EQ(Art(web + "/c.txt"), 'f');
}

TEST_F(Ruecknahmegrenzen, EinJournalVon083WirdNochZurueckgenommen) {
  SchreibeDatei(web + "/foto.jpg", "eigen");
  // What release 0.83 wrote for one rename, relative to its working directory.
  const std::string zeilen =
      Zeile({{"art", "lauf"},
             {"nr", 1},
             {"programm", "Linkfeger 0.83"},
             {"start", "Web"},
             {"arbeitsverzeichnis", tmp.Pfad()},
             {"zeit", "2026-12-01T00:00:00Z"}}) +
      Zeile({{"art", "umbenennung"},
             {"nr", 2},
             {"verzeichnis", "Web"},
             {"alt", "Foto.JPG"},
             {"temporaer", "foto.jpg.argh!"},
             {"neu", "foto.jpg"}}) +
      Zeile({{"art", "schritt"},
             {"nr", 3},
             {"tat", "umbenennen"},
             {"von", "Web/Foto.JPG"},
             {"nach", "Web/foto.jpg.argh!"}}) +
      Zeile({{"art", "ergebnis"}, {"nr", 4}, {"zu", 3}, {"fehler", 0}}) +
      Zeile({{"art", "schritt"},
             {"nr", 5},
             {"tat", "umbenennen"},
             {"von", "Web/foto.jpg.argh!"},
             {"nach", "Web/foto.jpg"}}) +
      Zeile({{"art", "ergebnis"}, {"nr", 6}, {"zu", 5}, {"fehler", 0}}) +
      Zeile({{"art", "umbenennung_fertig"}, {"nr", 7}, {"fehler1", 0}, {"fehler2", 0}}) +
      Zeile({{"art", "ende"}, {"nr", 8}, {"umbenannt", 1}, {"links", 0}, {"fehler", nullptr}});
  SchreibeDatei(journal, zeilen);
  const Ergebnis e = Rufe({"--undo", journal});
  EXPECT_EQ(e.code, kFertig) << e.fehler;
  EXPECT_THAT(e.aus, HasSubstr("1 Name zurückbenannt")) << e.aus;
  EXPECT_EQ(LiesDatei(web + "/Foto.JPG"), "eigen");
}

TEST_F(Ruecknahmegrenzen, EinJournalEinesNeuerenFormatsWirdAbgelehnt) {
  SchreibeDatei(journal, Zeile(Lauf(3)));
  const Ergebnis e = Rufe({"--undo", journal});
  EXPECT_EQ(e.code, kFalscherAufruf);
  EXPECT_EQ(e.fehler, "linkfeger-cli: " + journal +
                          ": stammt von einer neueren Fassung von Linkfeger (Journalformat 3) und "
                          "wird hier nicht verstanden; nichts wurde verändert\n");
}

class StilleRueckmeldung : public Rueckmeldung {
 public:
  void ZeigeMeldung(const std::string&) override {}
};

// The walk may rename an entry straight to its new name and fall back to the
// two renames through the temporary name; the journal's one line covers
// both, cut off or not.
TEST_F(Ruecknahmegrenzen, EineGeradeUmbenennungGehtZurueck) {
  struct Fall {
    const char* name;
    bool neuBelegt;     ///< "foto.jpg" stands there already: the straight rename fails
    bool mitEnde;       ///< false: the process ended right after the renames
    bool angekuendigt;  ///< VorUmbenennung comes before the straight rename
  };
  const Fall faelle[] = {
      {"gerade", false, true, true},
      {"gerade, abgeschnitten", false, false, true},
      {"über den vorläufigen Namen", true, true, true},
      {"über den vorläufigen Namen, abgeschnitten", true, false, true},
      {"gerade, unangekündigt", false, true, false},
      {"gerade, unangekündigt, abgeschnitten", false, false, false},
      {"unangekündigt über den vorläufigen Namen", true, true, false},
      {"unangekündigt über den vorläufigen Namen, abgeschnitten", true, false, false},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    TemporaeresVerzeichnis ort;
    const std::string start = ort / "Web";
    const std::string pfad = ort / "j.jsonl";
    LegeVerzeichnisAn(start);
    SchreibeDatei(start + "/Foto.JPG", "eigen");
    if (fall.neuBelegt) SchreibeDatei(start + "/foto.jpg", "anderes");
    const auto vorher = MitInode(start);
    {
      std::string grund;
      auto journal = Journal::Oeffne(pfad, grund);
      ASSERT_TRUE(journal) << grund;
      PosixDateisystem platte;
      StilleRueckmeldung still;
      ProtokollierendesDateisystem fs(platte, *journal);
      ProtokollierendeRueckmeldung meldung(still, *journal, platte);
      journal->BeginneLauf("Linkfeger", start, ort.Pfad(), "jetzt", true);
      // The straight rename, announced or not, and only where it fails the
      // two renames through the temporary name.
      Umbenennung u{start, "Foto.JPG", "foto.jpg.argh!", "foto.jpg"};
      if (fall.angekuendigt) meldung.VorUmbenennung(u);
      if (fs.BenenneUm(start + "/Foto.JPG", start + "/foto.jpg") != 0) {
        if (!fall.angekuendigt) meldung.VorUmbenennung(u);
        u.fehler1 = fs.BenenneUm(start + "/Foto.JPG", start + "/foto.jpg.argh!");
        u.fehler2 = fs.BenenneUm(start + "/foto.jpg.argh!", start + "/foto.jpg");
      }
      meldung.NachUmbenennung(u);
      EXPECT_EQ(Art(start + "/Foto.JPG"), '-');
      if (fall.mitEnde) journal->Schreibe({{"art", "ende"}});
    }
    const Ergebnis e = Rufe({"--undo", pfad});
    EXPECT_EQ(e.code, kFertig) << e.fehler;
    EXPECT_THAT(e.aus, HasSubstr("1 Name zurückbenannt")) << e.aus;
    EXPECT_EQ(MitInode(start), vorher);
  }
}

// Creates `tiefe` nested directories "Ebene N" under `start`, each with a
// file "Datei N.TXT", through descriptors: the paths are longer than PATH_MAX.
void LegeKetteAn(const std::string& start, int tiefe) {
  int fd = open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < tiefe; ++i) {
    const std::string datei = "Datei " + std::to_string(i) + ".TXT";
    const std::string ebene = "Ebene " + std::to_string(i);
    const int f = openat(fd, datei.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(f, 0);
    close(f);
    ASSERT_EQ(mkdirat(fd, ebene.c_str(), 0755), 0);
    const int neu = openat(fd, ebene.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    ASSERT_GE(neu, 0);
    fd = neu;
  }
  close(fd);
}

// The level at which the chain stops having its names `Ebene N` / `Datei
// N.TXT` (with `klein`: the normalized ones); `tiefe` when it is whole.
int GanzeEbenen(const std::string& start, int tiefe, bool klein) {
  int fd = open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int i = 0;
  for (; i < tiefe && fd >= 0; ++i) {
    const std::string datei =
        klein ? "datei" + std::to_string(i) + ".txt" : "Datei " + std::to_string(i) + ".TXT";
    const std::string ebene = klein ? "ebene" + std::to_string(i) : "Ebene " + std::to_string(i);
    struct stat st;
    if (fstatat(fd, datei.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) break;
    const int neu = openat(fd, ebene.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(fd);
    fd = neu;
  }
  if (fd >= 0) close(fd);
  return i;
}

TEST_F(Ruecknahmegrenzen, UndoGehtTieferAlsPathMax) {
  constexpr int kTiefe = 2500;  // paths of about 24,000 bytes
  LegeKetteAn(web, kTiefe);
  ASSERT_EQ(Rufe({"-q", "--journal", journal, web}).code, kFertig);
  ASSERT_EQ(GanzeEbenen(web, kTiefe, true), kTiefe);
  const Ergebnis e = Rufe({"--undo", journal});
  EXPECT_EQ(e.code, kFertig) << e.fehler.substr(0, 2000);
  EXPECT_THAT(e.aus, HasSubstr("Rückgängig gemacht: 5000 Namen zurückbenannt"));
  EXPECT_EQ(GanzeEbenen(web, kTiefe, false), kTiefe);
  // rm -r goes deeper than PATH_MAX; the temporary directory's own clean-up
  // may not.
  ASSERT_EQ(std::system(("rm -rf '" + web + "'").c_str()), 0);
}

// The tree a journal names is checked as a run checks its start directory:
// no undo in the home directory (or above it), unless --auch-hier says so.
TEST_F(Ruecknahmegrenzen, KeinUndoImHeimatverzeichnisAusserMitAuchHier) {
  const std::string arbeit = web + "/seite.htm.lfg.tmp";
  SchreibeDatei(arbeit, "<a href=\"foto.jpg\">");
  SchreibeDatei(journal, ArbeitsdateiImJournal());
  const char* vorher = std::getenv("HOME");
  const std::string alt = vorher ? vorher : "";
  setenv("HOME", web.c_str(), 1);
  const Ergebnis nein = Rufe({"--undo", journal});
  const Ergebnis probe = Rufe({"--undo", journal, "-n"});
  const Ergebnis woanders = Rufe({"--undo", journal, tmp.Pfad()});
  const bool stehtNoch = Art(arbeit) == 'f';
  const Ergebnis ja = Rufe({"--undo", journal, "--auch-hier"});
  if (vorher) {
    setenv("HOME", alt.c_str(), 1);
  } else {
    unsetenv("HOME");
  }

  for (const Ergebnis* e : {&nein, &probe, &woanders}) {
    EXPECT_EQ(e->code, kFalscherAufruf) << e->fehler;
    EXPECT_THAT(e->fehler, HasSubstr("erlaubt --auch-hier die Rücknahme")) << e->fehler;
  }
  EXPECT_THAT(nein.fehler, HasSubstr("ist Ihr Heimatverzeichnis"));
  EXPECT_THAT(woanders.fehler, HasSubstr("enthält Ihr Heimatverzeichnis"));
  EXPECT_TRUE(stehtNoch);
  EXPECT_EQ(ja.code, kFertig) << ja.fehler;
  EXPECT_EQ(Art(arbeit), '-');
}

}  // namespace
}  // namespace linkfeger::test
