// linkfeger-cli's command logic, in process with string streams, on small
// trees in a temporary directory; and a few cases through the built program.
#include "cli/Kommandozeile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "cli/Aufruf.h"
#include "engine/EAFehler.h"
#include "support/FehlerDateisystem.h"
#include "support/SpeicherDateisystem.h"
#include "support/Testbaum.h"

namespace linkfeger::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Builds the closing sentence of a real run, newline included, so that tests can compare standard
// output exactly. The plural is fixed: Bericht(1, 0) gives "1 Dateien wurden umbenannt und 0 Links
// wurden angepasst." A dry run closes with other words, so its test spells them out.
std::string Bericht(int umbenannt, int links) {
  return "Konvertierung beendet. " + std::to_string(umbenannt) + " Dateien wurden umbenannt und " +
         std::to_string(links) + " Links wurden angepasst.\n";
}

// Gives every TEST_F a fresh directory on the real file system. Tests that need no tree, or keep
// theirs in a SpeicherDateisystem, belong to the suite KommandozeileOhneBaum instead.
class Kommandozeile : public ::testing::Test {
 protected:
  TemporaeresVerzeichnis tmp;
  // Must stay below tmp: members are initialised in the order of their declaration, and this one
  // uses tmp. The tests go on using this path after a run, so a run has to leave the start
  // directory's own name alone, capital letter and all.
  std::string web = tmp / "Web";
  void SetUp() override { LegeVerzeichnisAn(web); }
};

TEST(KommandozeileOhneBaum, VersionUndHilfe) {
  const Ergebnis v = Rufe({"--version"});
  EXPECT_EQ(v.code, kFertig);
  // The version macro is a string literal joined at compile time, so the expected text follows the
  // build.
  EXPECT_EQ(v.aus, "Linkfeger " LINKFEGER_PROJEKTVERSION "\n");
  EXPECT_EQ(v.fehler, "");

  const Ergebnis h = Rufe({"--help"});
  EXPECT_EQ(h.code, kFertig);
  EXPECT_EQ(h.fehler, "");
  EXPECT_EQ(Rufe({"-h"}).aus, h.aus);
  // Each entry is a piece of the help text as printed, with the short form and the name of the
  // argument. Rewording the help means changing the entry here as well.
  for (const char* option :
       {"-n, --dry-run", "-v, --verbose", "-q, --quiet", "--journal DATEI", "--undo DATEI",
        "--json", "--auch-hier", "--version", "130, 143, 129", "STARTVERZEICHNIS",
        "--pruefe [-v] [--json] VERZEICHNIS...", "--undo JOURNAL [-n] [-v] [--json] [VERZEICHNIS]",
        "--umleitungen DATEI", "--basis /PFAD/", "--aus-journal JOURNAL...", "-a, --alle-verweise",
        "--nur-tag-links"}) {
    EXPECT_THAT(h.aus, HasSubstr(option)) << option;
  }
}

// The man page lists what --help lists.
TEST(KommandozeileOhneBaum, HandbuchNenntJedeOptionDerHilfe) {
  // The path starts at LINKFEGER_QUELLE, so the test finds the man page whatever the working
  // directory is.
  std::ifstream datei(std::string(LINKFEGER_QUELLE) + "/doc/linkfeger-cli.1");
  ASSERT_TRUE(datei) << "doc/linkfeger-cli.1 fehlt";
  // The {} stands for a default-built iterator, which marks the end of the stream; the whole file
  // goes into one string.
  std::string handbuch((std::istreambuf_iterator<char>(datei)), {});
  // roff writes a minus as "\-".
  std::string klar;
  for (std::size_t i = 0; i < handbuch.size(); ++i) {
    // Skips the backslash alone; the minus is copied in the next round, so "\-\-json" becomes
    // "--json". A backslash before any other character stays, and the length check keeps the look
    // ahead inside the string.
    if (handbuch[i] == '\\' && i + 1 < handbuch.size() && handbuch[i + 1] == '-') continue;
    klar.push_back(handbuch[i]);
  }
  for (const char* text :
       {"--dry-run", "--verbose", "--quiet", "--journal", "--undo", "--json", "--auch-hier",
        "--help", "--version", "--alle-verweise", "--nur-tag-links", ".SH DESCRIPTION",
        ".SH OPTIONS", ".SH EXIT STATUS", ".SH EXAMPLES"}) {
    EXPECT_THAT(klar, HasSubstr(text)) << text;
  }
  for (const char* code : {"0", "1", "2", "3"}) {
    EXPECT_THAT(klar, HasSubstr(std::string(".B ") + code)) << "Rückgabewert " << code;
  }
  // Matched in roff form: .BR alternates bold and roman, which is why the separators stand in
  // quotes between the three codes.
  EXPECT_THAT(klar, HasSubstr(".BR 130 \", \" 143 \", \" 129"))
      << "die Rückgabewerte nach Signalen";
}

struct Aufruffehler {
  std::vector<std::string> argumente;
  // The start of the message, without the "linkfeger-cli: " that the loop puts in front. Where it
  // ends in a newline, it also fixes that nothing more follows on that line.
  const char* meldung;
};

