// Ctrl-C, SIGTERM and SIGHUP stop a run of linkfeger-cli after the step
// under way: no entry stays under its temporary name, no page goes missing,
// the exit code names the signal and the journal records the stop.
#include "lauf/Haltesignale.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sstream>

#include "cli/Aufruf.h"
#include "cli/Kommandozeile.h"
#include "dateisystem/PosixDateisystem.h"
#include "support/FehlerDateisystem.h"
#include "support/Testbaum.h"

namespace linkfeger::test {
namespace {

using ::testing::HasSubstr;

struct Signalfall {
  int signal;
  const char* name;
  int exitcode;
};
const Signalfall kSignalfaelle[] = {{SIGINT, "SIGINT", 130},
                                    {SIGTERM, "SIGTERM", 143},
                                    {SIGHUP, "SIGHUP", 129},
                                    {SIGPIPE, "SIGPIPE", 141}};

std::vector<std::string> Zeilen(const std::string& text) {
  std::vector<std::string> zeilen;
  std::istringstream ein(text);
  for (std::string zeile; std::getline(ein, zeile);) zeilen.push_back(zeile);
  return zeilen;
}

bool IstStandardaktion(int signal) {
  struct sigaction jetzt {};
  sigaction(signal, nullptr, &jetzt);
  return jetzt.sa_handler == SIG_DFL;
}

// Five files and a page in `web`, listed through `fs` in this order.
void BaueWeb(const std::string& web, FehlerDateisystem& fs) {
  LegeVerzeichnisAn(web);
  for (const char* name : {"A1.TXT", "A2.TXT", "A3.TXT", "Seite.HTM", "A4.TXT"}) {
    SchreibeDatei(web + "/" + name, std::string("<A HREF=\"A1.TXT\">") + name);
  }
  const auto Rang = [](const Eintrag& e) {
    return e.name == "Seite.HTM" ? std::string("A35") : e.name;
  };
  fs.OrdneAuflistungen([Rang](const Eintrag& a, const Eintrag& b) { return Rang(a) < Rang(b); });
}

class HaltesignaleTest : public ::testing::Test {
 protected:
  TemporaeresVerzeichnis tmp;
  std::string web = tmp / "web";
  PosixDateisystem platte;
  FehlerDateisystem fs{platte};
  void SetUp() override { BaueWeb(web, fs); }
};

// The signal comes in the middle of the second entry's two renames (twice,
// for a second Ctrl-C): that entry is finished, the next one is not begun.
TEST(Haltesignale, HaeltNachDemLaufendenSchritt) {
  for (const Signalfall& f : kSignalfaelle) {
    SCOPED_TRACE(f.name);
    TemporaeresVerzeichnis tmp;
    const std::string web = tmp / "web";
    PosixDateisystem platte;
    FehlerDateisystem fs{platte};
    BaueWeb(web, fs);
    const std::string journal = tmp / "j.jsonl";
    fs.VorAufruf(Aufruf::kBenenneUm, web + "/A2.TXT", [&] { raise(f.signal); });
    fs.VorAufruf(Aufruf::kBenenneUm, web + "/a2.txt", [&] { raise(SIGINT); });
    const Ergebnis e = Rufe({"--journal", journal, web}, &fs);

    EXPECT_EQ(e.code, f.exitcode) << e.fehler;
    EXPECT_EQ(e.aus, "");
    EXPECT_EQ(e.fehler, "linkfeger-cli: Lauf angehalten (" + std::string(f.name) +
                            "); der Schritt, der lief, ist fertig\n"
                            "linkfeger-cli: abgebrochen bei " +
                            web +
                            "; bis dahin wurden 2 Dateien umbenannt und 0 Links angepasst.\n");
    EXPECT_EQ(Namen(web),
              (std::vector<std::string>{"A3.TXT", "A4.TXT", "Seite.HTM", "a1.txt", "a2.txt"}));
    const std::vector<std::string> zeilen = Zeilen(LiesDatei(journal));
    ASSERT_FALSE(zeilen.empty());
    const nlohmann::json ende = nlohmann::json::parse(zeilen.back());
    EXPECT_EQ(ende["art"], "ende");
    EXPECT_EQ(ende["angehalten"], f.name);
    EXPECT_EQ(ende["umbenannt"], 2);
    // On its way to the exit code of the stop, the process keeps the
    // handler.
    for (int s : {SIGINT, SIGTERM, SIGHUP}) EXPECT_FALSE(IstStandardaktion(s)) << s;
    // Once its reader has gone, a pipe only fails, and no late write may end
    // the process.
    struct sigaction pipe {};
    sigaction(SIGPIPE, nullptr, &pipe);
    if (f.signal == SIGPIPE) {
      EXPECT_EQ(pipe.sa_handler, SIG_IGN);
    } else {
      EXPECT_FALSE(IstStandardaktion(SIGPIPE));
    }

    // What was done is taken back in full.
    const Ergebnis undo = Rufe({"--undo", journal});
    EXPECT_EQ(undo.code, kFertig) << undo.fehler;
    EXPECT_EQ(Namen(web),
              (std::vector<std::string>{"A1.TXT", "A2.TXT", "A3.TXT", "A4.TXT", "Seite.HTM"}));
  }
}

// After the stop, the same signal again or another one, sent while the
// process winds down to its exit code (a second kill, a Ctrl-C after a
// SIGTERM), changes nothing: the process still ends with the code of the
// first.
TEST(Haltesignale, SignalNachDemHaltBeendetNichts) {
  for (const Signalfall& f : kSignalfaelle) {
    for (const Signalfall& danach : kSignalfaelle) {
      SCOPED_TRACE(std::string(f.name) + ", danach " + danach.name);
      EXPECT_EXIT(
          {
            {
              Haltesignale signale;
              raise(f.signal);
            }
            raise(danach.signal);
            std::exit(f.exitcode);
          },
          ::testing::ExitedWithCode(f.exitcode), "");
    }
  }
}

// A signal while a page is rewritten: the page is replaced whole, with its
// backup beside it, and then the run stops, in the one thread's order.
TEST_F(HaltesignaleTest, SeiteWirdGanzErsetztDannGehalten) {
  fs.VorAufruf(Aufruf::kErzeugeZumSchreiben, web + "/seite.htm.lfg.tmp", [] { raise(SIGTERM); });
  const Ergebnis e = Rufe({"-j", "1", "--json", web}, &fs);
  EXPECT_EQ(e.code, 143) << e.fehler;
  EXPECT_EQ(Namen(web), (std::vector<std::string>{"A4.TXT", "a1.txt", "a2.txt", "a3.txt",
                                                  "seite.htm", "seite.htm.lfg.bak"}));
  EXPECT_EQ(LiesDatei(web + "/seite.htm"), "<a href=\"a1.txt\">Seite.HTM");
  EXPECT_EQ(LiesDatei(web + "/seite.htm.lfg.bak"), "<A HREF=\"A1.TXT\">Seite.HTM");
  const nlohmann::json bericht = nlohmann::json::parse(e.aus);
  EXPECT_EQ(bericht["angehalten"], "SIGTERM");
  EXPECT_EQ(bericht["exitcode"], 143);
  EXPECT_EQ(bericht["umbenannt"], 4);
  EXPECT_EQ(bericht["links"], 1);
  EXPECT_EQ(bericht["fehler"]["bei"], web);
}

// With page workers the walk may be further on when the signal comes: the
// page is replaced whole all the same, the run ends as stopped, and a
// second run finishes what is left.
TEST_F(HaltesignaleTest, SeiteWirdMitArbeiternGanzErsetztDannGehalten) {
  fs.VorAufruf(Aufruf::kErzeugeZumSchreiben, web + "/seite.htm.lfg.tmp", [] { raise(SIGTERM); });
  const Ergebnis e = Rufe({"-j", "4", "--json", web}, &fs);
  EXPECT_EQ(e.code, 143) << e.fehler;
  EXPECT_EQ(LiesDatei(web + "/seite.htm"), "<a href=\"a1.txt\">Seite.HTM");
  EXPECT_EQ(LiesDatei(web + "/seite.htm.lfg.bak"), "<A HREF=\"A1.TXT\">Seite.HTM");
  const nlohmann::json bericht = nlohmann::json::parse(e.aus);
  EXPECT_EQ(bericht["angehalten"], "SIGTERM");
  EXPECT_EQ(bericht["links"], 1);
  const Ergebnis zweiter = Rufe({"-j", "4", web});
  EXPECT_EQ(zweiter.code, kFertig) << zweiter.fehler;
  EXPECT_EQ(Namen(web), (std::vector<std::string>{"a1.txt", "a2.txt", "a3.txt", "a4.txt",
                                                  "seite.htm", "seite.htm.lfg.bak"}));
}

// A run that no signal stops says nothing of one.
TEST_F(HaltesignaleTest, OhneSignalKeinHalt) {
  const std::string journal = tmp / "j.jsonl";
  const Ergebnis e = Rufe({"--journal", journal, "--json", web}, &fs);
  EXPECT_EQ(e.code, kFertig) << e.fehler;
  EXPECT_TRUE(nlohmann::json::parse(e.aus)["angehalten"].is_null());
  EXPECT_TRUE(nlohmann::json::parse(Zeilen(LiesDatei(journal)).back())["angehalten"].is_null());
}

// A start directory whose one directory "Ordner" holds 3000 entries.
void BaueGrossenBaum(const std::string& web) {
  LegeVerzeichnisAn(web);
  BaueGrossenOrdner(web);
}

// Sends `signal` to the stopped child, lets it go on, and sends the signal a
// second time while it stops; returns its wait status.
int SignalisiereUndWarte(pid_t kind, int signal) {
  int status = 0;
  EXPECT_EQ(kill(kind, signal), 0);
  EXPECT_EQ(kill(kind, SIGCONT), 0);
  EXPECT_EQ(kill(kind, signal), 0) << "ein zweites Mal, während er hält";
  EXPECT_EQ(waitpid(kind, &status, 0), kind);
  return status;
}

// Stopped between two entries: every entry has its old or its new name, and
// every page is there; a second run then finishes the tree.
void PruefeHaltZwischenEintraegen(const std::string& web) {
  int seiten = 0;
  for (const std::string& name : Namen(web + "/ordner")) {
    EXPECT_EQ(name.find(".argh!"), std::string::npos) << name;
    EXPECT_EQ(name.find(".lfg.tmp"), std::string::npos) << name;
    seiten += name.ends_with(".HTM") || name.ends_with(".htm");
  }
  EXPECT_EQ(seiten, 300);

  std::string aus, zweiter;
  EXPECT_EQ(RufeCliAuf({"-q", web}, &aus, &zweiter), kFertig) << zweiter;
  for (const std::string& name : Namen(web + "/ordner")) {
    EXPECT_EQ(name.find_first_of(" ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << name;
  }
  EXPECT_THAT(LiesDatei(web + "/ordner/datei10.htm"), HasSubstr("\"datei11.txt\">xxx"));
}

// The built program on a tree big enough to be stopped in the middle, by a
// real signal from outside; a second run then finishes the tree.
TEST(HaltesignaleProzess, EchtesSignalVonAussen) {
  for (const Signalfall& f : kSignalfaelle) {
    SCOPED_TRACE(f.name);
    TemporaeresVerzeichnis tmp;
    const std::string web = tmp / "web";
    BaueGrossenBaum(web);
    // Stopped before its 200th change, with "Ordner", the only entry of the
    // start directory, renamed and most of its 3000 entries still before it,
    // the run gets the signal; it acts on it once it goes on.
    const std::string fehlerdatei = tmp / "fehler.txt";
    const pid_t kind = StarteCliAngehalten({"-q", web}, 200, fehlerdatei);
    ASSERT_GT(kind, 0);
    const int status = SignalisiereUndWarte(kind, f.signal);
    ASSERT_TRUE(WIFEXITED(status)) << "vom Signal beendet statt angehalten";
    EXPECT_EQ(WEXITSTATUS(status), f.exitcode);
    const std::string fehler = LiesDatei(fehlerdatei);
    EXPECT_THAT(fehler, HasSubstr("linkfeger-cli: Lauf angehalten (" + std::string(f.name) + ")"));
    EXPECT_THAT(fehler, HasSubstr("linkfeger-cli: abgebrochen bei " + web +
                                  "/ordner; bis dahin "
                                  "wurden "));

    PruefeHaltZwischenEintraegen(web);
  }
}

// The run in a pipe whose reader goes away in the middle
// (`linkfeger-cli -v -a --journal j web | head`): it stops as for SIGHUP,
// says so on standard error, records the stop in its journal and ends with
// 141 instead of dying of SIGPIPE between two renames.
TEST(HaltesignaleProzess, LeserDerAusgabeGehtWeg) {
  TemporaeresVerzeichnis tmp;
  const std::string web = tmp / "web";
  const std::string journal = tmp / "j.jsonl";
  const std::string fehlerdatei = tmp / "fehler.txt";
  BaueGrossenBaum(web);
  int rohr[2];
  ASSERT_EQ(pipe2(rohr, O_CLOEXEC), 0);
  // Stopped before its 200th change, with most of the tree still before it.
  const pid_t kind =
      StarteCliAngehalten({"-v", "-a", "--journal", journal, web}, 200, fehlerdatei, rohr[1]);
  close(rohr[1]);
  ASSERT_GT(kind, 0);
  // The reader goes before the run's next line: every line after it fails.
  close(rohr[0]);
  ASSERT_EQ(kill(kind, SIGCONT), 0);
  int status = 0;
  ASSERT_EQ(waitpid(kind, &status, 0), kind);
  ASSERT_TRUE(WIFEXITED(status)) << "vom Signal " << WTERMSIG(status) << " beendet";
  EXPECT_EQ(WEXITSTATUS(status), 141);
  const std::string fehler = LiesDatei(fehlerdatei);
  EXPECT_THAT(fehler, HasSubstr("linkfeger-cli: Lauf angehalten (SIGPIPE); der Schritt, der "
                                "lief, ist fertig\n"));
  EXPECT_THAT(fehler, HasSubstr("linkfeger-cli: abgebrochen bei " + web + "/ordner; bis dahin "));
  const std::vector<std::string> zeilen = Zeilen(LiesDatei(journal));
  ASSERT_FALSE(zeilen.empty());
  const nlohmann::json ende = nlohmann::json::parse(zeilen.back());
  EXPECT_EQ(ende["art"], "ende");
  EXPECT_EQ(ende["angehalten"], "SIGPIPE");
  PruefeHaltZwischenEintraegen(web);
}

// The built program's --undo, stopped by a real signal from outside in the
// middle of a large directory: it stops between two entries with the
// signal's exit code, and a second --undo finishes the tree, exit 0, with
// what the first had done counted apart and not as a problem.
TEST(HaltesignaleProzess, UndoHaeltUndEinZweitesMachtWeiter) {
  for (const Signalfall& f : kSignalfaelle) {
    SCOPED_TRACE(f.name);
    TemporaeresVerzeichnis tmp;
    const std::string web = tmp / "web";
    const std::string journal = tmp / "j.jsonl";
    LegeVerzeichnisAn(web);
    LegeVerzeichnisAn(web + "/Ordner");
    for (int i = 0; i < 6000; ++i) {
      const std::string name = web + "/Ordner/Datei " + std::to_string(i);
      if (i % 10 == 0) {
        SchreibeDatei(name + ".HTM", "<A HREF=\"Datei " + std::to_string(i + 1) + ".TXT\">");
      } else {
        SchreibeDatei(name + ".TXT", std::to_string(i));
      }
    }
    const auto vorher = Abbild(web);
    std::string aus, fehler;
    ASSERT_EQ(RufeCliAuf({"-q", "--journal", journal, web}, &aus, &fehler), kFertig) << fehler;

    // Stopped before its 200th change, in the middle of the directory, with
    // the directory itself still to come, the undo gets the signal; it acts
    // on it once it goes on.
    const std::string fehlerdatei = tmp / "fehler.txt";
    const pid_t kind = StarteCliAngehalten({"--undo", journal}, 200, fehlerdatei);
    ASSERT_GT(kind, 0);
    const int status = SignalisiereUndWarte(kind, f.signal);
    ASSERT_TRUE(WIFEXITED(status)) << "vom Signal beendet statt angehalten";
    EXPECT_EQ(WEXITSTATUS(status), f.exitcode);
    const std::string ausgabe = LiesDatei(fehlerdatei);
    EXPECT_THAT(ausgabe, HasSubstr("Rückgängig gemacht: "));
    EXPECT_THAT(ausgabe, HasSubstr("linkfeger-cli: Rücknahme angehalten (" + std::string(f.name) +
                                   "); der Schritt, der lief, ist fertig."));
    EXPECT_EQ(ausgabe.find("Problem"), std::string::npos) << ausgabe;
    for (const std::string& name : Namen(web + "/ordner")) {
      EXPECT_EQ(name.find(".argh!"), std::string::npos) << name;
      EXPECT_EQ(name.find(".lfg.tmp"), std::string::npos) << name;
    }

    EXPECT_EQ(RufeCliAuf({"--undo", journal}, &aus, &fehler), kFertig) << fehler;
    EXPECT_EQ(fehler, "");
    EXPECT_THAT(aus, HasSubstr("bereits zurückgenommen"));
    EXPECT_EQ(Abbild(web), vorher);
    EXPECT_EQ(RufeCliAuf({"--undo", journal}, &aus, &fehler), kFertig) << fehler;
    EXPECT_THAT(aus, HasSubstr("Rückgängig gemacht: 0 Namen zurückbenannt und 0 Dateien"));
    EXPECT_EQ(Abbild(web), vorher);
  }
}

}  // namespace
}  // namespace linkfeger::test
