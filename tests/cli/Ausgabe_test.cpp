// How names reach the terminal and JSON, and the progress line.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/Fortschritt.h"
#include "lauf/Darstellung.h"

namespace linkfeger {
namespace {

TEST(Anzeigepfad, ZeigtJedenNamenLesbarUndOhneSteuerzeichen) {
  struct Fall {
    std::string roh, angezeigt;
  };
  const Fall faelle[] = {
      {"web/Foto 1.JPG", "web/Foto 1.JPG"},
      {"Über uns", "Über uns"},  // UTF-8 stays
      {"\xdc"
       "ber uns",
       "Über uns"},  // Latin-1 is read as Windows-1252
      {"\x80"
       "uro",
       "€uro"},
      {"a\nb", "a\\x0ab"},            // no fake second line
      {"\x1b[2Jweg", "\\x1b[2Jweg"},  // no terminal control
      {"x\xc2\x85y", "x\\x85y"},      // C1 control in UTF-8
      {"\x81", "\\x81"},              // unassigned in Windows-1252
      // Nothing that reorders, hides or joins what follows.
      {"Rtl\u202eTXT.EXE", "Rtl\\u{202e}TXT.EXE"},
      {"a\u2028b\u2029c", "a\\u{2028}b\\u{2029}c"},
      {"un\u200bsichtbar", "un\\u{200b}sichtbar"},
      {"\ufeffindex.htm", "\\u{feff}index.htm"},
      {"\u2066x\u2069\u00ad", "\\u{2066}x\\u{2069}\\u{ad}"},
      {"Zwei\u00a0Worte", "Zwei\u00a0Worte"},  // a visible space stays
      // A backslash cannot pass for an escape: "\x0a" in a name is not a newline.
      {"a\\x0ab", "a\\\\x0ab"},
      {"a\\\nb", "a\\\\\\x0ab"},
      {"..\\..\\x.txt", "..\\\\..\\\\x.txt"},
      {"\\u{202e}", "\\\\u{202e}"},
      // Not UTF-8: read as Windows-1252, and the same escapes apply.
      {"Caf\xe9\\\x9d\x81", "Café\\\\\\x9d\\x81"},
      {"\xed\xa0\x80", "í\u00a0€"},  // a UTF-16 surrogate is no UTF-8
  };
  for (const auto& f : faelle) EXPECT_EQ(Anzeigepfad(f.roh), f.angezeigt) << f.roh;
}

TEST(PfadAlsJson, BewahrtJedesByte) {
  for (const std::string& roh :
       {std::string("web/seite.htm"), std::string("Caf\xe9"), std::string("\xff\xfe"),
        std::string("M\xc3\xa4rz"), std::string("a\0b", 3)}) {
    const nlohmann::json wert = PfadAlsJson(roh);
    std::string zurueck;
    ASSERT_TRUE(PfadAusJson(nlohmann::json::parse(wert.dump()), zurueck));
    EXPECT_EQ(zurueck, roh);
  }
  EXPECT_TRUE(PfadAlsJson("M\xc3\xa4rz").is_string());
  EXPECT_EQ(PfadAlsJson("Caf\xe9"), (nlohmann::json{{"hex", "436166e9"}, {"text", "Café"}}));
  // JSON escapes by itself: its text keeps a backslash single.
  EXPECT_EQ(PfadAlsJson("a\\b\xe9")["text"], "a\\bé");
  EXPECT_EQ(PfadAlsJson("Rtl\u202eTXT.EXE"), "Rtl\u202eTXT.EXE");
  std::string bytes;
  EXPECT_FALSE(PfadAusJson(nlohmann::json{{"hex", "4x"}}, bytes));
  EXPECT_FALSE(PfadAusJson(nlohmann::json(12), bytes));
}

class FortschrittTest : public ::testing::Test {
 protected:
  std::ostringstream aus;
  std::chrono::steady_clock::time_point jetzt{};
  Fortschritt fortschritt{aus, 60, [this] { return jetzt; }};
  Laufzaehler zaehler;

  void Warte(int ms) { jetzt += std::chrono::milliseconds(ms); }
  int Zeichnungen() const {
    int n = 0;
    for (std::size_t p = aus.str().find("angesehen"); p != std::string::npos;
         p = aus.str().find("angesehen", p + 1)) {
      ++n;
    }
    return n;
  }
};

TEST_F(FortschrittTest, HoechstensZehnmalInDerSekunde) {
  // 950 ms, a call every 10 ms: drawn at 0, 100, ..., 900.
  for (int i = 0; i < 95; ++i) {
    zaehler.AnzahlBetrachtet = i;
    fortschritt.Zeige(zaehler, "web/bilder");
    Warte(10);
  }
  EXPECT_EQ(Zeichnungen(), 10);
  // Erasing it for other output does not let it come back sooner.
  fortschritt.Loesche();
  fortschritt.Zeige(zaehler, "web");
  EXPECT_EQ(Zeichnungen(), 10);
}

TEST_F(FortschrittTest, PasstInDieZeileUndWirdGeloescht) {
  zaehler.AnzahlBetrachtet = 12;
  zaehler.AnzahlUmbenannt = 3;
  zaehler.AnzahlLinks = 4;
  fortschritt.Zeige(zaehler, "web/" + std::string(100, 'x') + "/ende");
  const std::string zeile = aus.str();
  ASSERT_EQ(zeile.rfind("\r12 angesehen, 3 umbenannt, 4 Links angepasst: …", 0), 0u) << zeile;
  EXPECT_EQ(zeile.substr(zeile.size() - 10), "xx/ende\x1b[K");
  // One column stays free: 59 characters at most, "…" counted as one.
  const std::string sichtbar = zeile.substr(1, zeile.size() - 4);
  std::size_t spalten = 0;
  for (char c : sichtbar) spalten += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  EXPECT_EQ(spalten, 59u);

  fortschritt.Loesche();
  EXPECT_EQ(aus.str().substr(zeile.size()), "\r\x1b[K");
  fortschritt.Loesche();
  EXPECT_EQ(aus.str().size(), zeile.size() + 4) << "nur einmal gelöscht";
}

}  // namespace
}  // namespace linkfeger