TEST(KommandozeileOhneBaum, AufruffehlerGebenZweiUndEineDeutscheMeldung) {
  // The first row has no arguments at all. "--bla" and "-web" end in a newline right after the
  // option, so no suggestion may be offered for them, while near misses such as "--dry-rn" must
  // get one. "--umleitung=u" is quoted whole in the message, value included.
  const Aufruffehler faelle[] = {
      {{}, "Das Startverzeichnis fehlt."},
      {{"--bla", "x"}, "unbekannte Option --bla\n"},
      {{"-n", "-web"}, "unbekannte Option -web\n"},
      {{"--dry-rn", "x"}, "unbekannte Option --dry-rn; gemeint: --dry-run?\n"},
      {{"x", "--jurnal", "j"}, "unbekannte Option --jurnal; gemeint: --journal?\n"},
      {{"--verbos", "x"}, "unbekannte Option --verbos; gemeint: --verbose?\n"},
      {{"--pruefen", "x"}, "unbekannte Option --pruefen; gemeint: --pruefe?\n"},
      {{"--umleitung=u", "x"}, "unbekannte Option --umleitung=u; gemeint: --umleitungen?\n"},
      {{"--journal", "a", "--journal", "b", "x"},
       "Die Option --journal darf nur einmal stehen, nicht 2-mal."},
      {{"--umleitungen", "a", "x", "--umleitungen", "b"},
       "Die Option --umleitungen darf nur einmal stehen, nicht 2-mal."},
      {{"--umleitungen", "a", "--basis", "/a/", "--basis", "/b/", "x"},
       "Die Option --basis darf nur einmal stehen, nicht 2-mal."},
      {{"--undo", "a", "--undo", "b"}, "Die Option --undo darf nur einmal stehen, nicht 2-mal."},
      {{"--pruefe"}, "--pruefe braucht ein Verzeichnis."},
      {{"--pruefe", "-n", "x"}, "--pruefe verändert nichts und nimmt nur -v, -q und --json dazu."},
      {{"--journal", "j", "a", "b"}, "Ein Journal gehört zu einem Lauf"},
      {{"x", "--journal"}, "Die Option --journal braucht einen Dateinamen."},
      {{"--undo"}, "Die Option --undo braucht einen Dateinamen."},
      {{"--undo", "j", "x", "y"}, "--undo nimmt höchstens ein Verzeichnis"},
      {{"--undo", "j", "--journal", "k"}, "--undo und --journal passen nicht zusammen."},
      {{"-n", "--journal", "j", "x"}, "Ein Probelauf schreibt kein Journal"},
      {{"-a", "--nur-tag-links", "x"}, "-a (--alle-verweise) und --nur-tag-links widersprechen"},
      {{"--pruefe", "x", "--nur-tag-links"}, "--pruefe verändert nichts"},
      {{"--undo", "j", "--nur-tag-links"}, "--nur-tag-links gilt nur für eine Umwandlung."},
      {{"--umleitungen", "u", "--aus-journal", "j", "--nur-tag-links"},
       "--nur-tag-links gilt nur für eine Umwandlung."},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.meldung);
    const Ergebnis e = Rufe(fall.argumente);
    EXPECT_EQ(e.code, kFalscherAufruf);
    // A wrong call writes to standard error only, so a script that reads standard output gets
    // nothing from it.
    EXPECT_EQ(e.aus, "");
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". The same form is used for the other messages whose first words matter.
    EXPECT_EQ(e.fehler.rfind(std::string("linkfeger-cli: ") + fall.meldung, 0), 0u) << e.fehler;
    EXPECT_THAT(e.fehler, HasSubstr("--help"));
  }
}

TEST_F(Kommandozeile, StartverzeichnisFehltOderIstKeinsGibtZweiUndRuehrtNichtsAn) {
  SchreibeDatei(tmp / "Datei.HTM", "<A HREF=\"X.HTM\">");
  // Taken of the whole temporary directory, not just of web, so that something created beside the
  // named path would show up too.
  const auto vorher = Abbild(tmp.Pfad());
  struct Fall {
    std::vector<std::string> argumente;
    std::string meldung;
  };
  // The path comes back just as it was typed, including the slash after "Datei.HTM/". An empty
  // string counts as a given argument, not as a missing one: it is reported as not found, with
  // nothing between the two colons.
  const Fall faelle[] = {
      {{tmp / "Fehlt"},
       "linkfeger-cli: " + (tmp / "Fehlt") + ": Startverzeichnis nicht gefunden\n"},
      {{"-n", tmp / "Fehlt"},
       "linkfeger-cli: " + (tmp / "Fehlt") + ": Startverzeichnis nicht gefunden\n"},
      {{tmp / "Datei.HTM"}, "linkfeger-cli: " + (tmp / "Datei.HTM") + ": ist kein Verzeichnis\n"},
      {{tmp / "Datei.HTM/"}, "linkfeger-cli: " + (tmp / "Datei.HTM/") + ": ist kein Verzeichnis\n"},
      {{""}, "linkfeger-cli: : Startverzeichnis nicht gefunden\n"},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.meldung);
    const Ergebnis e = Rufe(fall.argumente);
    EXPECT_EQ(e.code, kFalscherAufruf);
    // Compared in full: unlike the errors in the options, a bad start directory brings no pointer
    // to --help, although the exit code is the same.
    EXPECT_EQ(e.fehler, fall.meldung);
    EXPECT_EQ(e.aus, "");
  }
  EXPECT_EQ(Abbild(tmp.Pfad()), vorher);
}

// "--" ends the options: what follows is a start directory, whatever its
// first character.
TEST_F(Kommandozeile, NachDoppelstrichIstJedesArgumentEinStartverzeichnis) {
  const std::string strich = tmp / "-web";
  LegeVerzeichnisAn(strich);
  SchreibeDatei(strich + "/Foto 1.JPG", "x");
  // The working directory belongs to the whole process, so it is kept here and restored at the end
  // for the tests that follow.
  const std::string vorher = std::filesystem::current_path();
  // The test needs a relative argument: the full path of the directory begins with a slash, and
  // only the bare "-web" could be taken for an option.
  ASSERT_EQ(chdir(tmp.Pfad().c_str()), 0);
  const Ergebnis e = Rufe({"-v", "--", "-web"});
  EXPECT_EQ(e.code, kFertig) << e.fehler;
  EXPECT_THAT(e.aus, HasSubstr("umbenannt: -web/Foto 1.JPG → -web/foto1.jpg"));
  EXPECT_EQ(Art(strich + "/foto1.jpg"), 'f');
  // After "--" even a real option is a directory name; none called "--json" exists here, so the
  // call fails on the directory and not on a missing argument.
  const Ergebnis weiter = Rufe({"--", "--json"});
  EXPECT_EQ(weiter.code, kFalscherAufruf);
  EXPECT_EQ(weiter.fehler, "linkfeger-cli: --json: Startverzeichnis nicht gefunden\n");
  // Reached even if a check above fails, since those use EXPECT, which does not leave the test. An
  // ASSERT in between would leave the process inside the temporary directory.
  ASSERT_EQ(chdir(vorher.c_str()), 0);
}

