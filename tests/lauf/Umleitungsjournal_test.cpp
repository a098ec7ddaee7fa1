// The redirects of a run and those made afterwards from its journal agree;
// a rename that failed gets no redirect, one cut off by a killed run gets
// one when the disk shows it happened.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/Aufruf.h"
#include "support/TemporaeresVerzeichnis.h"

namespace linkfeger::test {
namespace {

int Regelzahl(const std::string& text) {
  int n = 0;
  for (std::size_t p = 0; (p = text.find("R=301", p)) != std::string::npos; ++p) ++n;
  return n;
}

TEST(Umleitungsjournal, LaufUndJournalGebenDieselbenRegeln) {
  TemporaeresVerzeichnis tmp;
  LegeVerzeichnisAn(tmp / "web");
  LegeVerzeichnisAn(tmp / "web/Bilder");
  SchreibeDatei(tmp / "web/Bilder/Foto 1.JPG", "x");
  SchreibeDatei(tmp / "web/Seite.HTM", "<a href=\"Bilder/Foto 1.JPG\">");
  // Its new name is taken: the entry stays under its temporary name.
  SchreibeDatei(tmp / "web/Kollision.htm", "a");
  SchreibeDatei(tmp / "web/kollision.htm", "b");

  const Ergebnis lauf =
      Rufe({"--journal", tmp / "j.jsonl", "--umleitungen", tmp / "lauf.conf", tmp / "web"});
  ASSERT_EQ(lauf.code, 3) << lauf.fehler;
  const Ergebnis nach =
      Rufe({"--umleitungen", tmp / "nach.conf", "--aus-journal", tmp / "j.jsonl"});
  ASSERT_EQ(nach.code, 0) << nach.fehler;
  const std::string mitKommentar = LiesDatei(tmp / "lauf.conf");
  // The entry left under its temporary name gets no rule; the run's file
  // names it in a comment, which the journal's rules leave out.
  const std::string kommentar =
      "# Keine Umleitung, unter dem vorläufigen Namen geblieben: \"/Kollision.htm\" als "
      "\"kollision.htm.argh!\"\n";
  ASSERT_NE(mitKommentar.find(kommentar), std::string::npos) << mitKommentar;
  std::string regeln = mitKommentar;
  regeln.erase(regeln.find(kommentar), kommentar.size());
  EXPECT_EQ(LiesDatei(tmp / "nach.conf"), regeln);
  // Bilder (exact and its subpaths), Foto 1.JPG, Seite.HTM; not Kollision.htm.
  EXPECT_EQ(Regelzahl(regeln), 4) << regeln;
  EXPECT_EQ(regeln.find("Kollision"), std::string::npos) << regeln;
  EXPECT_NE(regeln.find("RewriteRule ^Bilder/(.*)$ /bilder/$1"), std::string::npos) << regeln;

  // A journal cut off right after the announcement of the last rename.
  std::string journal = LiesDatei(tmp / "j.jsonl");
  const std::size_t letzte = journal.rfind("\"alt\":\"Seite.HTM\"");
  ASSERT_NE(letzte, std::string::npos) << journal;
  const std::size_t zeilenende = journal.find('\n', letzte);
  SchreibeDatei(tmp / "kurz.jsonl", journal.substr(0, zeilenende + 1));
  const Ergebnis kurz =
      Rufe({"--umleitungen", tmp / "kurz.conf", "--aus-journal", tmp / "kurz.jsonl"});
  ASSERT_EQ(kurz.code, 0) << kurz.fehler;
  EXPECT_NE(LiesDatei(tmp / "kurz.conf").find("/seite.htm"), std::string::npos);

  for (const auto& [inhalt, datei] : std::vector<std::pair<std::string, std::string>>{
           {"kein json\n", "kaputt.jsonl"}, {"{\"art\":\"ende\"}\n", "fremd.jsonl"}}) {
    SchreibeDatei(tmp / datei, inhalt);
    const Ergebnis e = Rufe({"--umleitungen", tmp / "x.conf", "--aus-journal", tmp / datei});
    EXPECT_EQ(e.code, 2) << datei;
    EXPECT_EQ(LiesDatei(tmp / "x.conf"), "<fehlt>") << "a refused journal leaves no file";
  }
}

}  // namespace
}  // namespace linkfeger::test
