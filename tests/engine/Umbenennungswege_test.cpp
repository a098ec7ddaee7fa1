// The direct way of renaming against the way through the temporary name,
// over generated awkward trees: both must end alike in everything a user
// sees (names, contents, counts, events, problems, the journal's undo).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dateisystem/PosixDateisystem.h"
#include "engine/Konvertierung.h"
#include "engine/Verzeichnislauf.h"
#include "lauf/Journal.h"
#include "lauf/Problemsammlung.h"
#include "lauf/Rueckgaengig.h"
#include "support/Laufumgebung.h"
#include "support/TemporaeresVerzeichnis.h"
#include "text/Ascii.h"

namespace linkfeger {
namespace {

using namespace test;

// Pieces that clash, differ in case alone, normalize to nothing or to a
// leading dot, or look like what a cut-off run leaves.
const char* const kStaemme[] = {"Foto 1",
                                "foto1",
                                "FOTO1",
                                "Foto\xC2\xA7"
                                "1",
                                "foto%201",
                                "\xC3\x9C"
                                "ber",
                                "ueber",
                                "a\\b",
                                "a%20b",
                                "ab",
                                ".Bilder",
                                "Seite",
                                "seite",
                                "SEITE",
                                "\xE2\x82\xAC",
                                "\xC2\xA7\xC2\xA7",
                                "x",
                                "Index",
                                "index"};
const char* const kEndungen[] = {"",      ".JPG",   ".jpg",       ".htm",         ".HTM",
                                 ".html", ".argh!", ".htm.argh!", ".htm.lfg.tmp", ".htm.lfg.bak",
                                 ".Htm"};

class Baumbauer {
 public:
  /// `skripte`: the pages are rollover pages too, whose script strings
  /// name entries of the tree.
  explicit Baumbauer(unsigned saat, bool skripte = false) : zufall_(saat), skripte_(skripte) {}

  void Baue(SpeicherDateisystem& fs, const std::string& pfad, int tiefe) {
    fs.LegeVerzeichnisAn(pfad);
    const int anzahl = Zahl(1, tiefe == 0 ? 9 : 5);
    for (int i = 0; i < anzahl; ++i) {
      const std::string name = std::string(kStaemme[Zahl(0, std::size(kStaemme) - 1)]) +
                               kEndungen[Zahl(0, std::size(kEndungen) - 1)];
      const std::string ziel = pfad + "/" + name;
      if (fs.Existiert(ziel)) continue;
      const int art = Zahl(0, 9);
      if (art < 3 && tiefe < 3) {
        Baue(fs, ziel, tiefe + 1);
      } else if (art == 3) {
        fs.LegeLinkAn(ziel, kStaemme[Zahl(0, std::size(kStaemme) - 1)]);
      } else if (art == 4) {
        fs.LegeFifoAn(ziel);
      } else {
        fs.LegeDateiAn(ziel, "<A HREF=\"" + std::string(kStaemme[Zahl(0, 8)]) + ".JPG\">" +
                                 std::to_string(i) + "<IMG SRC=\"Seite.HTM\">" + Skript());
      }
    }
  }

 private:
  int Zahl(int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(zufall_); }
  const char* Stamm() { return kStaemme[Zahl(0, std::size(kStaemme) - 1)]; }

  // As a Windows editor writes a rollover: the image swapped on the mouse,
  // preloaded in a script, and a path one directory up.
  std::string Skript() {
    if (!skripte_) return {};
    std::string text = "<IMG NAME=\"knopf\" SRC=\"x.gif\" onMouseOver=\"this.src='";
    text.append(Stamm()).append("/").append(Stamm()).append(".htm'\">");
    text.append("<SCRIPT LANGUAGE=\"JavaScript\">bild = new Image(); bild.src = \"");
    text.append(Stamm()).append(kEndungen[Zahl(0, std::size(kEndungen) - 1)]);
    text.append("\"; zurueck = '../").append(Stamm()).append("';</SCRIPT>");
    return text;
  }

