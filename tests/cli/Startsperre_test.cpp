// Two runs on one tree at once: the second is refused, whichever kind either
// is, and changes nothing of what the first is doing.
#include "lauf/Startsperre.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "cli/Aufruf.h"
#include "cli/Kommandozeile.h"
#include "support/Testbaum.h"

namespace linkfeger::test {
namespace {

using ::testing::HasSubstr;
using Sperrart = Startsperre::Art;

class StartsperreTest : public ::testing::Test {
 protected:
  TemporaeresVerzeichnis tmp;
  std::string web = tmp / "web";
  void SetUp() override {
    LegeVerzeichnisAn(web);
    LegeVerzeichnisAn(web + "/sub");
    LegeVerzeichnisAn(tmp / "andere");
    LegeLinkAn(web, tmp / "verweis");
  }
};

// flock binds one open directory against another, so the pairs show inside
// one process what holds between two.
TEST_F(StartsperreTest, ZweiteSperreAufDemselbenBaumWirdAbgelehnt) {
  struct Fall {
    const char* name;
    std::string erster;
    Sperrart ersteArt;
    std::string zweiter;
    Sperrart zweiteArt;
    const char* grund;  ///< nullptr: both may run
  };
  const std::string gesperrt = "ist gesperrt: ein anderer Lauf von Linkfeger";
  const Fall faelle[] = {
      {"zwei Läufe", web, Sperrart::Aendernd, web, Sperrart::Aendernd,
       "daran oder an einem Verzeichnis"},
      {"über einen Link", web, Sperrart::Aendernd, tmp / "verweis/", Sperrart::Aendernd, "daran"},
      {"Probelauf neben Lauf", web, Sperrart::Aendernd, web, Sperrart::Lesend, "daran"},
      {"Lauf neben Probelauf", web, Sperrart::Lesend, web, Sperrart::Aendernd, "daran"},
      {"Lauf im Baum eines Laufs", web, Sperrart::Aendernd, web + "/sub", Sperrart::Aendernd,
       ", das es enthält"},
      {"Probelauf im Baum eines Laufs", web, Sperrart::Aendernd, web + "/sub/.", Sperrart::Lesend,
       ", das es enthält"},
      {"Lauf über einem Lauf", web + "/sub", Sperrart::Aendernd, web, Sperrart::Aendernd, "darin"},
      {"zwei Probeläufe", web, Sperrart::Lesend, web, Sperrart::Lesend, nullptr},
      {"Probelauf im Baum eines Probelaufs", web, Sperrart::Lesend, web + "/sub", Sperrart::Lesend,
       nullptr},
      {"anderer Baum", web, Sperrart::Aendernd, tmp / "andere", Sperrart::Aendernd, nullptr},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    std::string grund;
    auto erste = Startsperre::Nimm(f.erster, f.ersteArt, grund);
    ASSERT_TRUE(erste) << grund;
    EXPECT_EQ(grund, "");
    auto zweite = Startsperre::Nimm(f.zweiter, f.zweiteArt, grund);
    if (f.grund == nullptr) {
      EXPECT_TRUE(zweite) << grund;
      continue;
    }
    EXPECT_FALSE(zweite);
    EXPECT_THAT(grund, HasSubstr("Das Startverzeichnis " + f.zweiter + " " + gesperrt));
    EXPECT_THAT(grund, HasSubstr(f.grund));
    EXPECT_THAT(grund, HasSubstr("Bitte warten, bis er fertig ist."));
    // Released with the first, the tree is free again.
    erste.reset();
    EXPECT_TRUE(Startsperre::Nimm(f.zweiter, f.zweiteArt, grund)) << grund;
  }
}

TEST_F(StartsperreTest, OhneVerzeichnisKeineSperre) {
  SchreibeDatei(tmp / "datei", "x");
  for (const std::string& start : {tmp / "fehlt", tmp / "datei"}) {
    std::string grund;
    EXPECT_FALSE(Startsperre::Nimm(start, Sperrart::Aendernd, grund));
    EXPECT_THAT(grund, HasSubstr("Das Startverzeichnis " + start + " lässt sich nicht sperren ("))
        << start;
  }
}

// The command line: a run, a dry run and an undo are each refused with 2 and
// change nothing while another run holds the tree.
TEST_F(StartsperreTest, KommandozeileLehntBelegtenBaumAb) {
  SchreibeDatei(web + "/Foto.JPG", "x");
  const Ergebnis lauf = Rufe({"--journal", tmp / "j.jsonl", web});
  ASSERT_EQ(lauf.code, kFertig) << lauf.fehler;
  SchreibeDatei(web + "/Seite.HTM", "<a href=\"Foto.JPG\">");
  const auto vorher = Abbild(web);

  std::string grund;
  auto andererLauf = Startsperre::Nimm(web, Sperrart::Aendernd, grund);
  ASSERT_TRUE(andererLauf) << grund;
  for (const std::vector<std::string>& argumente : {std::vector<std::string>{web},
                                                    {"-n", web},
                                                    {"--undo", tmp / "j.jsonl"},
                                                    {"--undo", tmp / "j.jsonl", "-n"},
                                                    {"--json", web + "/sub/"}}) {
    const Ergebnis e = Rufe(argumente);
    EXPECT_EQ(e.code, kFalscherAufruf) << argumente.back();
    EXPECT_THAT(e.fehler, HasSubstr(" ist gesperrt: ein anderer Lauf von Linkfeger")) << e.fehler;
    EXPECT_EQ(Abbild(web), vorher) << argumente.back();
  }
  andererLauf.reset();
  EXPECT_EQ(Rufe({"--undo", tmp / "j.jsonl"}).code, kFertig);
  EXPECT_EQ(Art(web + "/Foto.JPG"), 'f');
}

// Two real processes: while the first linkfeger-cli is in the middle of its
// run, a second one on the same tree is refused and changes nothing; the
// first then ends as if it had been alone.
TEST_F(StartsperreTest, ZweiterProzessWaehrendDesErstenLaufs) {
  const std::string ordner = web + "/Ordner";
  LegeVerzeichnisAn(ordner);
  for (int i = 0; i < 3000; ++i) {
    const std::string name = ordner + "/Datei " + std::to_string(i);
    if (i % 10 == 0) {
      SchreibeDatei(name + ".HTM", "<A HREF=\"Datei " + std::to_string(i + 1) + ".TXT\">" +
                                       std::string(20000, 'x'));
    } else {
      SchreibeDatei(name + ".TXT", std::to_string(i));
    }
  }
  // Stopped before its 200th change: "Ordner", the only entry of the start
  // directory, is renamed, and the run holds its lock with most of the 3000
  // entries still before it.
  const pid_t erster = StarteCliAngehalten({"-q", web}, 200);
  ASSERT_GT(erster, 0);
  int status = 0;
  const auto mitten = Abbild(web);

  for (const std::vector<std::string>& argumente :
       {std::vector<std::string>{web}, {"-n", web}, {web + "/ordner"}}) {
    std::string aus, fehler;
    EXPECT_EQ(RufeCliAuf(argumente, &aus, &fehler), kFalscherAufruf) << fehler;
    EXPECT_THAT(fehler, HasSubstr("ist gesperrt: ein anderer Lauf von Linkfeger")) << fehler;
    EXPECT_EQ(Abbild(web), mitten) << "der zweite Lauf hat etwas verändert";
  }

  ASSERT_EQ(kill(erster, SIGCONT), 0);
  ASSERT_EQ(waitpid(erster, &status, 0), erster);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kFertig);
  const std::vector<std::string> namen = Namen(web + "/ordner");
  EXPECT_EQ(namen.size(), 3000u + 300u) << "Seiten und ihre Sicherungen";
  for (const std::string& name : namen) {
    EXPECT_EQ(name.find_first_of(" ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << name;
    EXPECT_EQ(name.find(".argh!"), std::string::npos) << name;
    EXPECT_EQ(name.find(".lfg.tmp"), std::string::npos) << name;
  }
  EXPECT_THAT(LiesDatei(web + "/ordner/datei10.htm"), HasSubstr("\"datei11.txt\">xxx"));
  EXPECT_THAT(LiesDatei(web + "/ordner/datei10.htm.lfg.bak"), HasSubstr("\"Datei 11.TXT\">xxx"));
}

}  // namespace
}  // namespace linkfeger::test