// Several start directories: each is converted in turn with a report of its
// own, one that cannot be converted does not stop the others, and the exit
// code is the worst: an I/O error before a missing start before problems.
TEST_F(Kommandozeile, MehrereStartverzeichnisseJedesMitBerichtDerSchlimmsteCode) {
  // Three of the four outcomes: one tree converts cleanly, one holds two names that clash, and one
  // stops with an I/O error. The fourth, a start directory that does not exist, is named below.
  const std::string gut = tmp / "Gut", kollision = tmp / "Kollision", kaputt = tmp / "Kaputt";
  for (const auto& d : {gut, kollision, kaputt}) LegeVerzeichnisAn(d);
  SchreibeDatei(gut + "/A.JPG", "a");
  SchreibeDatei(kollision + "/Foto 1.jpg", "a");
  // Both the blank and the § fall away when a name is cleaned, so the two files here want the same
  // name, foto1.jpg.
  SchreibeDatei(kollision + "/Foto§1.jpg", "b");
  SchreibeDatei(kaputt + "/Index.HTM", "<A HREF=\"X.JPG\">");
  // A directory occupies the name of the work file that rewriting index.htm needs, so creating
  // that file fails.
  LegeVerzeichnisAn(kaputt + "/index.htm.lfg.tmp");
  const std::string fehlt = tmp / "Fehlt";
  struct Fall {
    std::vector<std::string> starts;
    int code;
  };
  // The constants have the values 1 for an I/O error, 2 for a wrong call and 3 for problems left,
  // so the worst code is not the largest number. The rows with a missing directory and a clash
  // appear in both orders to show that the order of the arguments does not matter.
  const Fall faelle[] = {
      {{gut, web}, kFertig},
      {{kollision, gut}, kProblemeGeblieben},
      {{fehlt, kollision}, kFalscherAufruf},
      {{kollision, fehlt}, kFalscherAufruf},
      {{kaputt, fehlt, kollision}, kEAFehler},
      {{kollision, kaputt}, kEAFehler},
  };
  for (const Fall& fall : faelle) {
    std::string aufruf;
    for (const auto& s : fall.starts) aufruf += s + " ";
    SCOPED_TRACE(aufruf);
    // Dry runs only, because the rows share the same trees: a real run would rename the files and
    // change what the next row finds.
    std::vector<std::string> argumente{"-n"};
    argumente.insert(argumente.end(), fall.starts.begin(), fall.starts.end());
    const Ergebnis e = Rufe(argumente);
    EXPECT_EQ(e.code, fall.code) << e.fehler;
    std::size_t ab = 0;
    for (const auto& s : fall.starts) {
      const std::size_t kopf = e.aus.find("Startverzeichnis " + s + ":\n", ab);
      ASSERT_NE(kopf, std::string::npos) << e.aus;
      // The next search begins behind this header, so the headers must appear in the order of the
      // arguments. Even a start directory that failed has one.
      ab = kopf + 1;
    }
  }

  // Each run really happens, one after the other.
  const Ergebnis e = Rufe({"--json", gut, kollision});
  EXPECT_EQ(e.code, kProblemeGeblieben);
  EXPECT_EQ(Art(gut + "/a.jpg"), 'f');
  EXPECT_EQ(Art(kollision + "/foto1.jpg"), 'f');
  // --json: one document, with one report per start directory, in order.
  const auto j = nlohmann::json::parse(e.aus);
  // With several start directories the reports sit in "berichte" under one outer document; with a
  // single one, fields such as "bericht" and "probleme" are at the top level, as the tests further
  // down read them.
  EXPECT_EQ(j["art"], "konvertierungen");
  EXPECT_EQ(j["exitcode"], kProblemeGeblieben);
  std::vector<std::string> starts;
  for (const auto& bericht : j["berichte"]) starts.push_back(bericht["start"]);
  EXPECT_EQ(starts, (std::vector<std::string>{gut, kollision}));
}

TEST_F(Kommandozeile, NormalerBaumGibtNullUndDenBericht) {
  SchreibeDatei(web + "/index.html", "<a href=\"bild.jpg\">");
  SchreibeDatei(web + "/bild.jpg", "x");
  const Ergebnis e = Rufe({web});
  EXPECT_EQ(e.code, kFertig);
  // The names and the link are clean already, so both counts stay at zero and the page is not
  // counted as adapted.
  EXPECT_EQ(e.aus, Bericht(0, 0));
  EXPECT_EQ(e.fehler, "");
}

TEST_F(Kommandozeile, VollstaendigUmgewandeltGibtNull) {
  LegeVerzeichnisAn(web + "/Bilder");
  SchreibeDatei(web + "/Bilder/Foto 1.JPG", "x");
  SchreibeDatei(web + "/Über uns.HTM", "<A HREF=\"Bilder/Foto 1.JPG\">");
  const Ergebnis e = Rufe({web});
  EXPECT_EQ(e.code, kFertig) << e.fehler;
  // The three renames are the directory Bilder, the photo in it and the page; a directory counts
  // like a file.
  EXPECT_EQ(e.aus, Bericht(3, 1));
  EXPECT_EQ(e.fehler, "");
  // The link is cleaned part by part, directory and file name alike, to match the new names on
  // disk; the tag and attribute names turn to lower case with it. In the page's own name the Ü
  // becomes "ue" and the blank is dropped.
  EXPECT_EQ(LiesDatei(web + "/ueberuns.htm"), "<a href=\"bilder/foto1.jpg\">");
  EXPECT_EQ(Art(web + "/bilder/foto1.jpg"), 'f');
}

TEST_F(Kommandozeile, KollisionGibtDreiUndNenntDenVorlaeufigenNamen) {
  SchreibeDatei(web + "/Foto 1.jpg", "a");
  SchreibeDatei(web + "/Foto§1.jpg", "b");
  const Ergebnis e = Rufe({web});
  EXPECT_EQ(e.code, kProblemeGeblieben);
  // The file left as foto1.jpg.argh! counts as renamed as well, hence two and not one.
  EXPECT_EQ(e.aus, Bericht(2, 0));
  EXPECT_THAT(e.fehler, HasSubstr("linkfeger-cli: 1 Problem ist geblieben:\n")) << e.fehler;
  EXPECT_THAT(e.fehler, HasSubstr("unter vorläufigem Namen geblieben: " + web +
                                  "/foto1.jpg.argh! (" + web + "/foto1.jpg: Name schon vergeben)"))
      << e.fehler;
}