  std::mt19937 zufall_;
  const bool skripte_;
};

// Everything of a run that a user or a later undo sees.
struct Ausgang {
  std::vector<std::string> baum;  // path, then content for files
  Laufzaehler zaehler;
  std::vector<std::string> ereignisse;
  std::vector<std::string> probleme;
  std::vector<std::string> ruecknahme;
  std::set<std::string> undoProbleme;
  std::vector<std::string> baumNachUndo;
  int eaFehler = 0;
};

std::vector<std::string> Abbild(const SpeicherDateisystem& fs) {
  std::vector<std::string> bild;
  for (const std::string& pfad : fs.Baum("/site")) {
    bild.push_back(pfad);
    if (auto inhalt = fs.Inhalt("/site/" + pfad)) bild.push_back("  " + *inhalt);
  }
  return bild;
}

// The run itself, through a journal when one is given, with the walk's
// events and the problems they leave.
void Konvertiere(Dateisystem& fs, const std::string& start, Umbenennungsweg weg, Journal* journal,
                 Ausgang& ausgang, std::vector<Fortsetzung>* fortsetzungen = nullptr,
                 int arbeiter = 1) {
  AufzeichnendeRueckmeldung aufzeichnung;
  Problemsammlung sammlung(aufzeichnung);
  std::optional<ProtokollierendesDateisystem> protokolliert;
  std::optional<ProtokollierendeRueckmeldung> gemeldet;
  Dateisystem* ziel = &fs;
  Rueckmeldung* rueckmeldung = &sammlung;
  if (journal != nullptr) {
    journal->BeginneLauf("test", start, "/", "2026-12-18T00:00:00Z", true);
    protokolliert.emplace(fs, *journal);
    gemeldet.emplace(sammlung, *journal, fs);
    ziel = &*protokolliert;
    rueckmeldung = &*gemeldet;
  }
  Kontext kontext{*ziel, ausgang.zaehler, *rueckmeldung};
  kontext.umbenennungsweg = weg;
  kontext.optionen.arbeiter = arbeiter;
  try {
    KonvertiereStartverzeichnis(kontext, start);
  } catch (const EInOutError& e) {
    ausgang.eaFehler = e.Code();
  }
  if (journal != nullptr) journal->Schliesse();
  if (fortsetzungen != nullptr) *fortsetzungen = aufzeichnung.fortsetzungen;
  ausgang.ereignisse = aufzeichnung.ereignisse;
  for (const Umbenennung& u : aufzeichnung.umbenennungen) {
    ausgang.ereignisse.push_back(u.alt + " " + std::to_string(u.fehler1) + " " +
                                 std::to_string(u.fehler2));
  }
  // Without the start directory, which differs between the runs on disk.
  for (const Problem& p : sammlung.Probleme()) {
    std::string text = p.art + " " + p.text;
    for (std::size_t i; (i = text.find(start)) != std::string::npos;)
      text.replace(i, start.size(), "");
    ausgang.probleme.push_back(std::move(text));
  }
}

// Lays out a tree at "/site".
using Bau = std::function<void(SpeicherDateisystem&)>;

Bau Zufallsbaum(unsigned saat, bool skripte = false) {
  return
      [saat, skripte](SpeicherDateisystem& fs) { Baumbauer(saat, skripte).Baue(fs, "/site", 0); };
}

// Notes which entry each rename moves, by its Kennung.
class Umbenennungsprotokoll : public DateisystemWeiterleitung {
 public:
  explicit Umbenennungsprotokoll(SpeicherDateisystem& speicher)
      : DateisystemWeiterleitung(speicher), speicher_(speicher) {}

  int BenenneUm(const std::string& alt, const std::string& neu) override {
    // Page workers rename too.
    std::lock_guard<std::mutex> sperre(sperre_);
    const std::optional<std::uint64_t> kennung = speicher_.Kennung(alt);
    const int fehler = Ziel().BenenneUm(alt, neu);
    if (fehler == 0 && kennung) umbenannt[alt + " -> " + neu].push_back(*kennung);
    return fehler;
  }

  std::map<std::string, std::vector<std::uint64_t>> umbenannt;

