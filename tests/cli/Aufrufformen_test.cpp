// The command line as people type it: --pruefe as a mode in every order of
// its options, several directories, repeated options, one JSON document
// whatever happens, an undo of a tree that was moved, and words that fit
// the mode. Every --json output must be accepted by python3 -m json.tool.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/Aufruf.h"
#include "cli/Kommandozeile.h"
#include "support/TemporaeresVerzeichnis.h"

namespace linkfeger::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A page as Windows editors made them: a rollover in a script, an image
// map, a frame set's sibling and one link to a page that is not there.
constexpr const char* kSeite =
    "<HTML><HEAD><SCRIPT LANGUAGE=\"JavaScript\">\r\n"
    "function MM_swapImage() { }\r\n</SCRIPT></HEAD>\r\n"
    "<BODY onLoad=\"MM_preloadImages('Bilder/Knopf An.GIF')\">\r\n"
    "<A HREF=\"Bilder/Foto 1.JPG\" onMouseOver=\"MM_swapImage('Knopf','','Bilder/Knopf "
    "An.GIF',1)\"><IMG NAME=\"Knopf\" SRC=\"Bilder/Knopf.GIF\" BORDER=0></A>\r\n"
    "<IMG SRC=\"Bilder/Karte.GIF\" USEMAP=\"#karte\"><MAP NAME=\"karte\">"
    "<AREA SHAPE=\"rect\" COORDS=\"0,0,9,9\" HREF=\"Rahmen.HTM\">"
    "<AREA SHAPE=\"rect\" COORDS=\"9,9,19,19\" HREF=\"Fehlt.HTM\"></MAP>\r\n"
    "</BODY></HTML>\r\n";

// A site with one reference that leads nowhere, and one without any.
void LegeSitesAn(const TemporaeresVerzeichnis& tmp) {
  // Each site ends up with eight names that hold capitals: four pictures, three pages (Index.HTM,
  // Rahmen.HTM, Start.HTM) and the folder Bilder. TabelleDerAufrufe counts on these sums, 8 names
  // per site and 16 for both, so a file added here changes the expected texts there.
  for (const char* site : {"web", "heil"}) {
    LegeVerzeichnisAn(tmp / site);
    LegeVerzeichnisAn(tmp / site + "/Bilder");
    for (const char* bild : {"Foto 1.JPG", "Knopf.GIF", "Knopf An.GIF", "Karte.GIF"}) {
      SchreibeDatei(tmp / site + "/Bilder/" + bild, "GIF89a");
    }
    SchreibeDatei(tmp / site + "/Rahmen.HTM", "<FRAMESET><FRAME SRC=\"Start.HTM\"></FRAMESET>");
    SchreibeDatei(tmp / site + "/Start.HTM", "<A HREF=\"Rahmen.HTM\">zurück</A>");
  }
  SchreibeDatei(tmp / "web/Index.HTM", kSeite);
  std::string heil = kSeite;
  // The one difference between the two sites: the second AREA leads to Start.HTM, which exists.
  // The 9 is the length of "Fehlt.HTM". Should kSeite lose that name, find returns npos and
  // replace throws std::out_of_range, so the sound site cannot silently keep a broken link.
  heil.replace(heil.find("Fehlt.HTM"), 9, "Start.HTM");
  SchreibeDatei(tmp / "heil/Index.HTM", heil);
}