// The clash stays in view: a second run, its dry run and --pruefe list it
// and end with 3, not with "0 Dateien wurden umbenannt" and 0.
TEST_F(Kommandozeile, KollisionEinesFruherenLaufsGibtWiederDrei) {
  SchreibeDatei(web + "/Foto 1.jpg", "a");
  SchreibeDatei(web + "/Foto§1.jpg", "b");
  const Ergebnis erster = Rufe({web});
  // Whichever the directory yields first takes the name.
  const bool zweiterBleibt = LiesDatei(web + "/foto1.jpg.argh!") == "b";
  const std::string bleibt = zweiterBleibt ? "Foto§1.jpg" : "Foto 1.jpg";
  const std::string nimmt = zweiterBleibt ? "Foto 1.jpg" : "Foto§1.jpg";
  EXPECT_THAT(erster.fehler, HasSubstr("Namenskonflikt: „" + bleibt + "“ und „" + nimmt +
                                       "“ heißen bereinigt beide foto1.jpg, Verweise auf „" +
                                       bleibt + "“ führen jetzt zu „" + nimmt + "“"))
      << erster.fehler;
  const std::string gemeldet = "Namenskonflikt von einem früheren Lauf: " + web +
                               "/foto1.jpg.argh! steht neben " + web + "/foto1.jpg";
  // The first entry spells out its type because the element type of the list is deduced from it;
  // the other two braces are then turned into vectors as well.
  for (const std::vector<std::string>& aufruf :
       {std::vector<std::string>{web}, {"-n", web}, {"--pruefe", web}}) {
    SCOPED_TRACE(aufruf.front());
    const Ergebnis e = Rufe(aufruf);
    EXPECT_EQ(e.code, kProblemeGeblieben);
    EXPECT_THAT(e.fehler, HasSubstr(gemeldet)) << e.fehler;
  }
  // The leftover is reported but not renamed again, since foto1.jpg is still taken. When the
  // wanted name is free, a leftover is finished instead, as a later test shows.
  EXPECT_EQ(Rufe({web}).aus, Bericht(0, 0));
  const Ergebnis json = Rufe({"--json", web});
  const auto dokument = nlohmann::json::parse(json.aus);
  ASSERT_EQ(dokument["probleme"].size(), 1u) << json.aus;
  // A kind of its own, so that a script can tell an old clash from one made in this run, which is
  // listed as "vorlaeufiger_name".
  EXPECT_EQ(dokument["probleme"][0]["art"], "namenskonflikt_frueher");
}

TEST_F(Kommandozeile, NamenOhneErgebnisGebenDrei) {
  // The name consists only of characters that cleaning removes, so nothing would remain; the file
  // then keeps the name it has.
  SchreibeDatei(web + "/§§", "a");
  const Ergebnis e = Rufe({web});
  EXPECT_EQ(e.code, kProblemeGeblieben);
  EXPECT_THAT(e.fehler, HasSubstr("Name ergibt bereinigt nichts und bleibt: " + web + "/§§"))
      << e.fehler;
}

TEST_F(Kommandozeile, EAFehlerGibtEinsUndSeineMeldung) {
  // A directory where the work file must go: creating it fails.
  SchreibeDatei(web + "/Index.HTM", "<A HREF=\"X.JPG\">");
  LegeVerzeichnisAn(web + "/index.htm.lfg.tmp");
  // The dry run has to come first: the real run gets as far as renaming Index.HTM before it fails,
  // and the tree would no longer be the same for a second pass.
  for (const bool probe : {true, false}) {
    SCOPED_TRACE(probe ? "Probelauf" : "Lauf");
    std::vector<std::string> argumente{web};
    if (probe) argumente.insert(argumente.begin(), "-n");
    const Ergebnis e = Rufe(argumente);
    EXPECT_EQ(e.code, kEAFehler);
    // An aborted run prints no closing sentence; the counts so far are part of the message on
    // standard error.
    EXPECT_EQ(e.aus, "");
    EXPECT_EQ(e.fehler.rfind("linkfeger-cli: E/A-Fehler 1017\n", 0), 0u) << e.fehler;
    // The page is named by its new name in both passes, though in the dry run it still lies on the
    // disk as Index.HTM.
    EXPECT_THAT(e.fehler, HasSubstr("abgebrochen bei " + web +
                                    "/index.htm (Anlegen der Arbeitsdatei: Name schon vergeben)"))
        << e.fehler;
    EXPECT_THAT(e.fehler,
                HasSubstr(probe ? "Nichts wurde verändert." : "bis dahin wurden 1 Dateien"))
        << e.fehler;
  }
}

TEST_F(Kommandozeile, ZuLangerTemporaernameLaesstDieSeiteUnberuehrt) {
  // The temporary name is too long, so the page keeps its name; under the
  // new one there is nothing to rewrite. A dry run tells it before anything
  // changes.
  const std::string lang = std::string(251, 'A') + ".HTM";
  SchreibeDatei(web + "/" + lang, "<A HREF=\"X.HTM\">");
  const auto vorher = Abbild(web);
  const Ergebnis probe = Rufe({"-n", web});
  EXPECT_EQ(probe.code, kProblemeGeblieben) << probe.fehler;
  // "Komisch" begins the message about a page that cannot be opened. It would appear here if the
  // run looked for the page under a name it never got.
  EXPECT_THAT(probe.fehler, Not(HasSubstr("Komisch"))) << probe.fehler;
  EXPECT_EQ(Abbild(web), vorher);

  const Ergebnis e = Rufe({web});
  EXPECT_EQ(e.code, kProblemeGeblieben) << e.fehler;
  EXPECT_THAT(e.fehler, Not(HasSubstr("Komisch"))) << e.fehler;
  EXPECT_THAT(e.fehler, HasSubstr("nicht umbenannt: " + web + "/" + lang)) << e.fehler;
  // Holds for the real run too: a page that could not be renamed is not rewritten either, so its
  // link still points to X.HTM.
  EXPECT_EQ(Abbild(web), vorher);
}

// A page that would turn into a hidden file is renamed, and says so; so does
// a directory left under its temporary name, whose contents stay as they are.
TEST(KommandozeileOhneBaum, PunktnameUndUnverwandelterInhaltSindProbleme) {
  // Passed to Rufe as its second argument, this tree in memory takes the place of the disk.
  SpeicherDateisystem speicher;
  // The three bytes are the euro sign in UTF-8. Cleaning drops it, which leaves ".html".
  speicher.LegeDateiAn("/web/\xE2\x82\xAC.html", "x");
  // This name had its dot from the start and must not be reported; the exact list of kinds below
  // would show an extra entry.
  speicher.LegeDateiAn("/web/.htaccess", "y");
  speicher.LegeDateiAn("/web/bilder/Foto.JPG", "a");
  // Bilder wants the name bilder, which another directory holds, so it ends up as bilder.argh!.
  // Links to bilder lead to the other directory, and the files inside this one stay unconverted.
  speicher.LegeDateiAn("/web/Bilder/Foto.JPG", "b");
  const Ergebnis e = Rufe({"--json", "/web"}, &speicher);
  EXPECT_EQ(e.code, kProblemeGeblieben);
  EXPECT_EQ(speicher.Inhalt("/web/.html"), "x");
  const auto j = nlohmann::json::parse(e.aus);
  std::vector<std::string> arten, texte;
  for (const auto& p : j["probleme"]) {
    arten.push_back(p["art"]);
    texte.push_back(p["text"]);
  }
  // Compares number and order as well as the kinds, so a change in the order of reporting shows up
  // here.
  EXPECT_EQ(arten, (std::vector<std::string>{"name_mit_punkt", "vorlaeufiger_name"}));
  ASSERT_EQ(texte.size(), 2u);
  EXPECT_EQ(texte[0], "Name beginnt jetzt mit einem Punkt: /web/.html (vorher \xE2\x82\xAC.html)");
  EXPECT_THAT(texte[1], HasSubstr("/web/bilder.argh!")) << texte[1];
  EXPECT_THAT(texte[1], HasSubstr("Inhalt nicht umgewandelt")) << texte[1];
}