 private:
  std::mutex sperre_;
  SpeicherDateisystem& speicher_;
};

// On a file system that ignores letter case, names that differ in case
// alone are one name.
std::string Vergleichsname(std::string name, bool ohneSchreibweise) {
  if (ohneSchreibweise) {
    for (char& c : name) c = KleinAscii(c);
  }
  return name;
}

bool IstLiegengebliebenerName(const std::string& name, bool ohneSchreibweise) {
  std::string neu;
  NeuerName(name, neu);
  const std::string vergleich = Vergleichsname(name, ohneSchreibweise);
  return neu == vergleich && (vergleich.ends_with(".lfg.tmp") || vergleich.ends_with(".lfg.bak"));
}

// What holds for every tree whatever its names, held against the tree before
// the run: a finished step of a run cut short moves only an entry that
// stood under exactly that name before, and no file loses a byte, but for
// work files and backups that the listing found so (a page's rewriting
// empties and replaces those).
void PruefeGesundesErgebnis(const SpeicherDateisystem& speicher, bool ohneSchreibweise,
                            const std::map<std::uint64_t, std::string>& namenVorher,
                            const std::multiset<std::string>& inhalteVorher,
                            const Umbenennungsprotokoll& protokoll,
                            const std::vector<Fortsetzung>& fortsetzungen) {
  std::map<std::string, std::size_t> genommen;
  for (const Fortsetzung& f : fortsetzungen) {
    if (f.fehler != 0) continue;
    const std::string schritt =
        VerbindePfad(f.verzeichnis, f.alt) + " -> " + VerbindePfad(f.verzeichnis, f.neu);
    const auto stelle = protokoll.umbenannt.find(schritt);
    ASSERT_NE(stelle, protokoll.umbenannt.end()) << schritt;
    const std::uint64_t kennung = stelle->second.at(genommen[schritt]++);
    const auto vorher = namenVorher.find(kennung);
    EXPECT_TRUE(vorher != namenVorher.end() &&
                Vergleichsname(vorher->second, ohneSchreibweise) == f.alt)
        << "fortgesetzt, aber nicht so vorgefunden: " << schritt;
  }
  std::multiset<std::string> inhalteNachher;
  for (const std::string& pfad : speicher.Baum("/site")) {
    if (auto inhalt = speicher.Inhalt("/site/" + pfad)) inhalteNachher.insert(*inhalt);
  }
  for (const std::string& inhalt : inhalteVorher) {
    EXPECT_GE(inhalteNachher.count(inhalt), inhalteVorher.count(inhalt)) << "verloren: " << inhalt;
  }
}

// Holds the page workers back, each before it opens its page, until the
// walk has fetched `eintraege` entries of the start directory "/site" (or
// its listing has ended): the walk has the entries after a page in hand
// before the page is replaced.
class Zurueckhaltung : public DateisystemWeiterleitung {
 public:
  Zurueckhaltung(Dateisystem& ziel, int eintraege)
      : DateisystemWeiterleitung(ziel), eintraege_(eintraege) {}

  int ListeAuf(const std::string& pfad, std::unique_ptr<Auflistung>& auflistung) override {
    const int fehler = Ziel().ListeAuf(pfad, auflistung);
    if (fehler == 0 && pfad == "/site") {
      auflistung = std::make_unique<Gezaehlt>(std::move(auflistung), *this);
    }
    return fehler;
  }
  int OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) override {
    if (std::this_thread::get_id() != lauf_) {
      std::unique_lock<std::mutex> sperre(sperre_);
      weiter_.wait(sperre, [&] { return geholt_ >= eintraege_; });
    }
    return Ziel().OeffneZumLesen(pfad, datei);
  }

 private:
  class Gezaehlt : public Auflistung {
   public:
    Gezaehlt(std::unique_ptr<Auflistung> innen, Zurueckhaltung& halt)
        : innen_(std::move(innen)), halt_(halt) {}
    bool Naechster(Eintrag& eintrag) override {
      const bool da = innen_->Naechster(eintrag);
      {
        std::lock_guard<std::mutex> sperre(halt_.sperre_);
        halt_.geholt_ = da ? halt_.geholt_ + 1 : halt_.eintraege_;
      }
      halt_.weiter_.notify_all();
      return da;
    }
    int Fehler() const override { return innen_->Fehler(); }
    bool KeinNameEndetAuf(std::string_view endung) override {
      return innen_->KeinNameEndetAuf(endung);
    }
    std::size_t Namensgrenze() override { return innen_->Namensgrenze(); }

