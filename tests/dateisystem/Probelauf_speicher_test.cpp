// A dry run over a file system in memory, with and without injected faults:
// it answers as a real run on a copy of the same tree, and changes nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "support/TemporaeresVerzeichnis.h"
#include "dateisystem/PosixDateisystem.h"
#include "dateisystem/SimulierendesDateisystem.h"
#include "support/Laufumgebung.h"

namespace linkfeger {
namespace {

void LegeBaumAn(SpeicherDateisystem& fs) {
  fs.LegeDateiAn("/web/Index.HTM",
                 "<A HREF=\"Bilder/Foto 1.JPG\">1</A><A HREF=\"Unter/Seite.HTML\">2</A>");
  fs.LegeDateiAn("/web/Foto 1.jpg", "a");
  fs.LegeDateiAn(
      "/web/Foto\xC2\xA7"
      "1.jpg",
      "b");
  fs.LegeDateiAn("/web/Bilder/Foto 1.JPG", "c");
  fs.LegeDateiAn("/web/Unter/Seite.HTML", "<IMG SRC=\"../Bilder/Foto 1.JPG\">");
  fs.LegeDateiAn("/web/Unter/Tief/Noch Eine.htm", "<a href=\"X.GIF\">");
  fs.LegeLinkAn("/web/Verweis", "/draussen");
  fs.LegeDateiAn("/draussen/Fremd.HTM", "<A HREF=\"A.B\">");
}

struct Ergebnis {
  std::optional<int> fehler;
  Laufzaehler zaehler;
  std::vector<std::string> ereignisse;
};

Ergebnis Lauf(Dateisystem& fs) {
  Ergebnis e;
  AufzeichnendeRueckmeldung rueckmeldung;
  Kontext kontext{fs, e.zaehler, rueckmeldung};
  e.fehler = EAFehlercode([&] { KonvertiereStartverzeichnis(kontext, "/web"); });
  e.ereignisse = rueckmeldung.ereignisse;
  return e;
}

TEST(ProbelaufImSpeicher, WieEinEchterLaufUndOhneAenderung) {
  // A fault on the disk: the dry run meets it under the entry's name on the
  // disk, the real run under the name it has by then.
  using Fehler = std::function<void(FehlerDateisystem&, const std::string& pfad)>;
  struct {
    const char* name;
    std::string pfadAufDerPlatte;
    std::string pfadImLauf;
    Fehler fehler;
  } const kFaelle[] = {
      {"ohne Fehler", "", "", [](FehlerDateisystem&, const std::string&) {}},
      {"Auflistung bricht ab", "/web/Unter", "/web/unter",
       [](FehlerDateisystem& fs, const std::string& pfad) {
         fs.LasseAuflistungAbbrechen(1, 2, EIO, pfad);
       }},
      {"Unterverzeichnis nicht lesbar", "/web/Unter/Tief", "/web/unter/tief",
       [](FehlerDateisystem& fs, const std::string& pfad) {
         fs.LasseScheitern(Aufruf::kListeAuf, 1, EACCES, 1, pfad);
       }},
      {"Seite nicht lesbar", "/web/Unter/Seite.HTML", "/web/unter/seite.html",
       [](FehlerDateisystem& fs, const std::string& pfad) {
         fs.LasseScheitern(Aufruf::kOeffneZumLesen, 1, EACCES, 10, pfad);
       }},
  };
  for (const auto& f : kFaelle) {
    SCOPED_TRACE(f.name);
    // The listings of the simulation yield a directory as it stood at their
    // start, as a listing on the disk does for a small directory; the tree in
    // memory does the same when a renamed entry keeps its place.
    SpeicherDateisystem probeplatte(Schreibweise::kUnterscheidet, Umbenennungsort::kBehaeltPlatz);
    SpeicherDateisystem echteplatte(Schreibweise::kUnterscheidet, Umbenennungsort::kBehaeltPlatz);
    LegeBaumAn(probeplatte);
    LegeBaumAn(echteplatte);
    const auto vorher = probeplatte.Baum("/");
    const auto zeitVorher = probeplatte.Zeit("/web/Index.HTM");

    FehlerDateisystem probefehler(probeplatte);
    f.fehler(probefehler, f.pfadAufDerPlatte);
    SimulierendesDateisystem simulation(probefehler, probeplatte);
    const Ergebnis probe = Lauf(simulation);
    FehlerDateisystem echtfehler(echteplatte);
    f.fehler(echtfehler, f.pfadImLauf);
    const Ergebnis echt = Lauf(echtfehler);

    EXPECT_EQ(probeplatte.Baum("/"), vorher);
    EXPECT_EQ(probeplatte.Zeit("/web/Index.HTM"), zeitVorher);
    EXPECT_EQ(probefehler.Anzahl(Aufruf::kBenenneUm), 0);
    EXPECT_EQ(probefehler.Anzahl(Aufruf::kErzeugeZumSchreiben), 0);
    EXPECT_EQ(probefehler.Anzahl(Aufruf::kLoesche), 0);

    EXPECT_EQ(probe.fehler, echt.fehler);
    EXPECT_EQ(probe.zaehler.AnzahlUmbenannt, echt.zaehler.AnzahlUmbenannt);
    EXPECT_EQ(probe.zaehler.AnzahlLinks, echt.zaehler.AnzahlLinks);
    EXPECT_EQ(probe.ereignisse, echt.ereignisse);
    EXPECT_GT(echt.zaehler.AnzahlUmbenannt, 0);
  }
}

// What the dry run writes it reads back whole, from an unnamed temporary
// file under $TMPDIR that no listing shows, however many read it at once,
// and in no case from the tree.
TEST(ProbelaufImSpeicher, GeschriebenesKommtAusDerZwischenablageZurueck) {
  test::TemporaeresVerzeichnis ablage;
  test::TemporaeresVerzeichnis baum;
  test::SchreibeDatei(baum / "alt.htm", "alt");
  const char* vorher = std::getenv("TMPDIR");
  const std::string altesTmp = vorher ? vorher : "";
  setenv("TMPDIR", ablage.Pfad().c_str(), 1);
  {
    PosixDateisystem platte(PosixDateisystem::Lesen::kOhneZugriffszeit);
    SimulierendesDateisystem simulation(platte, platte);
    std::string inhalt;
    for (int i = 0; inhalt.size() < 3 * 1024 * 1024; ++i)
      inhalt += "<a href=" + std::to_string(i) + ">";
    std::unique_ptr<Datei> datei;
    ASSERT_EQ(simulation.ErzeugeZumSchreiben(baum / "alt.htm", 0644, datei), 0);
    for (std::size_t ab = 0; ab < inhalt.size(); ab += 100000) {
      ASSERT_EQ(
          datei->Schreibe(inhalt.data() + ab, std::min<std::size_t>(100000, inhalt.size() - ab)),
          0);
    }
    ASSERT_EQ(datei->Schliesse(), 0);
    EXPECT_TRUE(test::Namen(ablage.Pfad()).empty());
    EXPECT_EQ(test::LiesDatei(baum / "alt.htm"), "alt");

    std::unique_ptr<Datei> eins, zwei;
    ASSERT_EQ(simulation.OeffneZumLesen(baum / "alt.htm", eins), 0);
    ASSERT_EQ(simulation.OeffneZumLesen(baum / "alt.htm", zwei), 0);
    // The two readers take turns with reads of different sizes.
    Datei* leser[] = {eins.get(), zwei.get()};
    const std::size_t stuecke[] = {7000, 65536};
    std::string gelesen[2];
    char puffer[65536];
    for (bool weiter = true; weiter;) {
      weiter = false;
      for (int i = 0; i < 2; ++i) {
        std::size_t n = 0;
        ASSERT_EQ(leser[i]->Lies(puffer, stuecke[i], n), 0);
        gelesen[i].append(puffer, n);
        weiter = weiter || n > 0;
      }
    }
    const std::string& gelesenEins = gelesen[0];
    const std::string& gelesenZwei = gelesen[1];
    EXPECT_EQ(gelesenEins, inhalt);
    EXPECT_EQ(gelesenZwei, inhalt);
  }
  if (vorher) {
    setenv("TMPDIR", altesTmp.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

}  // namespace
}  // namespace linkfeger