// What a cut-off run left is finished, and both forms of the report tell it.
TEST(KommandozeileOhneBaum, FortgesetztImBerichtUndImJson) {
  for (const bool json : {false, true}) {
    SpeicherDateisystem speicher;
    // A name with the temporary suffix and no bild.gif beside it: the wanted name is free, so the
    // run only has to take the suffix off. That counts as done, not as a problem, hence the exit
    // code 0.
    speicher.LegeDateiAn("/web/bild.gif.argh!", "b");
    const Ergebnis e = Rufe(
        json ? std::vector<std::string>{"--json", "/web"} : std::vector<std::string>{"-v", "/web"},
        &speicher);
    EXPECT_EQ(e.code, kFertig) << e.fehler;
    EXPECT_EQ(speicher.Inhalt("/web/bild.gif"), "b");
    if (json) {
      // In JSON the entry gives bare names, while the text form prints full paths.
      const auto j = nlohmann::json::parse(e.aus);
      ASSERT_EQ(j["fortgesetzt"].size(), 1u) << j.dump();
      EXPECT_EQ(j["fortgesetzt"][0]["alt"], "bild.gif.argh!");
      EXPECT_EQ(j["fortgesetzt"][0]["neu"], "bild.gif");
      EXPECT_EQ(j["fortgesetzt"][0]["ergebnis"], "fortgesetzt");
    } else {
      EXPECT_THAT(e.aus, HasSubstr("fortgesetzt: /web/bild.gif.argh! → /web/bild.gif\n")) << e.aus;
    }
  }
}

TEST(KommandozeileOhneBaum, KomischMeldungAufDerStandardfehlerausgabe) {
  // A page that cannot be opened: the message first, then the error that
  // ends the run, naming the page and the step.
  SpeicherDateisystem speicher;
  speicher.LegeDateiAn("/web/Index.HTM", "<A HREF=\"X.HTM\">");
  FehlerDateisystem fs(speicher);
  // A hundred failures rather than one, so that the page stays unreadable even if it is opened
  // more than once.
  fs.LasseScheitern(Aufruf::kOeffneZumLesen, 1, EACCES, 100);
  const Ergebnis e = Rufe({"/web"}, &fs);
  EXPECT_EQ(e.code, kEAFehler);
  EXPECT_EQ(
      e.fehler.rfind("linkfeger-cli: Komisch... ich kann /web/index.htm nicht öffnen...?\n", 0), 0u)
      << e.fehler;
  EXPECT_THAT(e.fehler, HasSubstr("abgebrochen bei /web/index.htm (Öffnen: keine Berechtigung);"))
      << e.fehler;
}

// An I/O error that ends the run says its step and its cause in words; the
// JSON report names the errno, for a script that does not read German.
TEST(KommandozeileOhneBaum, AbbruchNenntDieUrsache) {
  struct Fall {
    const char* name;
    Aufruf aufruf;
    int fehler;
    int anzahl;
    // Step and cause in one text, divided by a colon. The message on standard error shows it
    // whole; the JSON report carries only the step, which the test cuts out at the colon.
    const char* grund;
    const char* errno_name;
    // The number in the report, which need not be the errno. In the last row it is 1000 plus the
    // errno, so 1005 where EIO is 5; the other rows have codes of their own.
    int code;
  };
  const Fall faelle[] = {
      {"Seite unlesbar", Aufruf::kOeffneZumLesen, EACCES, 100, "Öffnen: keine Berechtigung",
       "EACCES", kDateiNichtOffen},
      {"Platte voll", Aufruf::kSchreibe, ENOSPC, 1, "Umschreiben: kein Platz mehr auf dem Gerät",
       "ENOSPC", 101},
      {"nur lesbar", Aufruf::kErzeugeZumSchreiben, EROFS, 1,
       "Anlegen der Arbeitsdatei: Dateisystem nur lesbar", "EROFS", 5},
      {"Lesefehler", Aufruf::kLies, EIO, 1, "Umschreiben: Ein-/Ausgabefehler", "EIO", 1000 + EIO},
  };
  for (const Fall& f : faelle) {
    for (const bool json : {false, true}) {
      SCOPED_TRACE(std::string(f.name) + (json ? " --json" : ""));
      SpeicherDateisystem speicher;
      speicher.LegeDateiAn("/web/Index.HTM", "<A HREF=\"X.HTM\">");
      FehlerDateisystem fs(speicher);
      fs.LasseScheitern(f.aufruf, 1, f.fehler, f.anzahl);
      const Ergebnis e =
          Rufe(json ? std::vector<std::string>{"--json", "/web"} : std::vector<std::string>{"/web"},
               &fs);
      EXPECT_EQ(e.code, kEAFehler);
      // Two lines in a fixed order: first the text for the code, then the place, the step and the
      // cause. They go to standard error with --json as well, which is why this check comes before
      // the text run leaves the loop.
      EXPECT_THAT(e.fehler, HasSubstr("linkfeger-cli: " + EAFehlertext(f.code) +
                                      "\nlinkfeger-cli: "
                                      "abgebrochen bei /web/index.htm (" +
                                      f.grund + "); bis dahin"))
          << e.fehler;
      if (!json) continue;
      const auto j = nlohmann::json::parse(e.aus);
      EXPECT_EQ(j["fehler"]["code"], f.code);
      EXPECT_EQ(j["fehler"]["fehler"], f.errno_name);
      // For example "Öffnen: keine Berechtigung" is cut to "Öffnen".
      EXPECT_EQ(j["fehler"]["schritt"],
                std::string(f.grund).substr(0, std::string(f.grund).find(':')));
    }
  }
}