   private:
    std::unique_ptr<Auflistung> innen_;
    Zurueckhaltung& halt_;
  };

  const int eintraege_;
  const std::thread::id lauf_ = std::this_thread::get_id();
  std::mutex sperre_;
  std::condition_variable weiter_;
  int geholt_ = 0;
};

Ausgang LaufeImSpeicher(const Bau& bau, Schreibweise schreibweise, Umbenennungsort ort,
                        Umbenennungsweg weg, bool kenntEndungen = true, int arbeiter = 1,
                        int zurueckhalten = 0) {
  SpeicherDateisystem speicher(schreibweise, ort);
  bau(speicher);
  speicher.KenntEndungen(kenntEndungen);
  const bool ohneSchreibweise = schreibweise != Schreibweise::kUnterscheidet;
  std::map<std::uint64_t, std::string> namenVorher;
  std::multiset<std::string> inhalteVorher;
  for (const std::string& eintrag : speicher.Baum("/site")) {
    const bool markiert = eintrag.ends_with("/") || eintrag.ends_with("@");
    const std::string pfad = "/site/" + eintrag.substr(0, eintrag.size() - (markiert ? 1 : 0));
    const std::string name = pfad.substr(pfad.rfind('/') + 1);
    namenVorher[*speicher.Kennung(pfad)] = name;
    if (auto inhalt = speicher.Inhalt(pfad);
        inhalt && !IstLiegengebliebenerName(name, ohneSchreibweise)) {
      inhalteVorher.insert(*inhalt);
    }
  }
  Umbenennungsprotokoll protokoll(speicher);
  Ausgang ausgang;
  std::vector<Fortsetzung> fortsetzungen;
  Zurueckhaltung halt(protokoll, zurueckhalten);
  Konvertiere(halt, "/site", weg, nullptr, ausgang, &fortsetzungen, arbeiter);
  ausgang.baum = Abbild(speicher);
  PruefeGesundesErgebnis(speicher, ohneSchreibweise, namenVorher, inhalteVorher, protokoll,
                         fortsetzungen);
  return ausgang;
}

// Every entry below `wurzel` (links not followed), sorted, with the content
// of each regular file.
std::vector<std::string> Namensbaum(const std::string& wurzel) {
  std::vector<std::string> bild;
  for (const auto& e : std::filesystem::recursive_directory_iterator(wurzel)) {
    std::string zeile = e.path().string().substr(wurzel.size());
    if (e.is_symlink()) {
      zeile += "@";
    } else if (e.is_directory()) {
      zeile += "/";
    } else if (e.is_regular_file()) {
      zeile += "  " + LiesDatei(e.path().string());
    }
    bild.push_back(std::move(zeile));
  }
  std::sort(bild.begin(), bild.end());
  return bild;
}

// The same tree on the disk, with a journal and its undo.
void Kopiere(const SpeicherDateisystem& quelle, const std::string& ziel) {
  LegeVerzeichnisAn(ziel);
  for (const std::string& pfad : quelle.Baum("/site")) {
    const std::string name =
        pfad.ends_with("/") || pfad.ends_with("@") ? pfad.substr(0, pfad.size() - 1) : pfad;
    const std::string von = "/site/" + name;
    const std::string nach = ziel + "/" + name;
    switch (quelle.ArtVon(von)) {
      case SpeicherDateisystem::Art::kVerzeichnis:
        LegeVerzeichnisAn(nach);
        break;
      case SpeicherDateisystem::Art::kLink:
        LegeLinkAn(*quelle.Linkziel(von), nach);
        break;
      case SpeicherDateisystem::Art::kFifo:
        ASSERT_EQ(mkfifo(nach.c_str(), 0644), 0) << nach;
        break;
      default:
        SchreibeDatei(nach, *quelle.Inhalt(von));
        break;
    }
  }
}

using Ordnung = std::function<bool(const Eintrag&, const Eintrag&)>;

Ausgang LaufeAufDerPlatte(const Bau& bau, Umbenennungsweg weg,
                          const test::TemporaeresVerzeichnis& tmp, const std::string& name,
                          const Ordnung& ordnung = {}) {
  SpeicherDateisystem speicher;
  bau(speicher);
  const std::string start = tmp / name;
  Kopiere(speicher, start);
  const std::string journalpfad = tmp / (name + ".jsonl");
  std::string grund;
  auto journal = Journal::Oeffne(journalpfad, grund);
  Ausgang ausgang;
  if (!journal) {
    ADD_FAILURE() << grund;
    return ausgang;
  }
  PosixDateisystem platte;
  FehlerDateisystem geordnet(platte);
  if (ordnung) geordnet.OrdneAuflistungen(ordnung);
  Konvertiere(geordnet, start, weg, journal.get(), ausgang);
  ausgang.baum = Namensbaum(start);
  Rueckgaengigbericht bericht;
  NimmLaufZurueck(journalpfad, false, bericht, grund);
  for (const Ruecknahme& r : bericht.taten) {
    ausgang.ruecknahme.push_back(r.art + " " + r.von.substr(start.size()) + " " +
                                 (r.nach.empty() ? "" : r.nach.substr(start.size())));
  }
  // An entry that is gone after the run (the page's own work file took its
  // name) is listed once per step that cannot go back: once for the direct
  // rename, twice for the two. The kinds of problem are the same.
  for (const Problem& p : bericht.probleme) ausgang.undoProbleme.insert(p.art);
  ausgang.baumNachUndo = Namensbaum(start);
  return ausgang;
}

void Vergleiche(const Ausgang& direkt, const Ausgang& zwei) {
  EXPECT_EQ(direkt.baum, zwei.baum);
  EXPECT_EQ(direkt.zaehler.AnzahlUmbenannt, zwei.zaehler.AnzahlUmbenannt);
  EXPECT_EQ(direkt.zaehler.AnzahlLinks, zwei.zaehler.AnzahlLinks);
  EXPECT_EQ(direkt.zaehler.AnzahlBetrachtet, zwei.zaehler.AnzahlBetrachtet);
  EXPECT_EQ(direkt.ereignisse.size(), zwei.ereignisse.size());
  EXPECT_EQ(direkt.probleme, zwei.probleme);
  EXPECT_EQ(direkt.ruecknahme, zwei.ruecknahme);
  EXPECT_EQ(direkt.undoProbleme, zwei.undoProbleme);
  EXPECT_EQ(direkt.baumNachUndo, zwei.baumNachUndo);
  EXPECT_EQ(direkt.eaFehler, zwei.eaFehler);
}

struct Dateisystemart {
  const char* name;
  Schreibweise schreibweise;
  Umbenennungsort ort;
  /// Whether its listings tell that no temporary name is in a directory,
  /// so that the direct way looks none up there.
  bool kenntEndungen = true;
};

class Umbenennungswege : public ::testing::TestWithParam<Dateisystemart> {};

TEST_P(Umbenennungswege, DirektEndetWieUeberDenTemporaernamen) {
  const Dateisystemart& art = GetParam();
  int mitProblemen = 0;
  std::vector<unsigned> saaten(150);
  std::iota(saaten.begin(), saaten.end(), 1u);
  // A tree in which an entry this run left under its temporary name was once
  // taken for a leftover of an earlier run, when a third entry wanted the
  // name it had wanted.
  saaten.push_back(8757);
  for (const unsigned saat : saaten) {
    SCOPED_TRACE("Saat " + std::to_string(saat));
    const Ausgang zwei = LaufeImSpeicher(Zufallsbaum(saat), art.schreibweise, art.ort,
                                         Umbenennungsweg::kUeberTemporaernamen, art.kenntEndungen);
    const Ausgang direkt = LaufeImSpeicher(Zufallsbaum(saat), art.schreibweise, art.ort,
                                           Umbenennungsweg::kDirekt, art.kenntEndungen);
    Vergleiche(direkt, zwei);
    if (art.schreibweise != Schreibweise::kIgnoriertWieVfat) {
      EXPECT_EQ(direkt.ereignisse, zwei.ereignisse);
    }
    if (!direkt.probleme.empty()) ++mitProblemen;
  }
  // The trees are awkward enough to leave problems in most runs.
  EXPECT_GT(mitProblemen, 50);
}

// Pages rewritten by four workers while the walk goes on: the same tree,
// contents, counts and problems (in the same order) as with one, also where
// a page's script strings name entries the walk has not reached yet, or
// has, or that a run cut short left. How often
// a listing yields an entry the run made or moved while it was open is the
// file system's affair, so the entries looked at and the events may be more
// or fewer. A run that an I/O error ends ends with the same error.
TEST_P(Umbenennungswege, VierSeitenarbeiterEndenWieEiner) {
  const Dateisystemart& art = GetParam();
  int mitLinks = 0;
  for (unsigned saat = 1; saat <= 150; ++saat) {
    SCOPED_TRACE("Saat " + std::to_string(saat));
    const Ausgang einer = LaufeImSpeicher(Zufallsbaum(saat, true), art.schreibweise, art.ort,
                                          Umbenennungsweg::kDirekt, art.kenntEndungen, 1);
    const Ausgang vier = LaufeImSpeicher(Zufallsbaum(saat, true), art.schreibweise, art.ort,
                                         Umbenennungsweg::kDirekt, art.kenntEndungen, 4);
    EXPECT_EQ(vier.eaFehler, einer.eaFehler);
    // An I/O error ends the run where it comes: with workers, the walk has
    // gone on meanwhile, and the pages under way are finished.
    if (einer.eaFehler != 0) continue;
    EXPECT_EQ(vier.baum, einer.baum);
    EXPECT_EQ(vier.zaehler.AnzahlUmbenannt, einer.zaehler.AnzahlUmbenannt);
    EXPECT_EQ(vier.zaehler.AnzahlLinks, einer.zaehler.AnzahlLinks);
    EXPECT_EQ(vier.probleme, einer.probleme);
    if (einer.zaehler.AnzahlLinks > 0) ++mitLinks;
  }
  EXPECT_GT(mitLinks, 100);
}

// The shapes in which a page's replacement takes the place of an entry that
// the listing has still to yield, while a worker rewrites the page and the
// walk has fetched that entry: a directory whose new name is that of a page
// further on, and a work file left under another spelling of the page's.
// Where letter case is ignored, the entry fetched names the page's new file
// or nothing by the time the walk comes to it; one thread never sees it.
TEST_P(Umbenennungswege, SeiteVerdraengtEinenEintragDerAuflistung) {
  const Dateisystemart& art = GetParam();
  const Bau verzeichnisTrifftSeite = [](SpeicherDateisystem& fs) {
    fs.LegeVerzeichnisAn("/site/a\\b.Htm");
    fs.LegeDateiAn("/site/ab.HTM", "<A HREF=\"Foto 1.JPG\"><IMG SRC=\"a\\b.Htm\">");
  };
  const Bau arbeitsdateiAndersGeschrieben = [](SpeicherDateisystem& fs) {
    fs.LegeDateiAn("/site/seite.htm", "<FRAME SRC=\"Menue Links.HTM\">");
    fs.LegeDateiAn("/site/SEITE.HTM.LFG.TMP", "<FRAME SRC=\"Menue Links.HTM\"");
    fs.LegeDateiAn("/site/Menue Links.HTM", "<A HREF=\"seite.htm\" TARGET=\"_top\">");
  };
  const struct {
    const char* name;
    const Bau& bau;
  } faelle[] = {{"Verzeichnis trifft Seite", verzeichnisTrifftSeite},
                {"Arbeitsdatei anders geschrieben", arbeitsdateiAndersGeschrieben}};
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.name);
    const Ausgang einer = LaufeImSpeicher(fall.bau, art.schreibweise, art.ort,
                                          Umbenennungsweg::kDirekt, art.kenntEndungen, 1);
    // The page is handed on with the first entry; the walk fetches the
    // second before its worker opens it.
    const Ausgang vier = LaufeImSpeicher(fall.bau, art.schreibweise, art.ort,
                                         Umbenennungsweg::kDirekt, art.kenntEndungen, 4, 2);
    EXPECT_EQ(vier.baum, einer.baum);
    EXPECT_EQ(vier.zaehler.AnzahlUmbenannt, einer.zaehler.AnzahlUmbenannt);
    EXPECT_EQ(vier.zaehler.AnzahlLinks, einer.zaehler.AnzahlLinks);
    EXPECT_EQ(vier.probleme, einer.probleme);
    EXPECT_EQ(vier.eaFehler, einer.eaFehler);
    // Where case counts, the directory's new name is no page's.
    if (art.schreibweise != Schreibweise::kUnterscheidet) {
      EXPECT_GT(einer.zaehler.AnzahlLinks, 0);
    }
  }
}

