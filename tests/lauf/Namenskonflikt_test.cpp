// Clashes stay in view: the clash of this run names both entries as the user
// knew them, and every later run lists each clash an earlier one left.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lauf/Konvertierlauf.h"
#include "support/Laufumgebung.h"
#include "support/Tabellen.h"

namespace linkfeger {
namespace {

using tabellen::PrintTo;

std::vector<std::string> Probleme(const Laufausgang& ausgang) {
  std::vector<std::string> texte;
  for (const Problem& p : ausgang.probleme) texte.push_back(p.art + ": " + p.text);
  std::sort(texte.begin(), texte.end());
  return texte;
}

struct Konfliktfall {
  const char* name;
  std::vector<std::pair<std::string, std::string>> dateien;  // path below /site, content
  std::vector<std::string> verzeichnisse;                    // below /site
  std::vector<std::string> probleme;                         // "art: text", sorted
};

class Namenskonflikte
    : public ::testing::TestWithParam<std::tuple<Konfliktfall, Umbenennungsort, Schreibweise>> {};

// Over a listing that keeps each entry's place and one that yields a renamed
// entry again, and on file systems that do and do not tell letter case apart.
TEST_P(Namenskonflikte, BleibenImBlick) {
  const auto& [fall, ort, schreibweise] = GetParam();
  Laufumgebung u(schreibweise, ort);
  for (const std::string& v : fall.verzeichnisse) u.speicher.LegeVerzeichnisAn("/site/" + v);
  for (const auto& [pfad, inhalt] : fall.dateien) u.speicher.LegeDateiAn("/site/" + pfad, inhalt);
  const Laufausgang ausgang = FuehreLaufDurch("/site", u.fs, u.rueckmeldung);
  EXPECT_EQ(ausgang.schluss, Laufschluss::Fertig);
  EXPECT_EQ(Probleme(ausgang), fall.probleme);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Namenskonflikte,
    ::testing::Combine(
        ::testing::Values(
            Konfliktfall{"VonEinemFrueherenLauf",
                         {{"foto1.jpg", "erster"}, {"foto1.jpg.argh!", "zweiter"}},
                         {},
                         {"namenskonflikt_frueher: Namenskonflikt von einem früheren Lauf: "
                          "/site/foto1.jpg.argh! steht neben /site/foto1.jpg; Verweise auf den "
                          "vorläufig benannten führen zu /site/foto1.jpg"}},
            // The directory that holds the name is walked once more for the
            // entry that clashed with it; its old clash is listed once.
            Konfliktfall{"InEinemZweimalDurchlaufenenVerzeichnis",
                         {{"bilder/bild.gif", "b"}, {"bilder/bild.gif.argh!", "c"}},
                         {"Bilder\xC2\xA7"},
                         {"namenskonflikt_frueher: Namenskonflikt von einem früheren Lauf: "
                          "/site/bilder/bild.gif.argh! steht neben /site/bilder/bild.gif; "
                          "Verweise auf den vorläufig benannten führen zu /site/bilder/bild.gif",
                          "vorlaeufiger_name: unter vorläufigem Namen geblieben: "
                          "/site/bilder.argh! (/site/bilder: Name schon vergeben); Inhalt nicht "
                          "umgewandelt; Namenskonflikt: „Bilder§“ und „bilder“ heißen bereinigt "
                          "beide bilder, Verweise auf „Bilder§“ führen jetzt zu „bilder“"}},
            // This run's own clash is listed as such, however often the
            // listing yields the entry under its temporary name.
            Konfliktfall{"DiesesLaufs",
                         {{"Foto 1.jpg", "erster"},
                          {"Foto\xC2\xA7"
                           "1.jpg",
                           "zweiter"}},
                         {},
                         {"vorlaeufiger_name: unter vorläufigem Namen geblieben: "
                          "/site/foto1.jpg.argh! (/site/foto1.jpg: Name schon vergeben); "
                          "Namenskonflikt: „Foto§1.jpg“ und „Foto 1.jpg“ heißen bereinigt beide "
                          "foto1.jpg, Verweise auf „Foto§1.jpg“ führen jetzt zu „Foto 1.jpg“"}},
            // A normal name left under a temporary one is no clash.
            Konfliktfall{"OhneNamensgleichenNachbarn", {{"foto1.jpg.argh!", "x"}}, {}, {}}),
        ::testing::Values(Umbenennungsort::kAnsEnde, Umbenennungsort::kBehaeltPlatz),
        ::testing::Values(Schreibweise::kUnterscheidet, Schreibweise::kIgnoriert)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == Umbenennungsort::kAnsEnde ? "AnsEnde" : "AmPlatz") +
             (std::get<2>(info.param) == Schreibweise::kUnterscheidet ? "" : "OhneSchreibweise");
    });

// A second run over a tree with a clash lists it again, so that it ends
// with problems as the first did, and finds nothing else to do.
TEST(Namenskonflikt, ZweiterLaufNenntIhnWieder) {
  Laufumgebung u;
  u.speicher.LegeDateiAn("/site/Foto 1.jpg", "erster");
  u.speicher.LegeDateiAn(
      "/site/Foto\xC2\xA7"
      "1.jpg",
      "zweiter");
  ASSERT_EQ(FuehreLaufDurch("/site", u.fs, u.rueckmeldung).probleme.size(), 1u);

  const Laufausgang zweiter = FuehreLaufDurch("/site", u.fs, u.rueckmeldung);
  ASSERT_EQ(zweiter.probleme.size(), 1u);
  EXPECT_EQ(zweiter.probleme[0].art, "namenskonflikt_frueher");
  EXPECT_EQ(zweiter.probleme[0].pfad, "/site/foto1.jpg.argh!");
  EXPECT_EQ(zweiter.zaehler.AnzahlUmbenannt, 0);
  EXPECT_EQ(u.speicher.Inhalt("/site/foto1.jpg.argh!"), "zweiter");
}

}  // namespace
}  // namespace linkfeger
