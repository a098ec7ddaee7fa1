// Entries of a site whose new names are those of a run's own files: a
// page's work file, its backup, or an entry's temporary name. The walk
// renames them like any other entry and never takes one for a leftover of a
// run cut short, and the page rewriting never empties or replaces one.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/Konvertierung.h"
#include "lauf/Problemsammlung.h"
#include "support/Laufumgebung.h"
#include "support/Tabellen.h"

namespace linkfeger {
namespace {

using tabellen::PrintTo;
using Inhalte = std::map<std::string, std::string>;  // name -> content

// Pages as a Windows editor leaves them: a rollover, a frameset, an image
// map beside an external script, a page with an umlaut in its name.
struct Seite {
  const char* gefunden;
  const char* neu;
  const char* inhalt;
};
const Seite kSeiten[] = {
    {" Seite.htm", "seite.htm",
     "<HTML><HEAD><SCRIPT LANGUAGE=\"JavaScript\" SRC=\"Scripts/Rollover.js\"></SCRIPT></HEAD>\r\n"
     "<BODY onLoad=\"MM_preloadImages('Bilder/Knopf An.GIF')\">\r\n"
     "<A HREF=\"Index.HTM\" onMouseOver=\"MM_swapImage('Knopf','','Bilder/Knopf An.GIF',1)\">"
     "<IMG SRC=\"Bilder/Knopf Aus.GIF\" NAME=\"Knopf\" BORDER=0></A>\r\n</BODY></HTML>\r\n"},
    {"Index.HTM", "index.htm",
     "<HTML><FRAMESET COLS=\"20%,*\">\r\n<FRAME NAME=\"Menue\" SRC=\"Men\xFC.html\">\r\n"
     "<FRAME NAME=\"Inhalt\" SRC=\" Seite.htm\">\r\n</FRAMESET></HTML>\r\n"},
    {"\xC3\x9C"
     "ber uns.html",
     "ueberuns.html",
     "<IMG SRC=\"Bilder/Karte.GIF\" USEMAP=\"#Karte\">\r\n<MAP NAME=\"Karte\">"
     "<AREA SHAPE=\"rect\" COORDS=\"0,0,50,50\" HREF=\"Index.HTM\"></MAP>\r\n"
     "<SCRIPT SRC=\"Scripts/Menue.js\"></SCRIPT><A HREF=\"Kontakt.HTM\">Kontakt</A>\r\n"},
    {"Rahmen.htm", "rahmen.htm", "<LINK REL=\"stylesheet\" HREF=\"Stil/Haupt.CSS\">\r\n"},
};

constexpr const char* kArbeit = ".lfg.tmp";
constexpr const char* kSicherung = ".lfg.bak";
constexpr const char* kTemporaer = ".argh!";

std::string Fremd(const Seite& seite, const std::string& endung) {
  return std::string("fremd: ") + seite.gefunden + endung;
}

// One kind of other file beside every page, and where it ends.
struct Nachbar {
  const char* endung;  ///< appended to the page's found name
  const char* danach;  ///< appended to the page's new name after the run
  const char* problem;
};

struct Fall {
  const char* name;
  std::vector<Nachbar> nachbarn;
  bool seitenZuerst;      ///< the listing yields the pages first
  const char* sicherung;  ///< the page's backup, after its new name
};

// The same pages alone, as the run leaves them: what every page must become
// whatever stands beside it.
struct Vorbild {
  Inhalte seiten;
  Laufzaehler zaehler;
};

Vorbild SeitenAllein(Umbenennungsweg weg) {
  Laufumgebung u;
  u.kontext.umbenennungsweg = weg;
  for (const Seite& s : kSeiten)
    u.speicher.LegeDateiAn(std::string("/site/") + s.gefunden, s.inhalt);
  KonvertiereStartverzeichnis(u.kontext, "/site");
  Vorbild vorbild;
  for (const Seite& s : kSeiten) {
    vorbild.seiten[s.neu] = u.speicher.Inhalt(std::string("/site/") + s.neu).value_or("?");
  }
  vorbild.zaehler = u.zaehler;
  return vorbild;
}

class NamenWieArbeitsdateien : public ::testing::TestWithParam<Fall> {};

TEST_P(NamenWieArbeitsdateien, WerdenUmbenanntUndVerlierenKeinByte) {
  const Fall& fall = GetParam();
  for (const auto weg : {Umbenennungsweg::kDirekt, Umbenennungsweg::kUeberTemporaernamen}) {
    SCOPED_TRACE(weg == Umbenennungsweg::kDirekt ? "direkt" : "ueber Temporaernamen");
    const Vorbild vorbild = SeitenAllein(weg);
    Laufumgebung u;
    AufzeichnendeRueckmeldung aufzeichnung;
    Problemsammlung sammlung(aufzeichnung);
    Kontext kontext{u.fs, u.zaehler, sammlung};
    kontext.umbenennungsweg = weg;
    for (const Seite& s : kSeiten) {
      u.speicher.LegeDateiAn(std::string("/site/") + s.gefunden, s.inhalt);
      for (const Nachbar& n : fall.nachbarn) {
        u.speicher.LegeDateiAn(std::string("/site/") + s.gefunden + n.endung, Fremd(s, n.endung));
      }
    }
    const auto istSeite = [](const Eintrag& e) {
      for (const Seite& s : kSeiten) {
        if (e.name == s.gefunden || e.name == s.neu) return true;
      }
      return false;
    };
    u.fs.OrdneAuflistungen([&](const Eintrag& a, const Eintrag& b) {
      return fall.seitenZuerst ? istSeite(a) && !istSeite(b) : !istSeite(a) && istSeite(b);
    });

    KonvertiereStartverzeichnis(kontext, "/site");

    Inhalte erwartet;
    std::vector<std::string> probleme;
    for (const Seite& s : kSeiten) {
      erwartet[s.neu] = vorbild.seiten.at(s.neu);
      erwartet[std::string(s.neu) + fall.sicherung] = s.inhalt;
      for (const Nachbar& n : fall.nachbarn) {
        erwartet[std::string(s.neu) + n.danach] = Fremd(s, n.endung);
        probleme.push_back(std::string(n.problem) + " /site/" + s.neu + n.danach);
      }
    }
    Inhalte danach;
    for (const std::string& name : u.speicher.Namen("/site")) {
      danach[name] = u.speicher.Inhalt("/site/" + name).value_or("?");
    }
    EXPECT_EQ(danach, erwartet);
    std::vector<std::string> gemeldet;
    for (const Problem& p : sammlung.Probleme()) gemeldet.push_back(p.art + " " + p.pfad);
    std::sort(gemeldet.begin(), gemeldet.end());
    std::sort(probleme.begin(), probleme.end());
    EXPECT_EQ(gemeldet, probleme);
    EXPECT_TRUE(aufzeichnung.fortsetzungen.empty());
    const int nachbarn = static_cast<int>(std::size(kSeiten) * fall.nachbarn.size());
    EXPECT_EQ(u.zaehler.AnzahlUmbenannt, vorbild.zaehler.AnzahlUmbenannt + nachbarn);
    EXPECT_EQ(u.zaehler.AnzahlLinks, vorbild.zaehler.AnzahlLinks);

    // A second run takes none of them for a leftover of this one: no page
    // is displaced and no backup touched. (A file under a work file's name
    // beside its page is, for the second run, one that the listing found
    // so: it empties it, as it empties every such leftover.)
    Laufzaehler zweiter;
    AufzeichnendeRueckmeldung zweiteAufzeichnung;
    Kontext zweiterKontext{u.fs, zweiter, zweiteAufzeichnung};
    zweiterKontext.umbenennungsweg = weg;
    KonvertiereStartverzeichnis(zweiterKontext, "/site");
    for (const auto& [name, inhalt] : erwartet) {
      if (name.ends_with(kArbeit)) continue;
      EXPECT_EQ(u.speicher.Inhalt("/site/" + name), inhalt) << name;
    }
    EXPECT_EQ(zweiter.AnzahlUmbenannt, 0);
    EXPECT_EQ(zweiter.AnzahlLinks, 0);
    EXPECT_TRUE(zweiteAufzeichnung.fortsetzungen.empty());
  }
}

const Nachbar kWieArbeitsdatei{kArbeit, kArbeit, "name_gleicht_arbeitsdatei"};
const Nachbar kWieTemporaername{kTemporaer, kTemporaer, "name_gleicht_arbeitsdatei"};
const Nachbar kWieSicherung{kSicherung, kSicherung, "name_gleicht_arbeitsdatei"};
// The page took its backup's name first: the other file clashes with it.
const Nachbar kWieSicherungNachDerSeite{kSicherung, ".lfg.bak.argh!", "vorlaeufiger_name"};

INSTANTIATE_TEST_SUITE_P(
    Faelle, NamenWieArbeitsdateien,
    ::testing::Values(Fall{"ArbeitsdateiVorDerSeite", {kWieArbeitsdatei}, false, kSicherung},
                      Fall{"ArbeitsdateiNachDerSeite", {kWieArbeitsdatei}, true, kSicherung},
                      Fall{"SicherungVorDerSeite", {kWieSicherung}, false, ".lfg.bak.1"},
                      Fall{"SicherungNachDerSeite", {kWieSicherungNachDerSeite}, true, kSicherung},
                      Fall{"TemporaernameVorDerSeite", {kWieTemporaername}, false, kSicherung},
                      Fall{"TemporaernameNachDerSeite", {kWieTemporaername}, true, kSicherung},
                      Fall{"AlleDreiVorDerSeite",
                           {kWieArbeitsdatei, kWieSicherung, kWieTemporaername},
                           false,
                           ".lfg.bak.1"},
                      Fall{"AlleDreiNachDerSeite",
                           {kWieArbeitsdatei, kWieSicherungNachDerSeite, kWieTemporaername},
                           true,
                           kSicherung}),
    tabellen::NachName());

}  // namespace
}  // namespace linkfeger