// On the disk, with the journal of each run and its undo: the undo takes
// back the same, and leaves the same tree.
TEST(UmbenennungswegeAufDerPlatte, DirektEndetWieUeberDenTemporaernamenSamtRuecknahme) {
  test::TemporaeresVerzeichnis tmp;
  int zurueckgenommen = 0;
  for (unsigned saat = 1; saat <= 40; ++saat) {
    SCOPED_TRACE("Saat " + std::to_string(saat));
    const std::string n = std::to_string(saat);
    const Ausgang zwei =
        LaufeAufDerPlatte(Zufallsbaum(saat), Umbenennungsweg::kUeberTemporaernamen, tmp, "z" + n);
    const Ausgang direkt =
        LaufeAufDerPlatte(Zufallsbaum(saat), Umbenennungsweg::kDirekt, tmp, "d" + n);
    Vergleiche(direkt, zwei);
    if (!direkt.ruecknahme.empty()) ++zurueckgenommen;
  }
  EXPECT_GT(zurueckgenommen, 30);
}

// Names at the file system's limit: where the new name fits and the
// temporary name does not, the two renames cannot reach it, and the direct
// way must not either.
TEST(UmbenennungswegeAnDerNamensgrenze, EndenAlleGleich) {
  test::TemporaeresVerzeichnis tmp;
  const Bau bau = [](SpeicherDateisystem& fs) {
    fs.LegeVerzeichnisAn("/site");
    for (std::size_t laenge = 246; laenge <= 255; ++laenge) {
      fs.LegeDateiAn("/site/" + std::string(laenge - 4, 'X') + ".JPG", std::to_string(laenge));
      fs.LegeDateiAn("/site/" + std::string(laenge - 6, 'y') + "\xC2\xA7.gif", "");
    }
  };
  for (const Schreibweise schreibweise :
       {Schreibweise::kUnterscheidet, Schreibweise::kIgnoriert, Schreibweise::kIgnoriertWieVfat}) {
    const Ausgang zwei = LaufeImSpeicher(bau, schreibweise, Umbenennungsort::kAnsEnde,
                                         Umbenennungsweg::kUeberTemporaernamen);
    const Ausgang direkt =
        LaufeImSpeicher(bau, schreibweise, Umbenennungsort::kAnsEnde, Umbenennungsweg::kDirekt);
    Vergleiche(direkt, zwei);
    EXPECT_FALSE(direkt.probleme.empty());
  }
  const Ausgang zwei = LaufeAufDerPlatte(bau, Umbenennungsweg::kUeberTemporaernamen, tmp, "z");
  const Ausgang direkt = LaufeAufDerPlatte(bau, Umbenennungsweg::kDirekt, tmp, "d");
  Vergleiche(direkt, zwei);
  EXPECT_FALSE(direkt.probleme.empty());
}