// A problem that a failed host call left names its errno in the JSON list.
TEST(KommandozeileOhneBaum, ProblemeNennenDenSystemfehler) {
  // Both tuples must have the same types, or the type of the braced list could not be deduced.
  for (const auto& [fehler, name, text] : {std::tuple{EROFS, "EROFS", "Dateisystem nur lesbar"},
                                           std::tuple{EACCES, "EACCES", "keine Berechtigung"}}) {
    SCOPED_TRACE(name);
    SpeicherDateisystem speicher;
    speicher.LegeDateiAn("/web/Foto.JPG", "x");
    speicher.LegeDateiAn("/web/Ohne.txt", "x");
    FehlerDateisystem fs(speicher);
    // Ten failures cover both files, even when a straight rename is followed by a try through the
    // temporary name, which makes two failed calls for each file.
    fs.LasseScheitern(Aufruf::kBenenneUm, 1, fehler, 10);
    const Ergebnis e = Rufe({"--json", "/web"}, &fs);
    EXPECT_EQ(e.code, kProblemeGeblieben);
    const auto j = nlohmann::json::parse(e.aus);
    // Both names contain a capital letter and so need a rename, which gives one problem for each
    // file.
    ASSERT_EQ(j["probleme"].size(), 2u) << j["probleme"].dump();
    for (const auto& p : j["probleme"]) {
      EXPECT_EQ(p["art"], "umbenennung_fehlgeschlagen");
      EXPECT_EQ(p["fehler"], name);
      EXPECT_THAT(p["text"].get<std::string>(), HasSubstr(std::string("(") + text + ")"));
    }
    EXPECT_THAT(e.fehler, HasSubstr(std::string("(") + text + ")")) << e.fehler;
  }
}

TEST_F(Kommandozeile, StartMitSchraegstrichAmEnde) {
  SchreibeDatei(web + "/Foto.JPG", "x");
  const Ergebnis e = Rufe({"-v", web + "/"});
  EXPECT_EQ(e.code, kFertig) << e.fehler;
  // A slash is put between the start directory as typed and the entry, so "Web/" leads to
  // "Web//Foto.JPG". POSIX treats repeated slashes as one, and the check below finds the file
  // under the plain path.
  EXPECT_THAT(e.aus, HasSubstr("umbenannt: " + web + "//Foto.JPG → " + web + "//foto.jpg\n"))
      << e.aus;
  EXPECT_EQ(Art(web + "/foto.jpg"), 'f');
}

TEST(KommandozeileOhneBaum, WurzelAlsStartverzeichnis) {
  SpeicherDateisystem fs;
  fs.LegeDateiAn("/Foto.JPG", "x");
  fs.LegeVerzeichnisAn("/Bilder");
  // "/" is refused unless the caller insists.
  EXPECT_EQ(Rufe({"-v", "/"}, &fs).code, kFalscherAufruf);
  const Ergebnis e = Rufe({"-v", "--auch-hier", "/"}, &fs);
  EXPECT_EQ(e.code, kFertig) << e.fehler;
  // The root is a slash already and gets another one before the entry, hence the double slash.
  EXPECT_THAT(e.aus, HasSubstr("umbenannt: //Foto.JPG → //foto.jpg\n")) << e.aus;
  // Baum marks directories with a slash at the end, so the set shows that the directory was
  // renamed and is still a directory.
  EXPECT_EQ(fs.Baum("/"), (std::set<std::string>{"bilder/", "foto.jpg"}));
}

// The walk passes over a directory it cannot list; the command says so,
// with a journal as without.
TEST(KommandozeileOhneBaum, UnlesbaresVerzeichnisGibtDrei) {
  for (const bool mitJournal : {false, true}) {
    SCOPED_TRACE(mitJournal ? "mit Journal" : "ohne Journal");
    SpeicherDateisystem speicher;
    speicher.LegeDateiAn("/web/Bilder/A.JPG", "x");
    speicher.LegeDateiAn("/web/Texte/B.TXT", "x");
    speicher.LegeDateiAn("/web/Texte/Unter/D.TXT", "x");
    speicher.LegeDateiAn("/web/Texte/C.TXT", "x");
    speicher.LegeDateiAn("/web/Noten/E.TXT", "x");
    speicher.LegeDateiAn("/web/Noten/F.TXT", "x");
    FehlerDateisystem fs(speicher);
    // The three faults name the directories in lower case, because a directory has its new name by
    // the time it is listed. This one fails at the start, so nothing of it is read; the other two
    // break off midway and must be reported as read in part.
    fs.LasseScheitern(Aufruf::kListeAuf, 1, EACCES, 1, "/web/bilder");
    // After its subdirectory: the directory begun last lies below.
    fs.LasseAuflistungAbbrechen(1, 2, EIO, "/web/texte");
    fs.LasseAuflistungAbbrechen(1, 1, ENOENT, "/web/noten");
    TemporaeresVerzeichnis tmp;
    std::vector<std::string> argumente{"/web"};
    if (mitJournal) argumente = {"--journal", tmp / "j.jsonl", "/web"};
    const Ergebnis e = Rufe(argumente, &fs);
    EXPECT_EQ(e.code, kProblemeGeblieben);
    EXPECT_THAT(e.fehler, HasSubstr("Verzeichnis nicht gelesen, sein Inhalt bleibt, wie er ist: "
                                    "/web/bilder (keine Berechtigung)"))
        << e.fehler;
    // The message must name /web/texte itself and not its subdirectory, although the listing of
    // the subdirectory was begun later.
    EXPECT_THAT(e.fehler,
                HasSubstr("Verzeichnis nur zum Teil gelesen, der Rest bleibt, wie er ist: "
                          "/web/texte (Ein-/Ausgabefehler)"))
        << e.fehler;
    // Even an error that means "not there" is reported when it ends a listing halfway; it must not
    // pass for the normal end of the directory.
    EXPECT_THAT(e.fehler, HasSubstr("Verzeichnis nur zum Teil gelesen, der Rest bleibt, "
                                    "wie er ist: /web/noten (nicht vorhanden)"))
        << e.fehler;
  }
}

