// Looking up script strings in the tree as it will be after the run, while
// the walk is under way: by future names, within the start directory, never
// through a symbolic link.
#include "engine/Eintragsabfrage.h"

#include <gtest/gtest.h>

#include <string>

#include "support/SpeicherDateisystem.h"

namespace linkfeger {
namespace {

TEST(Eintragsabfrage, NenntEintraegeNachIhremKuenftigenNamen) {
  SpeicherDateisystem fs;
  fs.LegeVerzeichnisAn("/web");
  fs.LegeVerzeichnisAn("/web/seiten");    // renamed already
  fs.LegeVerzeichnisAn("/web/Z Bilder");  // not yet reached by the walk
  fs.LegeDateiAn("/web/Z Bilder/Knopf An.GIF", "g");
  fs.LegeDateiAn("/web/seiten/a.htm", "");
  fs.LegeDateiAn("/web/Logo.GIF", "g");
  fs.LegeVerzeichnisAn("/web/\xE2\x82\xAC");  // normalizes to nothing: keeps its name
  fs.LegeLinkAn("/web/Verweis", "/web/Z Bilder");
  fs.LegeVerzeichnisAn("/draussen");
  fs.LegeDateiAn("/draussen/x.gif", "g");
  // What a run makes for itself, now here, now gone.
  fs.LegeDateiAn("/web/seiten/a.htm.lfg.tmp", "");
  fs.LegeDateiAn("/web/seiten/a.htm.lfg.bak", "");
  fs.LegeDateiAn("/web/Alt.HTM.LFG.BAK", "");
  fs.LegeDateiAn("/web/logo.gif.argh!", "g");
  fs.LegeDateiAn("/web/seiten/c.htm.lfg.tmp", "");
  // What a run cut short left, and this one finishes: a rename between its
  // two steps, a replacement between its two renames.
  fs.LegeDateiAn("/web/Menue.HTM.argh!", "");
  fs.LegeDateiAn("/web/knoepfe.argh!/An.GIF", "g");
  fs.LegeDateiAn("/web/seiten/b.htm.lfg.tmp", "");
  fs.LegeDateiAn("/web/seiten/b.htm.lfg.bak", "");

  Eintragsabfrage abfrage(fs, "/web/seiten/a.htm", "/web");
  struct Fall {
    const char* pfad;
    bool nennt;
  };
  const Fall kFaelle[] = {
      {"../zbilder/knopfan.gif", true},
      {"../Z Bilder/Knopf An.GIF", false},  // the old name is gone after the run
      {"/zbilder/knopfan.gif", true},
      {"/zbilder", true},
      {"../logo.gif", true},
      {"./../seiten/./a.htm", true},
      {"a.htm", true},
      {"zbilder/../../logo.gif", true},  // dot segments by the text, as a browser does
      {"../logo.gif/x", false},          // a file on the way
      {"../../draussen/x.gif", false},   // above the start directory
      {"/../draussen/x.gif", false},
      {"../verweis/knopfan.gif", false},  // not through a symbolic link
      {"../verweis", true},
      {"../\xE2\x82\xAC", true},
      {"", false},
      {"..", false},
      {"fehlt.gif", false},
      {"a.htm.lfg.tmp", false},
      {"a.htm.lfg.bak", false},
      {"../alt.htm.lfg.bak", false},
      {"../logo.gif.argh!", false},
      {"c.htm", false},
      {"../menue.htm", true},
      {"../menue.htm.argh!", false},
      {"../knoepfe/an.gif", true},
      {"b.htm", true},
  };
  for (const Fall& f : kFaelle) {
    SCOPED_TRACE(f.pfad);
    EXPECT_EQ(abfrage.NenntEintrag(f.pfad), f.nennt);
  }
}

// The walk joins paths without looking at separators: a start directory
// given as "web/" yields pages "web//a.htm", and ".." from there still
// leaves the tree.
TEST(Eintragsabfrage, DoppelteTrennzeichenVerschiebenDieGrenzeNicht) {
  SpeicherDateisystem fs;
  fs.LegeVerzeichnisAn("/web");
  fs.LegeVerzeichnisAn("/web/sub");
  fs.LegeDateiAn("/web/x.gif", "g");
  fs.LegeDateiAn("/y.gif", "g");
  Eintragsabfrage oben(fs, "/web//a.htm", "/web/");
  EXPECT_TRUE(oben.NenntEintrag("x.gif"));
  EXPECT_FALSE(oben.NenntEintrag("../y.gif"));
  Eintragsabfrage unten(fs, "/web//sub/b.htm", "/web/");
  EXPECT_TRUE(unten.NenntEintrag("../x.gif"));
  EXPECT_FALSE(unten.NenntEintrag("../../y.gif"));
}

// A script's strings name entries from the pages that load it: from its own
// directory or any above it, never above the start directory. A page's base
// moves where its relative strings start.
TEST(Eintragsabfrage, AufwaertsUndGegenDieBasis) {
  SpeicherDateisystem fs;
  fs.LegeVerzeichnisAn("/web");
  fs.LegeVerzeichnisAn("/web/a");
  fs.LegeVerzeichnisAn("/web/a/b");
  fs.LegeDateiAn("/web/oben.gif", "g");
  fs.LegeDateiAn("/web/a/mitte.gif", "g");
  fs.LegeDateiAn("/web/a/b/unten.gif", "g");
  fs.LegeDateiAn("/draussen.gif", "g");
  Eintragsabfrage skript(fs, "/web/a/b/menue.js", "/web", true);
  Eintragsabfrage seite(fs, "/web/a/b/seite.htm", "/web");
  struct Fall {
    const char* pfad;
    bool skript;
    bool seite;
  };
  const Fall kFaelle[] = {
      {"unten.gif", true, true},    {"mitte.gif", true, false},
      {"oben.gif", true, false},    {"a/b/unten.gif", true, false},
      {"b/unten.gif", true, false}, {"../draussen.gif", false, false},
      {"/a/mitte.gif", true, true}, {"fehlt.gif", false, false},
  };
  for (const Fall& f : kFaelle) {
    SCOPED_TRACE(f.pfad);
    EXPECT_EQ(skript.NenntEintrag(f.pfad), f.skript);
    EXPECT_EQ(seite.NenntEintrag(f.pfad), f.seite);
  }
  seite.SetzeBasis("../");
  EXPECT_TRUE(seite.NenntEintrag("mitte.gif"));
  EXPECT_FALSE(seite.NenntEintrag("unten.gif"));
  seite.SetzeBasis("/index.htm");
  EXPECT_TRUE(seite.NenntEintrag("oben.gif"));
  EXPECT_TRUE(seite.NenntEintrag("a/b/unten.gif"));
  EXPECT_FALSE(seite.NenntEintrag("../draussen.gif"));
}

}  // namespace
}  // namespace linkfeger
