// PosixDateisystem on the real disk, in a fresh temporary directory: the
// listing does not follow links, renames never replace, and nothing is read
// or written through a symbolic link.
#include "dateisystem/PosixDateisystem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dateisystem/Deskriptordatei.h"
#include "support/Frist.h"
#include "support/TemporaeresVerzeichnis.h"

namespace linkfeger {
namespace {

using namespace test;

class PosixDateisystemTest : public testing::Test {
 protected:
  std::string Pfad(const std::string& name) const { return tmp_ / name; }

  // Everything that one Datei reading `pfad` yields, in small reads.
  std::string LiesGanz(const std::string& pfad) {
    std::unique_ptr<Datei> datei;
    EXPECT_EQ(fs_.OeffneZumLesen(pfad, datei), 0) << pfad;
    if (!datei) return "<nicht offen>";
    std::string inhalt;
    char puffer[3];
    for (;;) {
      std::size_t gelesen = 99;
      EXPECT_EQ(datei->Lies(puffer, sizeof puffer, gelesen), 0);
      if (gelesen == 0) break;
      EXPECT_LE(gelesen, sizeof puffer);
      inhalt.append(puffer, gelesen);
    }
    EXPECT_EQ(datei->Schliesse(), 0);
    return inhalt;
  }

  test::TemporaeresVerzeichnis tmp_;
  PosixDateisystem fs_;
};

TEST_F(PosixDateisystemTest, AuflistungOhneLinksZuFolgen) {
  test::TemporaeresVerzeichnis draussen;
  LegeVerzeichnisAn(draussen / "Ordner");
  SchreibeDatei(draussen / "Ordner/innen.txt", "x");
  LegeVerzeichnisAn(Pfad("verzeichnis"));
  SchreibeDatei(Pfad("Datei Eins.HTM"), "");
  SchreibeDatei(Pfad(".versteckt"), "");
  SchreibeDatei(Pfad("\xDC"
                     "ber"),
                "");  // not UTF-8: the bytes come back as they are
  LegeLinkAn(draussen / "Ordner", Pfad("link zum verzeichnis"));
  LegeLinkAn("Datei Eins.HTM", Pfad("link zur datei"));
  LegeLinkAn("gibt es nicht", Pfad("toter link"));

  std::unique_ptr<Auflistung> auflistung;
  ASSERT_EQ(fs_.ListeAuf(tmp_.Pfad(), auflistung), 0);
  ASSERT_TRUE(auflistung);
  std::map<std::string, std::pair<bool, bool>> gefunden;  // name -> (dir, link)
  Eintrag e;
  while (auflistung->Naechster(e)) {
    EXPECT_TRUE(gefunden.emplace(e.name, std::pair{e.verzeichnis, e.symbolischerLink}).second)
        << "doppelt: " << e.name;
  }
  EXPECT_EQ(auflistung->Fehler(), 0);
  const std::map<std::string, std::pair<bool, bool>> erwartet = {
      {"verzeichnis", {true, false}},
      {"Datei Eins.HTM", {false, false}},
      {".versteckt", {false, false}},
      {"\xDC"
       "ber",
       {false, false}},
      {"link zum verzeichnis", {false, true}},
      {"link zur datei", {false, true}},
      {"toter link", {false, true}},
  };
  EXPECT_EQ(gefunden, erwartet);
  // The end stays the end.
  EXPECT_FALSE(auflistung->Naechster(e));
  EXPECT_EQ(auflistung->Fehler(), 0);
}

TEST_F(PosixDateisystemTest, AuflistungEinesLeerenVerzeichnisses) {
  std::unique_ptr<Auflistung> auflistung;
  ASSERT_EQ(fs_.ListeAuf(tmp_.Pfad(), auflistung), 0);
  ASSERT_TRUE(auflistung);
  Eintrag e;
  EXPECT_FALSE(auflistung->Naechster(e));
  EXPECT_EQ(auflistung->Fehler(), 0);
}

// Whether a name ends in a given way is told only for a directory read
// whole before its first entry, and asking changes nothing the listing
// yields, small directory or large.
TEST_F(PosixDateisystemTest, AuflistungKenntEndungenNurGanzGelesen) {
  struct {
    const char* name;
    int anzahl;        // entries "Datei NNNNN.txt"
    const char* rest;  // one more entry, or none
    bool ohneRest;     // what KeinNameEndetAuf(".argh!") answers
  } const kFaelle[] = {
      {"leer", 0, nullptr, true},
      {"klein", 10, nullptr, true},
      {"klein mit Rest", 10, "datei00003.txt.argh!", false},
      {"Rest in anderer Schreibweise", 10, "datei00003.txt.ARGH!", false},
      {"nur die Endung", 10, ".argh!", false},
      {"Endung mitten im Namen", 10, "x.argh!.txt", true},
      {"zu groß für einmal", 5000, nullptr, false},
      {"zu groß, mit Rest", 5000, "datei04999.txt.argh!", false},
  };
  for (const auto& f : kFaelle) {
    SCOPED_TRACE(f.name);
    const std::string verzeichnis = Pfad(std::string("v") + std::to_string(&f - kFaelle));
    LegeVerzeichnisAn(verzeichnis);
    std::set<std::string> erwartet;
    for (int i = 0; i < f.anzahl; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Datei %05d.txt", i);
      erwartet.insert(name);
    }
    if (f.rest != nullptr) erwartet.insert(f.rest);
    for (const std::string& name : erwartet) SchreibeDatei(verzeichnis + "/" + name, "");
    for (const bool fragen : {true, false}) {
      std::unique_ptr<Auflistung> auflistung;
      ASSERT_EQ(fs_.ListeAuf(verzeichnis, auflistung), 0);
      if (fragen) {
        EXPECT_EQ(auflistung->KeinNameEndetAuf(".argh!"), f.ohneRest);
      }
      std::set<std::string> gefunden;
      Eintrag e;
      int anzahl = 0;
      while (auflistung->Naechster(e)) {
        gefunden.insert(e.name);
        ++anzahl;
        // Too late to tell.
        EXPECT_FALSE(auflistung->KeinNameEndetAuf(".argh!"));
      }
      EXPECT_EQ(auflistung->Fehler(), 0);
      EXPECT_EQ(gefunden, erwartet);
      EXPECT_EQ(anzahl, static_cast<int>(erwartet.size()));
      EXPECT_EQ(auflistung->Namensgrenze(), 255u);
    }
  }
}

TEST_F(PosixDateisystemTest, AuflistungScheitert) {
  SchreibeDatei(Pfad("datei"), "");
  struct {
    const char* name;
    std::string pfad;
    int fehler;
  } const kFaelle[] = {
      {"fehlt", Pfad("fehlt"), ENOENT},
      {"unter fehlendem", Pfad("fehlt/auch"), ENOENT},
      {"eine Datei", Pfad("datei"), ENOTDIR},
  };
  for (const auto& f : kFaelle) {
    SCOPED_TRACE(f.name);
    std::unique_ptr<Auflistung> auflistung;
    EXPECT_EQ(fs_.ListeAuf(f.pfad, auflistung), f.fehler);
    EXPECT_FALSE(auflistung);
  }
}

TEST_F(PosixDateisystemTest, UmbenennenVonDateiVerzeichnisUndLink) {
  SchreibeDatei(Pfad("Alt.TXT"), "Inhalt");
  LegeVerzeichnisAn(Pfad("Ordner"));
  SchreibeDatei(Pfad("Ordner/drin"), "drin");
  SchreibeDatei(Pfad("ziel"), "Ziel");
  LegeLinkAn("ziel", Pfad("Link"));

  EXPECT_EQ(fs_.BenenneUm(Pfad("Alt.TXT"), Pfad("alt.txt")), 0);
  EXPECT_EQ(fs_.BenenneUm(Pfad("Ordner"), Pfad("ordner.argh!")), 0);
  EXPECT_EQ(fs_.BenenneUm(Pfad("Link"), Pfad("link")), 0);

  EXPECT_EQ(Namen(tmp_.Pfad()),
            (std::vector<std::string>{"alt.txt", "link", "ordner.argh!", "ziel"}));
  EXPECT_EQ(LiesDatei(Pfad("alt.txt")), "Inhalt");
  EXPECT_EQ(LiesDatei(Pfad("ordner.argh!/drin")), "drin");
  EXPECT_EQ(Art(Pfad("link")), 'l');
  EXPECT_EQ(test::LinkZiel(Pfad("link")), "ziel");
  EXPECT_EQ(LiesDatei(Pfad("ziel")), "Ziel");
}

// A plain rename(2) replaces a file, and an empty directory with a directory;
// this one must refuse every time and change nothing.
TEST_F(PosixDateisystemTest, UmbenennenErsetztNie) {
  struct {
    const char* name;
    char altArt;
    char neuArt;
  } const kFaelle[] = {
      {"Datei auf Datei", 'f', 'f'},
      {"Datei auf Verzeichnis", 'f', 'd'},
      {"Verzeichnis auf leeres Verzeichnis", 'd', 'd'},
      {"Verzeichnis auf Datei", 'd', 'f'},
      {"Datei auf Link", 'f', 'l'},
      {"Link auf Datei", 'l', 'f'},
  };
  int n = 0;
  for (const auto& f : kFaelle) {
    SCOPED_TRACE(f.name);
    const std::string alt = Pfad("alt" + std::to_string(n));
    const std::string neu = Pfad("neu" + std::to_string(n));
    ++n;
    const auto lege = [](char art, const std::string& pfad, const std::string& inhalt) {
      if (art == 'f') SchreibeDatei(pfad, inhalt);
      if (art == 'd') LegeVerzeichnisAn(pfad);
      if (art == 'l') LegeLinkAn(inhalt, pfad);
    };
    lege(f.altArt, alt, "alter Inhalt");
    lege(f.neuArt, neu, "neuer Inhalt");

    EXPECT_EQ(fs_.BenenneUm(alt, neu), EEXIST);
    EXPECT_EQ(Art(alt), f.altArt);
    EXPECT_EQ(Art(neu), f.neuArt);
    if (f.altArt == 'f') {
      EXPECT_EQ(LiesDatei(alt), "alter Inhalt");
    }
    if (f.neuArt == 'f') {
      EXPECT_EQ(LiesDatei(neu), "neuer Inhalt");
    }
    if (f.neuArt == 'd') {
      EXPECT_TRUE(Namen(neu).empty());
    }
  }
}

TEST_F(PosixDateisystemTest, UmbenennenOhneQuelle) {
  EXPECT_EQ(fs_.BenenneUm(Pfad("fehlt"), Pfad("neu")), ENOENT);
  EXPECT_EQ(Art(Pfad("neu")), '-');
}

TEST_F(PosixDateisystemTest, LesenInStuecken) {
  const std::string inhalt("a\0b\x1A\xFFzz\r\n", 9);
  SchreibeDatei(Pfad("datei"), inhalt);
  EXPECT_EQ(LiesGanz(Pfad("datei")), inhalt);
  SchreibeDatei(Pfad("leer"), "");
  EXPECT_EQ(LiesGanz(Pfad("leer")), "");
}

// A file that changes size between its open and its reads is read to the
// end it has when it is read, in any size of read: the size the open saw
// ends the reading only where a read stops short there.
TEST_F(PosixDateisystemTest, LesenBisZumEndeBeimLesen) {
  struct Fall {
    const char* name;
    std::size_t stueck;      // bytes asked for per read
    const char* angehaengt;  // written to the end after the open
    off_t gekuerzt;          // the length it is cut to after the open, or -1
    std::string erwartet;
  };
  const Fall kFaelle[] = {
      {"unveraendert, ein Lesen", 64 * 1024, "", -1, "0123456789"},
      {"unveraendert, genau die Groesse", 10, "", -1, "0123456789"},
      {"gewachsen, ein Lesen", 64 * 1024, "abcde", -1, "0123456789abcde"},
      {"gewachsen, Stuecke der alten Groesse", 10, "abcde", -1, "0123456789abcde"},
      {"gewachsen, kleine Stuecke", 3, "abcde", -1, "0123456789abcde"},
      {"gekuerzt", 64 * 1024, "", 4, "0123"},
  };
  for (const Fall& f : kFaelle) {
    SCOPED_TRACE(f.name);
    const std::string pfad = Pfad("seite.htm");
    SchreibeDatei(pfad, "0123456789");
    std::unique_ptr<Datei> datei;
    ASSERT_EQ(fs_.OeffneZumLesen(pfad, datei), 0);
    {
      std::FILE* anhang = std::fopen(pfad.c_str(), "ab");
      ASSERT_NE(anhang, nullptr);
      std::fputs(f.angehaengt, anhang);
      std::fclose(anhang);
    }
    if (f.gekuerzt >= 0) {
      ASSERT_EQ(truncate(pfad.c_str(), f.gekuerzt), 0);
    }
    std::string inhalt;
    std::vector<char> puffer(f.stueck);
    for (;;) {
      std::size_t gelesen = 0;
      ASSERT_EQ(datei->Lies(puffer.data(), puffer.size(), gelesen), 0);
      if (gelesen == 0) break;
      inhalt.append(puffer.data(), gelesen);
    }
    EXPECT_EQ(inhalt, f.erwartet);
    EXPECT_EQ(datei->Schliesse(), 0);
  }
}

// The flags of this process's open descriptor of `pfad`, from
// /proc/self/fdinfo; -1 when none is open.
long FlagsDesOffenen(const std::string& pfad) {
  for (const auto& eintrag : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code fehler;
    if (std::filesystem::read_symlink(eintrag.path(), fehler) != pfad) continue;
    std::ifstream info("/proc/self/fdinfo/" + eintrag.path().filename().string());
    std::string schluessel;
    std::string wert;
    while (info >> schluessel >> wert) {
      if (schluessel == "flags:") return std::stol(wert, nullptr, 8);
    }
  }
  return -1;
}

// Reading without access times keeps O_NOATIME on the open file until it
// is read: nothing that makes the page blocking again may clear it.
TEST_F(PosixDateisystemTest, OhneZugriffszeitBleibtBeimLesen) {
  const std::string pfad = std::filesystem::canonical(tmp_.Pfad()) / "seite.htm";
  SchreibeDatei(pfad, "<p>Text</p>");
  PosixDateisystem ohneZugriffszeit(PosixDateisystem::Lesen::kOhneZugriffszeit);
  std::unique_ptr<Datei> datei;
  ASSERT_EQ(ohneZugriffszeit.OeffneZumLesen(pfad, datei), 0);
  const long flags = FlagsDesOffenen(pfad);
  ASSERT_GE(flags, 0);
  EXPECT_NE(flags & O_NOATIME, 0);
  char puffer[64];
  std::size_t gelesen = 0;
  EXPECT_EQ(datei->Lies(puffer, sizeof puffer, gelesen), 0);
  EXPECT_EQ(std::string(puffer, gelesen), "<p>Text</p>");
}

// A descriptor still non-blocking from its open that refuses a read for it
// (EAGAIN) is read as any file: the read waits. A pipe refuses as no
// regular file on Linux does today.
TEST(Deskriptordatei, NichtBlockierendeVerweigerungWirdZumWarten) {
  int enden[2];
  ASSERT_EQ(pipe2(enden, O_NONBLOCK | O_CLOEXEC), 0);
  Deskriptordatei datei(enden[0]);
  // Writes once the read has made the descriptor blocking, or at the
  // deadline, so that the test ends either way.
  std::thread schreiber([&] {
    const auto frist = Frist(10);
    while ((fcntl(enden[0], F_GETFL) & O_NONBLOCK) != 0 &&
           std::chrono::steady_clock::now() < frist) {
      std::this_thread::yield();
    }
    EXPECT_EQ(write(enden[1], "x", 1), 1);
  });
  char puffer[8];
  std::size_t gelesen = 0;
  EXPECT_EQ(datei.Lies(puffer, sizeof puffer, gelesen), 0);
  EXPECT_EQ(std::string(puffer, gelesen), "x");
  schreiber.join();
  close(enden[1]);
}

TEST_F(PosixDateisystemTest, OeffnenZumLesenScheitert) {
  SchreibeDatei(Pfad("ziel.html"), "Ziel");
  LegeLinkAn("ziel.html", Pfad("link.html"));
  LegeVerzeichnisAn(Pfad("ordner.htm"));
  struct {
    const char* name;
    std::string pfad;
    int fehler;
  } const kFaelle[] = {
      {"Link auf Datei", Pfad("link.html"), ELOOP},
      {"Verzeichnis", Pfad("ordner.htm"), EISDIR},
      {"fehlt", Pfad("fehlt.html"), ENOENT},
  };
  for (const auto& f : kFaelle) {
    SCOPED_TRACE(f.name);
    std::unique_ptr<Datei> datei;
    EXPECT_EQ(fs_.OeffneZumLesen(f.pfad, datei), f.fehler);
    EXPECT_FALSE(datei);
  }
}

TEST_F(PosixDateisystemTest, SchreibenUndRechte) {
  const mode_t alteMaske = umask(0);
  struct {
    mode_t maske;
    unsigned modus;
  } const kFaelle[] = {{0, 0600}, {022, 0600}, {077, 0644}, {0, 0640}};
  for (const auto& f : kFaelle) {
    SCOPED_TRACE(testing::Message() << "umask " << std::oct << f.maske << ", Modus " << f.modus);
    umask(f.maske);
    const std::string pfad = Pfad("neu");
    std::unique_ptr<Datei> datei;
    ASSERT_EQ(fs_.ErzeugeZumSchreiben(pfad, f.modus, datei), 0);
    ASSERT_TRUE(datei);
    EXPECT_EQ(datei->Schreibe("Hallo ", 6), 0);
    EXPECT_EQ(datei->Schreibe("Welt", 4), 0);
    unsigned modus = 0;
    EXPECT_EQ(datei->Rechte(modus), 0);
    EXPECT_EQ(modus, f.modus);
    EXPECT_EQ(datei->Schliesse(), 0);
    EXPECT_EQ(datei->Schliesse(), 0);
    EXPECT_EQ(LiesDatei(pfad), "Hallo Welt");
    EXPECT_EQ(test::Rechte(pfad), f.modus);
  }
  umask(alteMaske);
}

// An existing entry is unlinked, not truncated: a second hard link keeps the
// old content, and a symbolic link's target is never touched.
TEST_F(PosixDateisystemTest, ErzeugenErsetztDenEintragNichtDasZiel) {
  SchreibeDatei(Pfad("datei"), "alt");
  ASSERT_EQ(link(Pfad("datei").c_str(), Pfad("zweiter name").c_str()), 0);
  SchreibeDatei(Pfad("ziel"), "Ziel bleibt");
  LegeLinkAn("ziel", Pfad("link"));
  LegeLinkAn("nie angelegt", Pfad("toter link"));

  for (const char* name : {"datei", "link", "toter link"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<Datei> datei;
    ASSERT_EQ(fs_.ErzeugeZumSchreiben(Pfad(name), 0644, datei), 0);
    ASSERT_TRUE(datei);
    EXPECT_EQ(datei->Schreibe("neu", 3), 0);
    EXPECT_EQ(datei->Schliesse(), 0);
    EXPECT_EQ(Art(Pfad(name)), 'f');
    EXPECT_EQ(LiesDatei(Pfad(name)), "neu");
  }
  EXPECT_EQ(LiesDatei(Pfad("zweiter name")), "alt");
  EXPECT_EQ(LiesDatei(Pfad("ziel")), "Ziel bleibt");
  EXPECT_EQ(Art(Pfad("nie angelegt")), '-');
}

TEST_F(PosixDateisystemTest, ErzeugenScheitert) {
  LegeVerzeichnisAn(Pfad("ordner"));
  SchreibeDatei(Pfad("ordner/drin"), "drin");
  {
    std::unique_ptr<Datei> datei;
    EXPECT_NE(fs_.ErzeugeZumSchreiben(Pfad("ordner"), 0644, datei), 0);
    EXPECT_FALSE(datei);
    EXPECT_EQ(Art(Pfad("ordner")), 'd');
    EXPECT_EQ(LiesDatei(Pfad("ordner/drin")), "drin");
  }
  {
    std::unique_ptr<Datei> datei;
    EXPECT_EQ(fs_.ErzeugeZumSchreiben(Pfad("fehlt/neu"), 0644, datei), ENOENT);
    EXPECT_FALSE(datei);
  }
}

TEST_F(PosixDateisystemTest, Loeschen) {
  SchreibeDatei(Pfad("datei"), "");
  SchreibeDatei(Pfad("ziel"), "Ziel");
  LegeLinkAn("ziel", Pfad("link"));
  LegeVerzeichnisAn(Pfad("ordner"));

  EXPECT_EQ(fs_.Loesche(Pfad("datei")), 0);
  EXPECT_EQ(Art(Pfad("datei")), '-');
  EXPECT_EQ(fs_.Loesche(Pfad("link")), 0);
  EXPECT_EQ(Art(Pfad("link")), '-');
  EXPECT_EQ(LiesDatei(Pfad("ziel")), "Ziel");
  EXPECT_EQ(fs_.Loesche(Pfad("datei")), ENOENT);
  EXPECT_NE(fs_.Loesche(Pfad("ordner")), 0);
  EXPECT_EQ(Art(Pfad("ordner")), 'd');
}

// Beneath a directory being listed, no link is followed anywhere in a path,
// however deep it reaches (beyond PATH_MAX too, where the path is walked one
// component at a time), and no path leaves that directory.
TEST_F(PosixDateisystemTest, PfadeUnterEinerAuflistungFolgenKeinemLink) {
  test::TemporaeresVerzeichnis draussen;
  SchreibeDatei(draussen / "datei", "draussen");
  // Too long for the kernel to take whole: made one level at a time,
  // relative to the descriptor of the level above.
  LegeVerzeichnisAn(Pfad("a"));
  std::string tief = "a";
  int d = open(Pfad("a").c_str(), O_PATH | O_DIRECTORY);
  ASSERT_GE(d, 0);
  for (int i = 0; i < 20; ++i) {
    const std::string name(240, static_cast<char>('b' + i));
    tief += "/" + name;
    ASSERT_EQ(mkdirat(d, name.c_str(), 0755), 0);
    const int neu = openat(d, name.c_str(), O_PATH | O_DIRECTORY);
    ASSERT_GE(neu, 0);
    close(d);
    d = neu;
  }
  ASSERT_GT(Pfad(tief).size(), static_cast<std::size_t>(PATH_MAX));
  const int tiefeDatei = openat(d, "datei", O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(tiefeDatei, 0);
  ASSERT_EQ(write(tiefeDatei, "tief", 4), 4);
  close(tiefeDatei);
  ASSERT_EQ(symlinkat(draussen.Pfad().c_str(), d, "link"), 0);
  close(d);
  LegeVerzeichnisAn(Pfad("a/b"));
  SchreibeDatei(Pfad("a/b/datei"), "innen");
  LegeLinkAn(draussen.Pfad(), Pfad("a/link"));

  std::unique_ptr<Auflistung> auflistung;
  ASSERT_EQ(fs_.ListeAuf(tmp_.Pfad(), auflistung), 0);
  struct {
    const char* name;
    std::string pfad;
    int fehler;
  } const kFaelle[] = {
      {"zwei Stufen tief", Pfad("a/b/datei"), 0},
      {"Link auf dem Weg", Pfad("a/link/datei"), ELOOP},
      {"zurück über ..", Pfad("a/../a/b/datei"), EXDEV},
      {"länger als PATH_MAX", Pfad(tief + "/datei"), 0},
      {"Link am Ende eines zu langen Wegs", Pfad(tief + "/link/datei"), ELOOP},
  };
  for (const auto& f : kFaelle) {
    SCOPED_TRACE(f.name);
    std::unique_ptr<Datei> datei;
    EXPECT_EQ(fs_.OeffneZumLesen(f.pfad, datei), f.fehler);
    std::unique_ptr<Datei> neu;
    EXPECT_EQ(fs_.ErzeugeZumSchreiben(f.pfad + ".neu", 0644, neu), f.fehler);
    if (neu) {
      EXPECT_EQ(fs_.Loesche(f.pfad + ".neu"), 0);
    }
    EXPECT_EQ(fs_.Loesche(f.pfad + ".fehlt"), f.fehler == 0 ? ENOENT : f.fehler);
    EXPECT_EQ(fs_.BenenneUm(f.pfad, f.pfad + ".neu"), f.fehler);
    if (f.fehler == 0) {
      EXPECT_EQ(fs_.BenenneUm(f.pfad + ".neu", f.pfad), 0);
    }
    std::unique_ptr<Auflistung> innen;
    const int liste = fs_.ListeAuf(f.pfad.substr(0, f.pfad.rfind('/')), innen);
    EXPECT_EQ(liste == 0, f.fehler == 0) << liste;
  }
  EXPECT_EQ(Namen(draussen.Pfad()), std::vector<std::string>{"datei"});
  EXPECT_EQ(LiesDatei(draussen / "datei"), "draussen");
}

}  // namespace
}  // namespace linkfeger
