// Pages in UTF-16: read as UTF-8 at any cut of the reads, written back
// byte for byte, and broken ones told.
#include "engine/Utf16Seite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/FehlerDateisystem.h"
#include "support/SpeicherDateisystem.h"
#include "support/Utf16Text.h"

namespace linkfeger {
namespace {

using namespace std::string_literals;

// Code units of every kind a page may hold: ASCII, Latin-1, the rest of the
// BMP and surrogate pairs.
std::u16string ZufallsText(std::uint32_t saat, std::size_t zeichen) {
  // The seed alone fixes the text, so a failure traced with its Saat can be played again. The byte
  // order mark goes in first, because the reader tells the encoding by it.
  std::mt19937 zufall(saat);
  std::u16string t = u"\uFEFF";
  for (std::size_t i = 0; i < zeichen; ++i) {
    switch (zufall() % 4) {
      case 0:
        t.push_back(static_cast<char16_t>(0x20 + zufall() % 0x5F));
        break;
      case 1:
        t.push_back(static_cast<char16_t>(0xA0 + zufall() % 0x60));
        break;
      case 2:
        // The highest value is 0x100 + 0xD6FF = 0xD7FF, the last unit before the surrogates, so
        // this branch cannot leave half a pair in the text.
        t.push_back(static_cast<char16_t>(0x100 + zufall() % 0xD700));
        break;
      default:
        // Both halves go in together, so `zeichen` counts characters, not code units: the text may
        // hold twice as many units, plus the mark.
        t.push_back(static_cast<char16_t>(0xD800 + zufall() % 0x400));
        t.push_back(static_cast<char16_t>(0xDC00 + zufall() % 0x400));
    }
  }
  return t;
}

struct Gelesen {
  std::string text;
  Seitenkodierung kodierung;
  bool vollstaendig;
};

// `roh` read through Utf16Lesedatei in blocks of `block` bytes, each raw read
// cut to `grenze` bytes (0: not cut).
Gelesen Lies(const std::string& roh, std::size_t block, std::size_t grenze) {
  SpeicherDateisystem speicher;
  FehlerDateisystem fs(speicher);
  speicher.LegeDateiAn("/s.htm", roh);
  if (grenze) fs.BegrenzeLesen(grenze);
  std::unique_ptr<Datei> d;
  EXPECT_EQ(fs.OeffneZumLesen("/s.htm", d), 0);
  Utf16Lesedatei datei(std::move(d));
  Gelesen g;
  std::vector<char> puffer(block);
  for (;;) {
    std::size_t n = 0;
    // A broken page gives no error code here: the read still returns 0 and n falls to 0, as at a
    // proper end. Only Vollstaendig() tells the two apart.
    EXPECT_EQ(datei.Lies(puffer.data(), puffer.size(), n), 0);
    if (n == 0) break;
    g.text.append(puffer.data(), n);
  }
  g.kodierung = datei.Kodierung();
  g.vollstaendig = datei.Vollstaendig();
  EXPECT_EQ(datei.Schliesse(), 0);
  return g;
}

// `text` written through Utf16Schreiber in pieces of `stueck` bytes.
std::string Schreibe(const std::string& text, Seitenkodierung kodierung, std::size_t stueck,
                     bool& vollstaendig) {
  SpeicherDateisystem speicher;
  std::unique_ptr<Datei> d;
  EXPECT_EQ(speicher.ErzeugeZumSchreiben("/s.htm", 0600, d), 0);
  Utf16Schreiber schreiber(kodierung);
  // `stueck` must not be 0, or i would stand still. A piece may end inside a UTF-8 sequence, which
  // the writer then has to carry over to the next call.
  for (std::size_t i = 0; i < text.size(); i += stueck) {
    EXPECT_EQ(schreiber.Schreibe(*d, text.data() + i, std::min(stueck, text.size() - i)), 0);
  }
  vollstaendig = schreiber.Vollstaendig();
  EXPECT_EQ(d->Schliesse(), 0);
  return *speicher.Inhalt("/s.htm");
}

TEST(Utf16Seite, HinUndZurueckBeiJedemSchnitt) {
  // A first read may bring more than the blocks read later.
  const struct {
    // A character takes 2.5 bytes on average, so 3000 make about 7500 bytes and 90000 about
    // 225000, more than the largest block of 131072. A `grenze` of 1 splits each code unit between
    // two reads.
    std::size_t block, grenze, stueck, zeichen;
  } schnitte[] = {{4, 0, 1, 3000},     {5, 1, 2, 3000},
                  {7, 3, 3, 3000},     {64, 5, 5, 3000},
                  {4096, 0, 7, 3000},  {128 * 1024, 0, 4096, 3000},
                  {4096, 0, 9, 90000}, {128 * 1024, 0, 4096, 90000}};
  for (const bool be : {false, true}) {
    for (std::uint32_t saat = 1; saat <= 3; ++saat) {
      for (const auto& s : schnitte) {
        const std::string roh = Utf16Bytes(ZufallsText(saat, s.zeichen), be);
        SCOPED_TRACE((be ? "BE"s : "LE"s) + ", Saat " + std::to_string(saat) + ", Block " +
                     std::to_string(s.block) + ", Grenze " + std::to_string(s.grenze));
        const Gelesen g = Lies(roh, s.block, s.grenze);
        EXPECT_EQ(g.kodierung, be ? Seitenkodierung::kUtf16BE : Seitenkodierung::kUtf16LE);
        EXPECT_TRUE(g.vollstaendig);
        // The mark has to stay in the text as UTF-8, since the writer adds none of its own;
        // without it the bytes written back would fall two short of `roh`.
        ASSERT_EQ(g.text.substr(0, 3), "\xEF\xBB\xBF");
        bool ganz = false;
        EXPECT_EQ(Schreibe(g.text, g.kodierung, s.stueck, ganz), roh);
        EXPECT_TRUE(ganz);
      }
    }
  }
}

TEST(Utf16Seite, WasKeinUtf16IstBleibtWieEsIst) {
  // A lone FF or FE is only half a mark and stays as bytes. With FF FE the next two bytes decide,
  // so the reader must gather four even when they come singly.
  const std::string faelle[] = {""s, "\xFF"s, "<html>"s, "\xEF\xBB\xBF<p>\xC3\xA4</p>"s, "\xFE"s,
                                // UTF-32 begins with FF FE 00 00.
                                "\xFF\xFE\0\0<\0\0\0"s, "\xE4\xF6\xFC<a href=x>"s};
  for (const std::string& roh : faelle) {
    SCOPED_TRACE(::testing::PrintToString(roh));
    for (const std::size_t grenze : {std::size_t{0}, std::size_t{1}}) {
      const Gelesen g = Lies(roh, 4096, grenze);
      EXPECT_EQ(g.kodierung, Seitenkodierung::kBytes);
      EXPECT_EQ(g.text, roh);
      EXPECT_TRUE(g.vollstaendig);
    }
  }
}

TEST(Utf16Seite, GebrochenesUtf16EndetDortUndWirdGemeldet) {
  const std::string le = "\xFF\xFE<\0a\0"s;
  const struct {
    const char* name;
    std::string roh;
    std::string text;
  } faelle[] = {
      {"ungerade Bytezahl", le + "b", "\xEF\xBB\xBF<a"},
      {"hoher Surrogat am Ende", le + "\x3D\xD8"s, "\xEF\xBB\xBF<a"},
      {"hoher Surrogat vor ASCII", le + "\x3D\xD8x\0y\0"s, "\xEF\xBB\xBF<a"},
      {"tiefer Surrogat allein", le + "\x00\xDCx\0"s, "\xEF\xBB\xBF<a"},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.name);
    for (const std::size_t grenze : {std::size_t{0}, std::size_t{1}}) {
      const Gelesen g = Lies(fall.roh, 4096, grenze);
      EXPECT_EQ(g.kodierung, Seitenkodierung::kUtf16LE);
      // The good units before the break are kept and nothing after it is read: in the third case
      // the "x" and "y" behind the lone high surrogate are missing, with no replacement character
      // for them.
      EXPECT_EQ(g.text, fall.text);
      EXPECT_FALSE(g.vollstaendig);
    }
  }
}

TEST(Utf16Seite, GeschnittenesOderFalschesUtf8WirdNichtGanzGeschrieben) {
  // C3 waits for a byte that never comes, FF begins no UTF-8 sequence, and ED A0 80 would be the
  // surrogate D800. In each case the "a" before it is still written.
  for (const std::string& text : {"a\xC3"s,
                                  "a\xFF"
                                  "b"s,
                                  "a\xED\xA0\x80"s}) {
    SCOPED_TRACE(::testing::PrintToString(text));
    bool ganz = true;
    EXPECT_EQ(Schreibe(text, Seitenkodierung::kUtf16LE, 1, ganz), "a\0"s);
    EXPECT_FALSE(ganz);
  }
}

}  // namespace
}  // namespace linkfeger