// A file named like the page's temporary name comes first and takes that
// name: the page goes straight past it, in one rename on record as such, and
// the undo takes both back.
TEST(UmbenennungswegeAufDerPlatte, AmTemporaernamenEinesAnderenVorbei) {
  test::TemporaeresVerzeichnis tmp;
  const Bau bau = [](SpeicherDateisystem& fs) {
    fs.LegeDateiAn("/site/ Seite.htm.argh!", "fremd");
    fs.LegeDateiAn("/site/ Seite.htm", "<A HREF=\"Index.HTM\">");
    fs.LegeDateiAn("/site/Index.HTM", "<IMG SRC=\" Seite.htm.argh!\">");
  };
  const Ordnung fremdeZuerst = [](const Eintrag& a, const Eintrag& b) {
    return a.name.ends_with(".argh!") && !b.name.ends_with(".argh!");
  };
  SpeicherDateisystem vorher;
  bau(vorher);
  LegeVerzeichnisAn(tmp / "vorher");
  Kopiere(vorher, tmp / "vorher/site");
  const std::vector<std::string> baumVorher = Namensbaum(tmp / "vorher/site");

  const Ausgang zwei =
      LaufeAufDerPlatte(bau, Umbenennungsweg::kUeberTemporaernamen, tmp, "z", fremdeZuerst);
  const Ausgang direkt = LaufeAufDerPlatte(bau, Umbenennungsweg::kDirekt, tmp, "d", fremdeZuerst);
  Vergleiche(direkt, zwei);
  EXPECT_EQ(direkt.baum, (std::vector<std::string>{
                             "/index.htm  <img src=\"seite.htm.argh!\">",
                             "/index.htm.lfg.bak  <IMG SRC=\" Seite.htm.argh!\">",
                             "/seite.htm  <a href=\"index.htm\">",
                             "/seite.htm.argh!  fremd",
                             "/seite.htm.lfg.bak  <A HREF=\"Index.HTM\">",
                         }));
  EXPECT_THAT(LiesDatei(tmp / "d.jsonl"), ::testing::HasSubstr("\"direkt\":true"));
  EXPECT_EQ(direkt.baumNachUndo, baumVorher);
  EXPECT_TRUE(direkt.undoProbleme.empty());
}

