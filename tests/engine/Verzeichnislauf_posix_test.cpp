// A whole run on the real disk, in a temporary directory: host names in every
// encoding a Windows site arrives in, names that would form paths, symbolic
// links that lead out of the tree, and the start path as a user types it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/TemporaeresVerzeichnis.h"
#include "dateisystem/PosixDateisystem.h"
#include "engine/Konvertierung.h"

namespace linkfeger {
namespace {

using namespace test;
using Namensliste = std::vector<std::string>;

class Meldungen : public Rueckmeldung {
 public:
  void ZeigeMeldung(const std::string& text) override { texte.push_back(text); }
  std::vector<std::string> texte;
};

bool IstFifo(const std::string& pfad) {
  struct stat st;
  return lstat(pfad.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

std::string Bericht(int umbenannt, int links) {
  return "Konvertierung beendet. " + std::to_string(umbenannt) + " Dateien wurden umbenannt und " +
         std::to_string(links) + " Links wurden angepasst.";
}

class VerzeichnislaufPosixTest : public testing::Test {
 protected:
  std::string Konvertiere(const std::string& start) {
    Kontext kontext{fs_, zaehler_, meldungen_};
    return KonvertiereStartverzeichnis(kontext, start);
  }

  void TearDown() override { EXPECT_TRUE(meldungen_.texte.empty()); }

  test::TemporaeresVerzeichnis tmp_;
  PosixDateisystem fs_;
  Laufzaehler zaehler_;
  Meldungen meldungen_;
};

TEST_F(VerzeichnislaufPosixTest, HostnamenInJederKodierung) {
  struct {
    const char* fall;
    std::string name;
    const char* neu;
  } const kFaelle[] = {
      {"utf8-nfc",
       "\xC3\x9C"
       "ber uns.HTM",
       "ueberuns.htm"},
      {"utf8-nfd",
       "U\xCC\x88"
       "ber uns.HTM",
       "ueberuns.htm"},
      {"latin1",
       "\xDC"
       "ber uns.HTM",
       "ueberuns.htm"},
      {"utf8-eszett",
       "Gr\xC3\xBC\xC3\x9F"
       "e & Co.jpg",
       "gruesseco.jpg"},
      {"utf8-euro", "Preis \xE2\x82\xAC 5.txt", "preis5.txt"},
      {"utf8-verzeichnis",
       "Gr\xC3\xB6\xC3\x9F"
       "e",
       "groesse"},
      {"schon-normal", "index.html", "index.html"},
  };
  int umbenannt = 0;
  for (const auto& f : kFaelle) {
    LegeVerzeichnisAn(tmp_ / f.fall);
    const std::string pfad = tmp_ / (std::string(f.fall) + "/" + f.name);
    if (std::string(f.fall) == "utf8-verzeichnis") {
      LegeVerzeichnisAn(pfad);
    } else {
      SchreibeDatei(pfad, "<p>Hallo</p>");
    }
    if (f.name != f.neu) ++umbenannt;
  }

  EXPECT_EQ(Konvertiere(tmp_.Pfad()), Bericht(umbenannt, 0));
  for (const auto& f : kFaelle) {
    SCOPED_TRACE(f.fall);
    EXPECT_EQ(Namen(tmp_ / f.fall), Namensliste{f.neu});
  }
  EXPECT_EQ(LiesDatei(tmp_ / "utf8-nfd/ueberuns.htm"), "<p>Hallo</p>");
}

// On Linux a "/" in a new name would form a path, so a backslash in a name
// yields nothing, and a name that comes out empty or ".." keeps its name.
TEST_F(VerzeichnislaufPosixTest, BackslashImNamenVerlaesstDenBaumNicht) {
  LegeVerzeichnisAn(tmp_ / "baum");
  LegeVerzeichnisAn(tmp_ / "baum/a");
  SchreibeDatei(tmp_ / "baum/a/..\\..\\x", "x");
  SchreibeDatei(tmp_ / "baum/a/..\\", "punkte");
  LegeVerzeichnisAn(tmp_ / "baum/a/\\");
  SchreibeDatei(tmp_ / "baum/a/\\/Datei.TXT", "drin");

  EXPECT_EQ(Konvertiere(tmp_ / "baum"), Bericht(2, 0));
  EXPECT_EQ(Namen(tmp_.Pfad()), Namensliste{"baum"});
  EXPECT_EQ(Namen(tmp_ / "baum"), Namensliste{"a"});
  EXPECT_EQ(Namen(tmp_ / "baum/a"), (Namensliste{"....x", "..\\", "\\"}));
  EXPECT_EQ(LiesDatei(tmp_ / "baum/a/....x"), "x");
  EXPECT_EQ(LiesDatei(tmp_ / "baum/a/..\\"), "punkte");
  EXPECT_EQ(Namen(tmp_ / "baum/a/\\"), Namensliste{"datei.txt"});
}

// A symbolic link is renamed like a file, but nothing behind it is walked,
// rewritten or renamed.
TEST_F(VerzeichnislaufPosixTest, LinksNachDraussenBleibenUnberuehrt) {
  const std::string seite = "<A HREF=\"Seite 2.HTML\">zwei</A>";
  test::TemporaeresVerzeichnis draussen;
  SchreibeDatei(draussen /
                    "Au\xC3\x9F"
                    "en.HTM",
                seite);
  LegeVerzeichnisAn(draussen / "Unter Ordner");
  SchreibeDatei(draussen / "Unter Ordner/Bild 1.JPG", "bild");
  LegeVerzeichnisAn(tmp_ / "baum");
  LegeLinkAn(draussen.Pfad(), tmp_ / "baum/Verweis Ordner");
  LegeLinkAn(draussen.Pfad(), tmp_ / "baum/normal");
  LegeLinkAn(draussen /
                 "Au\xC3\x9F"
                 "en.HTM",
             tmp_ / "baum/Seite.HTM");

  EXPECT_EQ(Konvertiere(tmp_ / "baum"), Bericht(2, 0));
  EXPECT_EQ(Namen(tmp_ / "baum"), (Namensliste{"normal", "seite.htm", "verweisordner"}));
  EXPECT_EQ(Art(tmp_ / "baum/verweisordner"), 'l');
  EXPECT_EQ(LinkZiel(tmp_ / "baum/verweisordner"), draussen.Pfad());
  EXPECT_EQ(Art(tmp_ / "baum/seite.htm"), 'l');
  EXPECT_EQ(Namen(draussen.Pfad()), (Namensliste{"Au\xC3\x9F"
                                                 "en.HTM",
                                                 "Unter Ordner"}));
  EXPECT_EQ(Namen(draussen / "Unter Ordner"), Namensliste{"Bild 1.JPG"});
  EXPECT_EQ(LiesDatei(draussen / "Au\xC3\x9F"
                                 "en.HTM"),
            seite);
}

TEST_F(VerzeichnislaufPosixTest, StartpfadMitSchraegstrichAmEnde) {
  LegeVerzeichnisAn(tmp_ / "baum");
  SchreibeDatei(tmp_ / "baum/Index.HTM", "<A HREF=\"Seite 2.HTML\">zwei</A>");
  SchreibeDatei(tmp_ / "baum/Seite 2.HTML", "");
  LegeVerzeichnisAn(tmp_ / "baum/Unter");
  SchreibeDatei(tmp_ / "baum/Unter/A.TXT", "");

  EXPECT_EQ(Konvertiere(tmp_ / "baum/"), Bericht(4, 1));
  EXPECT_EQ(Namen(tmp_ / "baum"),
            (Namensliste{"index.htm", "index.htm.lfg.bak", "seite2.html", "unter"}));
  EXPECT_EQ(Namen(tmp_ / "baum/unter"), Namensliste{"a.txt"});
  EXPECT_EQ(LiesDatei(tmp_ / "baum/index.htm"), "<a href=\"seite2.html\">zwei</A>");
}

TEST_F(VerzeichnislaufPosixTest, StartverzeichnisBehaeltSeinenNamen) {
  LegeVerzeichnisAn(tmp_ / "Mein Baum");
  SchreibeDatei(tmp_ / "Mein Baum/A.TXT", "");
  EXPECT_EQ(Konvertiere(tmp_ / "Mein Baum"), Bericht(1, 0));
  EXPECT_EQ(Namen(tmp_.Pfad()), Namensliste{"Mein Baum"});
  EXPECT_EQ(Namen(tmp_ / "Mein Baum"), Namensliste{"a.txt"});
}

TEST_F(VerzeichnislaufPosixTest, FehlendesStartverzeichnis) {
  EXPECT_EQ(Konvertiere(tmp_ / "fehlt"), Bericht(0, 0));
  EXPECT_TRUE(Namen(tmp_.Pfad()).empty());
}

// A directory is never opened as an HTML file, whatever its name.
TEST_F(VerzeichnislaufPosixTest, VerzeichnisMitHtmlNamen) {
  LegeVerzeichnisAn(tmp_ / "Seite.HTM");
  SchreibeDatei(tmp_ / "Seite.HTM/Bild.GIF", "");
  EXPECT_EQ(Konvertiere(tmp_.Pfad()), Bericht(2, 0));
  EXPECT_EQ(Namen(tmp_.Pfad()), Namensliste{"seite.htm"});
  EXPECT_EQ(Namen(tmp_ / "seite.htm"), Namensliste{"bild.gif"});
}

// Only a regular file is rewritten: a FIFO with an HTML name is renamed like
// any entry and never opened (opening it would block or fail), and after a
// clash the other entry that holds the name is looked at first.
TEST_F(VerzeichnislaufPosixTest, NurGewoehnlicheDateienWerdenUmgeschrieben) {
  LegeVerzeichnisAn(tmp_ / "baum");
  ASSERT_EQ(mkfifo((tmp_ / "baum/F.htm").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((tmp_ / "baum/g.html").c_str(), 0644), 0);
  LegeVerzeichnisAn(tmp_ / "baum/a%20b.HTM");
  SchreibeDatei(tmp_ / "baum/a%20b.HTM/X.TXT", "x");
  SchreibeDatei(tmp_ / "baum/a\\b.htm", "<A HREF=\"X.HTM\">");

  EXPECT_EQ(Konvertiere(tmp_ / "baum"), Bericht(4, 0));

  EXPECT_TRUE(IstFifo(tmp_ / "baum/f.htm"));
  EXPECT_TRUE(IstFifo(tmp_ / "baum/g.html"));
  EXPECT_EQ(Art(tmp_ / "baum/ab.htm"), 'd');
  EXPECT_EQ(Namen(tmp_ / "baum/ab.htm"), Namensliste{"x.txt"});
  EXPECT_EQ(LiesDatei(tmp_ / "baum/ab.htm.argh!"), "<A HREF=\"X.HTM\">");
}

// What a killed run left half done is finished: an entry under its
// temporary name without its new name beside it, and a page whose work file
// and backup are there while the page is missing.
TEST_F(VerzeichnislaufPosixTest, HalbFertigesWirdVollendet) {
  LegeVerzeichnisAn(tmp_ / "baum");
  LegeVerzeichnisAn(tmp_ / "baum/ordner.argh!");
  SchreibeDatei(tmp_ / "baum/ordner.argh!/Innen.TXT", "i");
  SchreibeDatei(tmp_ / "baum/seite.htm.lfg.tmp", "<a href=\"ordner/innen.txt\">");
  SchreibeDatei(tmp_ / "baum/seite.htm.lfg.bak", "<A HREF=\"Ordner/Innen.TXT\">");
  SchreibeDatei(tmp_ / "baum/bild.gif.argh!", "b");
  SchreibeDatei(tmp_ / "baum/bild.gif", "anderes");

  EXPECT_EQ(Konvertiere(tmp_ / "baum"), Bericht(1, 0));

  EXPECT_EQ(Namen(tmp_ / "baum"), (Namensliste{"bild.gif", "bild.gif.argh!", "ordner", "seite.htm",
                                               "seite.htm.lfg.bak"}));
  EXPECT_EQ(Namen(tmp_ / "baum/ordner"), Namensliste{"innen.txt"});
  EXPECT_EQ(LiesDatei(tmp_ / "baum/seite.htm"), "<a href=\"ordner/innen.txt\">");
  EXPECT_EQ(LiesDatei(tmp_ / "baum/seite.htm.lfg.bak"), "<A HREF=\"Ordner/Innen.TXT\">");
}

// The example of a whole run: a page, a directory of pictures, one link.
TEST_F(VerzeichnislaufPosixTest, BeispielseiteMitBild) {
  const std::string vorher =
      "<html><body>\r\n<A HREF=\"Bilder/Foto "
      "1.JPG\">Foto</A>\r\n</body></html>\r\n";
  const std::string nachher =
      "<html><body>\r\n<a "
      "href=\"bilder/foto1.jpg\">Foto</A>\r\n</body></html>\r\n";
  const std::string seite = tmp_ /
                            "\xC3\x9C"
                            "ber uns.HTM";
  SchreibeDatei(seite, vorher);
  ASSERT_EQ(chmod(seite.c_str(), 0600), 0);
  LegeVerzeichnisAn(tmp_ / "Bilder");
  SchreibeDatei(tmp_ / "Bilder/Foto 1.JPG", "JFIF");

  EXPECT_EQ(Konvertiere(tmp_.Pfad()), Bericht(3, 1));
  EXPECT_EQ(zaehler_.AnzahlUmbenannt, 3);
  EXPECT_EQ(zaehler_.AnzahlLinks, 1);
  EXPECT_EQ(Namen(tmp_.Pfad()), (Namensliste{"bilder", "ueberuns.htm", "ueberuns.htm.lfg.bak"}));
  EXPECT_EQ(Namen(tmp_ / "bilder"), Namensliste{"foto1.jpg"});
  EXPECT_EQ(LiesDatei(tmp_ / "ueberuns.htm"), nachher);
  EXPECT_EQ(LiesDatei(tmp_ / "ueberuns.htm.lfg.bak"), vorher);
  EXPECT_EQ(LiesDatei(tmp_ / "bilder/foto1.jpg"), "JFIF");
  // The rewritten page is readable by no one more than before.
  EXPECT_EQ(test::Rechte(tmp_ / "ueberuns.htm"), 0600u);

  // A second run finds nothing left to do.
  EXPECT_EQ(Konvertiere(tmp_.Pfad()), Bericht(0, 0));
  EXPECT_EQ(Namen(tmp_.Pfad()), (Namensliste{"bilder", "ueberuns.htm", "ueberuns.htm.lfg.bak"}));
  EXPECT_EQ(LiesDatei(tmp_ / "ueberuns.htm"), nachher);
  EXPECT_EQ(LiesDatei(tmp_ / "ueberuns.htm.lfg.bak"), vorher);
}

}  // namespace
}  // namespace linkfeger