// A directory whose rename failed is looked for under its new name, where
// there is nothing or a file: only the rename is listed.
TEST(KommandozeileOhneBaum, VerzeichnisOhneNeuenNamenNurEinmalGemeldet) {
  struct Fall {
    const char* name;
    bool dateiImWeg;  ///< a file holds the new name; else the rename fails
    const char* art;
  };
  const Fall faelle[] = {
      {"erste Umbenennung gescheitert", false, "umbenennung_fehlgeschlagen"},
      {"neuer Name ist eine Datei", true, "vorlaeufiger_name"},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    SpeicherDateisystem speicher;
    speicher.LegeDateiAn("/web/Bilder/A.JPG", "x");
    // With the file in the way the directory ends up under its temporary name; without it the
    // failed renames leave it as Bilder.
    if (fall.dateiImWeg) speicher.LegeDateiAn("/web/bilder", "x");
    FehlerDateisystem fs(speicher);
    // The straight rename and the first of the two through the temporary name.
    if (!fall.dateiImWeg) fs.LasseScheitern(Aufruf::kBenenneUm, 1, EACCES, 2, "/web/Bilder");
    const Ergebnis e = Rufe({"--json", "/web"}, &fs);
    EXPECT_EQ(e.code, kProblemeGeblieben);
    const auto j = nlohmann::json::parse(e.aus);
    // Exactly one entry: a second one, for a directory that could not be read under the name
    // bilder, would only repeat the same trouble.
    ASSERT_EQ(j["probleme"].size(), 1u) << e.aus;
    EXPECT_EQ(j["probleme"][0]["art"], fall.art);
  }
}

TEST_F(Kommandozeile, ProbelaufSagtDassNichtsVeraendertWurde) {
  SchreibeDatei(web + "/Seite.HTM", "<A HREF=\"Foto.JPG\">");
  SchreibeDatei(web + "/Foto.JPG", "x");
  const auto vorher = Abbild(web);
  const Ergebnis e = Rufe({"-n", "-v", web});
  EXPECT_EQ(e.code, kFertig) << e.fehler;
  EXPECT_EQ(Abbild(web), vorher);
  // The order of the entries is the file system's.
  for (const std::string& zeile :
       {"umbenennen: " + web + "/Foto.JPG → " + web + "/foto.jpg\n",
        "umbenennen: " + web + "/Seite.HTM → " + web + "/seite.htm\n" + "anpassen: " + web +
            "/seite.htm (1 Link)\n" + "    <A HREF=\"Foto.JPG\"> → <a href=\"foto.jpg\">\n"}) {
    EXPECT_THAT(e.aus, HasSubstr(zeile)) << e.aus;
  }
  const std::string schluss =
      "Probelauf beendet. 2 Dateien würden umbenannt und 1 Links würden "
      "angepasst. Auf der Platte wurde nichts verändert.\n";
  // Guards the subtraction below: with a shorter output the unsigned difference would wrap round
  // and substr would throw.
  ASSERT_GE(e.aus.size(), schluss.size());
  EXPECT_EQ(e.aus.substr(e.aus.size() - schluss.size()), schluss);
}

TEST_F(Kommandozeile, AusfuehrlichListetUmbenennungenUndDateien) {
  // A.gif does not exist, yet its link is cleaned and counted like the other one, which makes two
  // links.
  SchreibeDatei(web + "/Seite.HTM", "<A HREF=\"Foto.JPG\"><img src=\"A.gif\">");
  const Ergebnis e = Rufe({"-v", web});
  EXPECT_EQ(e.code, kFertig) << e.fehler;
  EXPECT_THAT(e.aus, HasSubstr("umbenannt: " + web + "/Seite.HTM → " + web + "/seite.htm\n"));
  EXPECT_THAT(e.aus, HasSubstr("angepasst: " + web + "/seite.htm (2 Links)\n"));
  EXPECT_EQ(e.aus.find("<A HREF"), std::string::npos) << "Tags nur im Probelauf";
}

TEST_F(Kommandozeile, JsonIstEinDokumentAufDerStandardausgabe) {
  SchreibeDatei(web + "/Foto 1.jpg", "a");
  SchreibeDatei(web + "/Foto§1.jpg", "b");
  SchreibeDatei(web + "/Seite.HTM", "<A HREF=\"Foto 1.jpg\">");
  // The byte E9 is é in Latin-1 but not valid UTF-8 on its own, and a JSON string has to be valid
  // UTF-8.
  SchreibeDatei(web + std::string("/Caf\xe9.txt"), "Latin-1");
  const Ergebnis e = Rufe({"--json", "-v", web});
  EXPECT_EQ(e.code, kProblemeGeblieben);
  const auto j = nlohmann::json::parse(e.aus);
  EXPECT_EQ(j["programm"], "Linkfeger " LINKFEGER_PROJEKTVERSION);
  EXPECT_EQ(j["bericht"],
            "Konvertierung beendet. 4 Dateien wurden umbenannt und 1 Links "
            "wurden angepasst.");
  // Both photos count, one of them under its temporary name, and so do the page and the text file.
  EXPECT_EQ(j["umbenannt"], 4);
  EXPECT_EQ(j["links"], 1);
  EXPECT_EQ(j["umbenennungen"].size(), 4u);
  EXPECT_EQ(j["angepasst"].size(), 1u);
  EXPECT_EQ(j["angepasst"][0]["datei"], web + "/seite.htm");
  ASSERT_EQ(j["probleme"].size(), 1u);
  EXPECT_EQ(j["probleme"][0]["art"], "vorlaeufiger_name");
  EXPECT_TRUE(j["fehler"].is_null());
  EXPECT_EQ(j["exitcode"], 3);
  bool latin1 = false;
  for (const auto& u : j["umbenennungen"]) {
    // A name is normally a plain string. Only one that is not valid UTF-8 becomes an object, with
    // its exact bytes in hex and a readable form taken as Latin-1.
    if (u["alt"].is_object()) {
      latin1 = true;
      // The bytes of "Caf", then e9, then ".txt": 43 61 66, e9, 2e 74 78 74. The stray byte is
      // dropped from the new name and not turned into an e.
      EXPECT_EQ(u["alt"]["hex"], "436166e92e747874");
      EXPECT_EQ(u["alt"]["text"], "Café.txt");
      EXPECT_EQ(u["neu"], "caf.txt");
    }
  }
  // Without this the checks inside the loop could be skipped unnoticed, should no name come as an
  // object.
  EXPECT_TRUE(latin1);
  // Standard output has to stay a single document that parses, so the lines of -v move to the
  // other stream.
  EXPECT_THAT(e.fehler, HasSubstr("umbenannt: ")) << "-v geht mit --json nach stderr";
}