// Whether python3 -m json.tool reads `text` as one JSON document.
bool JsonToolNimmtAn(const TemporaeresVerzeichnis& tmp, const std::string& text) {
  // Lies beside the sites and not inside one, so it never becomes part of a tree that a later call
  // walks. Each call overwrites the text of the one before.
  const std::string datei = tmp / "ausgabe.json";
  SchreibeDatei(datei, text);
  const std::string befehl = "python3 -m json.tool '" + datei + "' >/dev/null 2>&1";
  // std::system returns -1 when no child could be started, otherwise a wait status that must be
  // taken apart first. A shell that does not find python3 exits with 127, so on a machine without
  // it every --json row fails instead of being skipped.
  const int status = std::system(befehl.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One row of the --pruefe table. `code` is checked twice when `json` is set: against the exit code
// of the call and against "exitcode" in the document.
struct Pruefaufruf {
  const char* name;
  // A third letter, "F", stands for a directory that is never created. Only an argument that is
  // exactly one of these letters is swapped for a path.
  std::vector<std::string> argumente;  ///< "W": the broken site, "H": the sound one
  int code;
  std::vector<std::string> aus;  ///< what standard output holds, in this order
  bool json;
};

// All rows run on the same pair of sites, built once, so a row must leave the tree as it found it.
// A row that converts anything belongs in TabelleDerAufrufe, which builds new sites for each call.
TEST(Aufrufformen, PruefeIstEinModusInJederReihenfolge) {
  // The worst outcome is not the highest number: kProblemeGeblieben is 3 and kFalscherAufruf is 2,
  // yet the broken site together with a missing directory must give 2. A missing directory does
  // not end the call either: the other one is still checked and its result must appear in the
  // output.
  const Pruefaufruf faelle[] = {
      {"Modus allein", {"--pruefe", "W"}, kProblemeGeblieben, {"einer führt ins Leere."}, false},
      {"-v danach",
       {"--pruefe", "-v", "W"},
       kProblemeGeblieben,
       {"Fehlt.HTM [auch unter Windows nicht gefunden]"},
       false},
      {"-v davor",
       {"-v", "--pruefe", "W"},
       kProblemeGeblieben,
       {"[auch unter Windows nicht gefunden]"},
       false},
      {"Verzeichnis zuerst",
       {"W", "--pruefe"},
       kProblemeGeblieben,
       {"einer führt ins Leere."},
       false},
      {"--json danach",
       {"--pruefe", "--json", "W"},
       kProblemeGeblieben,
       {"\"anzahl_kaputt\": 1"},
       true},
      {"--json davor",
       {"--json", "--pruefe", "W"},
       kProblemeGeblieben,
       {"\"anzahl_kaputt\": 1"},
       true},
      {"alles gemischt",
       {"-v", "W", "--json", "--pruefe"},
       kProblemeGeblieben,
       {"\"windows\":false"},
       true},
      {"nach --", {"--pruefe", "--", "H"}, kFertig, {"keiner führt ins Leere."}, false},
      {"heil", {"--pruefe", "H"}, kFertig, {"keiner führt ins Leere."}, false},
      {"zwei, der schlimmste zählt",
       {"--pruefe", "H", "W"},
       kProblemeGeblieben,
       {"Verzeichnis H:\n", "keiner führt ins Leere.", "Verzeichnis W:\n",
        "einer führt ins Leere."},
       false},
      {"zwei als ein Dokument",
       {"--pruefe", "--json", "H", "W"},
       kProblemeGeblieben,
       {"\"art\": \"pruefungen\"", "\"anzahl_kaputt\": 0", "\"anzahl_kaputt\": 1",
        "\"exitcode\": 3"},
       true},
      {"eins fehlt", {"--pruefe", "W", "F"}, kFalscherAufruf, {"einer führt ins Leere."}, false},
      {"eins fehlt, als JSON",
       {"--pruefe", "--json", "F", "H"},
       kFalscherAufruf,
       {"\"exitcode\": 2", "Verzeichnis nicht gefunden", "\"anzahl_kaputt\": 0"},
       true},
  };
  TemporaeresVerzeichnis tmp;
  LegeSitesAn(tmp);
  for (const Pruefaufruf& fall : faelle) {
    SCOPED_TRACE(fall.name);
    std::vector<std::string> argumente;
    for (const std::string& a : fall.argumente) {
      argumente.push_back(a == "W"   ? tmp / "web"
                          : a == "H" ? tmp / "heil"
                          : a == "F" ? tmp / "fehlt"
                                     : a);
    }
    Ergebnis e = Rufe(argumente);
    EXPECT_EQ(e.code, fall.code) << e.fehler;
    // Where the search for the next text starts. It moves to the beginning of the last find, and a
    // miss leaves it in place, so the remaining texts are still looked for and reported. The order
    // matters in the row with two directories: "einer führt ins Leere." is also contained in
    // "keiner führt ins Leere.", and only the heading of W, found first, moves the search past the
    // result of H.
    std::size_t ab = 0;
    for (std::string teil : fall.aus) {
      for (const char* kurz : {"W", "H"}) {
        // Expected headings carry the short letter, while the output names the full path.
        // "Verzeichnis " has 12 characters, so the letter stands at p + 12 and is replaced there.
        // A text such as "Verzeichnis nicht gefunden" has another letter in that place and stays
        // as it is.
        if (const auto p = teil.find(std::string("Verzeichnis ") + kurz); p != std::string::npos) {
          teil.replace(p + 12, 1, tmp / (*kurz == 'W' ? "web" : "heil"));
        }
      }
      const std::size_t p = e.aus.find(teil, ab);
      EXPECT_NE(p, std::string::npos) << teil << "\n" << e.aus;
      if (p != std::string::npos) ab = p;
    }
    if (fall.json) {
      EXPECT_TRUE(JsonToolNimmtAn(tmp, e.aus)) << e.aus;
      // parse throws on text that is no JSON, which GoogleTest reports as a failure and which ends
      // the test, skipping later rows. A document without "exitcode" yields null here, which
      // equals no number.
      EXPECT_EQ(nlohmann::json::parse(e.aus)["exitcode"], fall.code);
    }
  }
}

// A call, on a fresh pair of sites; `vorher` may run the command line
// first (a run with a journal, say) and move things about.
struct Aufruf {
  const char* name;
  // Runs after the sites are built and before the call under test.
  std::function<void(const TemporaeresVerzeichnis&)> vorher;
  std::vector<std::string> argumente;  ///< "@" stands for the temporary directory
  int code;
  // Each text is looked for on its own, so the order in a row has no meaning here, unlike in
  // Pruefaufruf. An empty list checks nothing; it does not demand that the stream is empty.
  std::vector<std::string> aus;     ///< on standard output
  std::vector<std::string> fehler;  ///< on standard error
  // Must not occur on standard output. The default lets a row leave it out.
  std::vector<std::string> nichtAus = {};
};

// Returns copies of `texte` with each "@" replaced by the path of the temporary directory, in
// arguments and expected texts alike, so that both name the same place.
std::vector<std::string> Ersetze(const TemporaeresVerzeichnis& tmp,
                                 const std::vector<std::string>& texte) {
  std::vector<std::string> aus;
  for (std::string t : texte) {
    // Searches from the start again after each replacement, because a text may hold several:
    // "zurückbenennen: @/web/index.htm → @/web/Index.HTM" has two. The loop ends only if the path
    // itself contains no "@".
    for (std::size_t p; (p = t.find('@')) != std::string::npos;) t.replace(p, 1, tmp.Pfad());
    aus.push_back(t);
  }
  return aus;
}

// A preparing run, whose journal the call under test then reads. Both accepted codes mean that the
// run reached its end. ASSERT_TRUE returns from this function only, so after a failure the row is
// marked as failed but still goes on.
void Lauf(const TemporaeresVerzeichnis& tmp, std::vector<std::string> argumente) {
  argumente = Ersetze(tmp, argumente);
  const Ergebnis e = Rufe(argumente);
  ASSERT_TRUE(e.code == kFertig || e.code == kProblemeGeblieben) << e.fehler;
}

TEST(Aufrufformen, TabelleDerAufrufe) {
  const auto ohne = [](const TemporaeresVerzeichnis&) {};
  const auto mitJournal = [](const TemporaeresVerzeichnis& tmp) {
    Lauf(tmp, {"--journal", "@/lauf.jsonl", "@/web"});
  };
  // The rename comes after the run, so the journal still names @/web as its start while the tree
  // lies in @/web2.
  const auto verschoben = [](const TemporaeresVerzeichnis& tmp) {
    Lauf(tmp, {"--journal", "@/lauf.jsonl", "@/web"});
    std::filesystem::rename(tmp / "web", tmp / "web2");
  };
  // Two runs on separate trees with a journal each; their 8 and 8 old addresses give the 16 that
  // the --aus-journal rows expect.
  const auto zweiJournale = [](const TemporaeresVerzeichnis& tmp) {
    Lauf(tmp, {"--journal", "@/eins.jsonl", "@/web"});
    Lauf(tmp, {"--journal", "@/zwei.jsonl", "@/heil"});
  };
  // An undo of one site reports 8 names and 3 files, the three pages whose links were rewritten.
  // Converting the broken site still ends with kFertig: a link to a page that is not there counts
  // as a problem for --pruefe, not for a conversion. With --json, a refused call must put its
  // message into the document and on standard error as well.
  const Aufruf faelle[] = {
      // §7: one document, whatever happens.
      {"zwei Starts, ein Dokument",
       ohne,
       {"--json", "@/heil", "@/web"},
       kFertig,
       {"\"art\": \"konvertierungen\"", "\"berichte\": [", "\"start\": \"@/heil\"",
        "\"start\": \"@/web\"", "\"exitcode\": 0"},
       {}},
      {"Start fehlt, als JSON",
       ohne,
       {"--json", "@/fehlt"},
       kFalscherAufruf,
       {"\"art\": \"konvertierung\"", "Startverzeichnis nicht gefunden", "\"exitcode\": 2"},
       {"@/fehlt: Startverzeichnis nicht gefunden"}},
      {"ein Start fehlt unter zweien",
       ohne,
       {"--json", "@/heil", "@/fehlt"},
       kFalscherAufruf,
       {"\"berichte\"", "\"start\": \"@/heil\"", "\"start\": \"@/fehlt\"", "\"exitcode\": 2"},
       {"@/fehlt: Startverzeichnis nicht gefunden"}},
      {"Start abgelehnt",
       ohne,
       {"--json", "/"},
       kFalscherAufruf,
       {"\"fehler\": {", "--auch-hier", "\"exitcode\": 2"},
       {"--auch-hier"}},
      {"Aufruffehler als JSON",
       ohne,
       {"--json", "--dry-rn", "@/web"},
       kFalscherAufruf,
       {"\"art\": \"aufruf\"", "unbekannte Option --dry-rn; gemeint: --dry-run?",
        "\"exitcode\": 2"},
       {"unbekannte Option --dry-rn; gemeint: --dry-run?"}},
      {"Undo ohne Journal",
       ohne,
       {"--json", "--undo", "@/fehlt.jsonl"},
       kFalscherAufruf,
       {"\"art\": \"rueckgaengig\"", "\"journal\": \"@/fehlt.jsonl\"", "nicht vorhanden",
        "\"exitcode\": 2"},
       {"@/fehlt.jsonl: "}},
      // §6: what the run wrote.
      {"Journal und Umleitungen genannt",
       ohne,
       {"--json", "--journal", "@/j.jsonl", "--umleitungen", "@/u.conf", "@/heil"},
       kFertig,
       {"\"journal\": \"@/j.jsonl\"", "\"basis\": \"/\"", "\"basis_angenommen\": true",
        "\"datei\": \"@/u.conf\"", "\"geschrieben\": true", "\"ohne_umleitung\": 0"},
       {}},
      // §8: repeated options.
      {"--journal zweimal",
       ohne,
       {"--journal", "@/a", "--journal", "@/b", "@/web"},
       kFalscherAufruf,
       {},
       {"Die Option --journal darf nur einmal stehen, nicht 2-mal."}},
      {"--basis zweimal, als JSON",
       ohne,
       {"--json", "--umleitungen", "@/u", "--basis", "/a/", "--basis", "/b/", "@/web"},
       kFalscherAufruf,
       {"\"art\": \"aufruf\"", "--basis darf nur einmal stehen"},
       {"Die Option --basis darf nur einmal stehen"}},
      {"--aus-journal zweimal: beide, der Reihe nach",
       zweiJournale,
       {"--umleitungen", "@/u.conf", "--aus-journal", "@/eins.jsonl", "--aus-journal",
        "@/zwei.jsonl"},
       kFertig,
       {"Umleitungen für 16 alte Adressen in @/u.conf"},
       {}},
      {"--aus-journal zweimal, als JSON",
       zweiJournale,
       {"--json", "--umleitungen", "@/u.conf", "--aus-journal", "@/eins.jsonl", "--aus-journal",
        "@/zwei.jsonl"},
       kFertig,
       {"\"adressen\": 16", "\"journale\": [", "@/eins.jsonl", "@/zwei.jsonl"},
       {}},
      // §9: an undo of a tree that was moved.
      {"Undo, Start verschwunden",
       verschoben,
       {"--undo", "@/lauf.jsonl"},
       kFalscherAufruf,
       {},
       {"Das Startverzeichnis @/web des Laufs gibt es nicht mehr", "--undo JOURNAL VERZEICHNIS"}},
      {"Undo am neuen Ort",
       verschoben,
       {"--undo", "@/lauf.jsonl", "@/web2"},
       kFertig,
       {"Rückgängig gemacht: 8 Namen zurückbenannt und 3 Dateien"},
       {}},
      {"Undo am neuen Ort, als JSON",
       verschoben,
       {"--undo", "@/lauf.jsonl", "--json", "@/web2"},
       kFertig,
       {"\"verzeichnis\": \"@/web2\"", "\"umbenennungen\": 8", "\"exitcode\": 0"},
       {}},
      {"Undo an einem Ort, der fehlt",
       verschoben,
       {"--undo", "@/lauf.jsonl", "@/web3"},
       kFalscherAufruf,
       {},
       {"@/web3: Verzeichnis nicht gefunden"}},
      // §10: words that fit the mode.
      {"Probelauf im Konjunktiv",
       ohne,
       {"-n", "@/heil"},
       kFertig,
       {"Probelauf beendet. 8 Dateien würden umbenannt und 8 Links würden angepasst. Auf der "
        "Platte wurde nichts verändert.\n"},
       {},
       {"wurden umbenannt"}},
      {"Undo -n ohne -v: nur die Summe",
       mitJournal,
       {"--undo", "@/lauf.jsonl", "-n"},
       kFertig,
       {"Probelauf: --undo würde 8 Namen zurückbenennen"},
       {},
       {"zurückbenennen: "}},
      {"Undo -n -v: jeder Schritt",
       mitJournal,
       {"--undo", "@/lauf.jsonl", "-n", "-v"},
       kFertig,
       {"zurückbenennen: @/web/index.htm → @/web/Index.HTM\n"},
       {}},
      {"Umleitungen nennen die angenommene Basis",
       ohne,
       {"--umleitungen", "@/u.conf", "@/heil"},
       kFertig,
       {"Umleitungen für 8 alte Adressen in @/u.conf, für das Startverzeichnis unter der "
        "Adresse / (angenommen; eine andere nennt --basis).\n"},
       {}},
      {"Umleitungen mit --basis",
       ohne,
       {"--umleitungen", "@/u.conf", "--basis", "/site/", "@/heil"},
       kFertig,
       {"für das Startverzeichnis unter der Adresse /site/.\n"},
       {}},
  };
  for (const Aufruf& fall : faelle) {
    SCOPED_TRACE(fall.name);
    // New for every row, since a conversion renames the tree and the next row expects the old
    // names.
    TemporaeresVerzeichnis tmp;
    LegeSitesAn(tmp);
    fall.vorher(tmp);
    const Ergebnis e = Rufe(Ersetze(tmp, fall.argumente));
    EXPECT_EQ(e.code, fall.code) << e.fehler;
    for (const std::string& teil : Ersetze(tmp, fall.aus)) {
      EXPECT_THAT(e.aus, HasSubstr(teil)) << e.fehler;
    }
    for (const std::string& teil : Ersetze(tmp, fall.fehler)) {
      EXPECT_THAT(e.fehler, HasSubstr(teil));
    }
    for (const std::string& teil : Ersetze(tmp, fall.nichtAus)) {
      EXPECT_THAT(e.aus, Not(HasSubstr(teil)));
    }
    // Taken from the arguments and not from a field of the row, so a new row with --json gets the
    // document checks by itself, wherever the option stands.
    const bool json =
        std::find(fall.argumente.begin(), fall.argumente.end(), "--json") != fall.argumente.end();
    if (json) {
      EXPECT_TRUE(JsonToolNimmtAn(tmp, e.aus)) << e.aus;
      EXPECT_EQ(nlohmann::json::parse(e.aus)["exitcode"], fall.code) << e.aus;
    }
  }
}

// The redirects of an interrupted run and of the run that finished it come
// into one file, in order, and an entry left under its temporary name is
// named in a comment instead of being sent to an address that is not there.
TEST(Aufrufformen, UmleitungenSagenWarumEinerFehlt) {
  TemporaeresVerzeichnis tmp;
  LegeVerzeichnisAn(tmp / "web");
  // Needs a file system that tells upper from lower case. Of the three files, kollision.htm
  // already has its final name, Kollision.htm finds that name taken and stays as
  // "kollision.htm.argh!", and Seite.HTM becomes seite.htm. That leaves one redirect, hence the
  // singular "1 alte Adresse", and one entry without any.
  SchreibeDatei(tmp / "web/Kollision.htm", "a");
  SchreibeDatei(tmp / "web/kollision.htm", "b");
  SchreibeDatei(tmp / "web/Seite.HTM", "<A HREF=\"kollision.htm\">");
  const Ergebnis e = Rufe({"--umleitungen", tmp / "u.conf", tmp / "web"});
  EXPECT_EQ(e.code, kProblemeGeblieben) << e.fehler;
  EXPECT_THAT(e.aus, HasSubstr("Umleitungen für 1 alte Adresse in "));
  EXPECT_THAT(e.aus, HasSubstr("Ein Eintrag bekam keine Umleitung"));
  const std::string regeln = LiesDatei(tmp / "u.conf");
  EXPECT_THAT(regeln, HasSubstr("# Adresse des Startverzeichnisses auf dem Server: \"/\" "
                                "(angenommen; eine andere nennt --basis)\n"));
  EXPECT_THAT(regeln, HasSubstr("# Keine Umleitung, unter dem vorläufigen Namen geblieben: "
                                "\"/Kollision.htm\" als \"kollision.htm.argh!\"\n"));
  EXPECT_THAT(regeln, Not(HasSubstr("RewriteRule ^Kollision")));

  // Inside a renamed directory, its subpath rule would send the old address
  // to a name that is not there; a rule before it ends that address.
  LegeVerzeichnisAn(tmp / "site");
  LegeVerzeichnisAn(tmp / "site/Bilder");
  SchreibeDatei(tmp / "site/Bilder/Foto.JPG", "a");
  SchreibeDatei(tmp / "site/Bilder/foto.jpg", "b");
  // Ends the test on failure, because the checks below read the rules this run writes.
  ASSERT_EQ(Rufe({"--umleitungen", tmp / "v.conf", tmp / "site"}).code, kProblemeGeblieben);
  const std::string innen = LiesDatei(tmp / "v.conf");
  // "-" leaves the address unchanged and [L] ends the rule processing. "\x2E" is the dot as a
  // literal character, and the optional group also covers anything below the name. Without this
  // rule /Bilder/Foto.JPG would go on to /bilder/Foto.JPG, which does not exist.
  const std::string halt = "RewriteRule ^Bilder/Foto\\x2EJPG(?:/.*)?$ - [L]\n";
  // Only the beginning of the rule; the flags after $1 are left open.
  const std::string unterpfade = "RewriteRule ^Bilder/(.*)$ /bilder/$1";
  // Both must be present before their places are compared: with the subpath rule missing, find
  // returns npos, the largest value, and EXPECT_LT would pass.
  ASSERT_NE(innen.find(halt), std::string::npos) << innen;
  ASSERT_NE(innen.find(unterpfade), std::string::npos) << innen;
  EXPECT_LT(innen.find(halt), innen.find(unterpfade)) << innen;
}

}  // namespace
}  // namespace linkfeger::test