// A directory too large for one read of its listing, with what a cut-off run
// left scattered through it: the leftovers are found wherever they stand.
TEST(UmbenennungswegeAufDerPlatte, GrossesVerzeichnisMitResten) {
  test::TemporaeresVerzeichnis tmp;
  const Bau bau = [](SpeicherDateisystem& fs) {
    fs.LegeVerzeichnisAn("/site");
    for (int i = 0; i < 2000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Foto %04d.JPG", i);
      fs.LegeDateiAn(std::string("/site/") + name, std::to_string(i));
      if (i % 97 == 0) {
        std::snprintf(name, sizeof name, "foto%04d.jpg.argh!", i);
        fs.LegeDateiAn(std::string("/site/") + name, "Rest " + std::to_string(i));
      }
    }
  };
  const Ausgang zwei = LaufeAufDerPlatte(bau, Umbenennungsweg::kUeberTemporaernamen, tmp, "z");
  const Ausgang direkt = LaufeAufDerPlatte(bau, Umbenennungsweg::kDirekt, tmp, "d");
  Vergleiche(direkt, zwei);
  EXPECT_EQ(direkt.zaehler.AnzahlUmbenannt, 2000);
}

INSTANTIATE_TEST_SUITE_P(
    Dateisysteme, Umbenennungswege,
    ::testing::Values(
        Dateisystemart{"Unterscheidet", Schreibweise::kUnterscheidet, Umbenennungsort::kAnsEnde},
        Dateisystemart{"UnterscheidetAmPlatz", Schreibweise::kUnterscheidet,
                       Umbenennungsort::kBehaeltPlatz},
        Dateisystemart{"Ignoriert", Schreibweise::kIgnoriert, Umbenennungsort::kAnsEnde},
        Dateisystemart{"IgnoriertAmPlatz", Schreibweise::kIgnoriert,
                       Umbenennungsort::kBehaeltPlatz},
        Dateisystemart{"WieVfat", Schreibweise::kIgnoriertWieVfat, Umbenennungsort::kAnsEnde},
        Dateisystemart{"WieVfatAmPlatz", Schreibweise::kIgnoriertWieVfat,
                       Umbenennungsort::kBehaeltPlatz},
        Dateisystemart{"UnterscheidetOhneEndungen", Schreibweise::kUnterscheidet,
                       Umbenennungsort::kAnsEnde, false},
        Dateisystemart{"IgnoriertOhneEndungen", Schreibweise::kIgnoriert, Umbenennungsort::kAnsEnde,
                       false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace linkfeger