// Every run rewrites every reference, -a changes nothing, and
// --nur-tag-links keeps the classic choice; the journal's first line and
// --json say which was used.
TEST_F(Kommandozeile, JournalUndJsonNennenWelcheVerweiseAngepasstWurden) {
  struct Fall {
    std::vector<std::string> optionen;
    const char* verweise;
    const char* seite;
  };
  // The first three rows must agree, the default and both spellings of -a. In the last one the
  // image tag keeps its old spelling, quotes and all, and so still names Bild.GIF, although the
  // file is now bild.gif.
  const Fall faelle[] = {
      {{}, "alle", "<img src='bild.gif'><a href=\"bild.gif\">"},
      {{"-a"}, "alle", "<img src='bild.gif'><a href=\"bild.gif\">"},
      {{"--alle-verweise"}, "alle", "<img src='bild.gif'><a href=\"bild.gif\">"},
      {{"--nur-tag-links"}, "nur_tag_links", "<IMG SRC='Bild.GIF'><a href=\"bild.gif\">"},
  };
  int nummer = 0;
  for (const Fall& fall : faelle) {
    // A new directory for each row, Web1 to Web4, because a run changes its tree for good.
    const std::string ort = tmp / ("Web" + std::to_string(++nummer));
    SCOPED_TRACE(ort);
    LegeVerzeichnisAn(ort);
    SchreibeDatei(ort + "/Bild.GIF", "gif");
    SchreibeDatei(ort + "/Seite.HTM", "<IMG SRC='Bild.GIF'><A HREF=\"Bild.GIF\">");
    // The journal lies beside the tree and not in it, so the conversion does not come across its
    // own journal.
    const std::string journal = ort + ".jsonl";
    std::vector<std::string> argumente = fall.optionen;
    for (const std::string& a : {std::string("--json"), std::string("--journal"), journal, ort}) {
      argumente.push_back(a);
    }
    const Ergebnis e = Rufe(argumente);
    EXPECT_EQ(e.code, kFertig) << e.fehler;
    EXPECT_EQ(LiesDatei(ort + "/seite.htm"), fall.seite);
    EXPECT_EQ(nlohmann::json::parse(e.aus)["verweise"], fall.verweise);
    std::istringstream zeilen(LiesDatei(journal));
    std::string erste;
    // Only the first line is parsed: the journal holds one JSON value per line, so the file as a
    // whole need not be a document.
    std::getline(zeilen, erste);
    const auto lauf = nlohmann::json::parse(erste);
    EXPECT_EQ(lauf["art"], "lauf");
    EXPECT_EQ(lauf["verweise"], fall.verweise);
  }
}

TEST_F(Kommandozeile, JsonNenntDenEAFehler) {
  // The page has no link at all, and still the run needs a work file for it and stops.
  SchreibeDatei(web + "/Index.HTM", "x");
  LegeVerzeichnisAn(web + "/index.htm.lfg.tmp");
  const Ergebnis e = Rufe({"--json", web});
  EXPECT_EQ(e.code, kEAFehler);
  const auto j = nlohmann::json::parse(e.aus);
  // After an abort "bericht" is null and "fehler" is filled in; after a run that reached its end
  // it is the other way round.
  EXPECT_TRUE(j["bericht"].is_null());
  EXPECT_EQ(j["fehler"]["code"], 1017);
  EXPECT_EQ(j["fehler"]["text"], "E/A-Fehler 1017");
  EXPECT_EQ(j["fehler"]["bei"], web + "/index.htm");
  EXPECT_EQ(j["fehler"]["schritt"], "Anlegen der Arbeitsdatei");
  EXPECT_EQ(j["exitcode"], 1);
}

TEST_F(Kommandozeile, FortschrittNurAufDemTerminalUndAmEndeGeloescht) {
  for (int i = 0; i < 5; ++i) SchreibeDatei(web + "/Bild " + std::to_string(i) + ".JPG", "x");
  // The third argument makes Rufe treat standard error as a terminal; without it no progress is
  // shown.
  const Ergebnis terminal = Rufe({web}, nullptr, true);
  EXPECT_EQ(terminal.code, kFertig);
  EXPECT_THAT(terminal.fehler, HasSubstr(" angesehen, ")) << terminal.fehler;
  // Four characters: a carriage return and the escape sequence that clears to the end of the line.
  // They have to come last, so that nothing of the progress line stays on the screen.
  EXPECT_EQ(terminal.fehler.substr(terminal.fehler.size() - 4), "\r\x1b[K");

  // New names to convert, so that the silence of the next run comes from -q and not from a lack of
  // work.
  for (int i = 0; i < 5; ++i) SchreibeDatei(web + "/Foto " + std::to_string(i) + ".JPG", "x");
  EXPECT_EQ(Rufe({"-q", web}, nullptr, true).fehler, "");
  EXPECT_EQ(Rufe({web}, nullptr, false).fehler, "");
}

// Through the built program: its streams and its exit codes.
TEST_F(Kommandozeile, ProgrammEndeZuEnde) {
  SchreibeDatei(web + "/Foto 1.jpg", "a");
  std::string aus, fehler;
  EXPECT_EQ(RufeCliAuf({"--version"}, &aus, &fehler), 0);
  EXPECT_EQ(aus, "Linkfeger " LINKFEGER_PROJEKTVERSION "\n");
  // The exit codes are written as plain numbers from here on, since that is what a calling shell
  // sees; changing a constant would make this test fail.
  EXPECT_EQ(RufeCliAuf({"--gibtsnicht"}, &aus, &fehler), 2);
  EXPECT_EQ(aus, "");
  EXPECT_EQ(fehler.rfind("linkfeger-cli: unbekannte Option --gibtsnicht\n", 0), 0u);
  // The last argument is the working directory of the program, so "Fehlt" and "." are looked up in
  // web.
  EXPECT_EQ(RufeCliAuf({"Fehlt"}, &aus, &fehler, web), 2);
  EXPECT_EQ(RufeCliAuf({"."}, &aus, &fehler, web), 0);
  EXPECT_EQ(aus, Bericht(1, 0));
  EXPECT_EQ(fehler, "");
  // Added only after the first run, when foto1.jpg is already taken. So it is certain which file
  // gets the temporary name, whatever order the directory is read in.
  SchreibeDatei(web + "/Foto§1.jpg", "b");
  EXPECT_EQ(RufeCliAuf({"."}, &aus, &fehler, web), 3);
  EXPECT_THAT(fehler, HasSubstr("foto1.jpg.argh!"));
}

}  // namespace
}  // namespace linkfeger::test
