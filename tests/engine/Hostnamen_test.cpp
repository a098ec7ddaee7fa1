// Host names in UTF-8 (composed and decomposed) and in Latin-1 bytes, turned
// into Windows-1252 text, and what the normalization makes of them.
#include "engine/Hostnamen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <utf8proc.h>

#include "engine/Namensbereinigung.h"

namespace linkfeger {
namespace {

std::string Utf8(char32_t z) {
  std::string s;
  if (z < 0x80) {
    s.push_back(char(z));
  } else if (z < 0x800) {
    s.push_back(char(0xC0 | (z >> 6)));
    s.push_back(char(0x80 | (z & 0x3F)));
  } else if (z < 0x10000) {
    s.push_back(char(0xE0 | (z >> 12)));
    s.push_back(char(0x80 | ((z >> 6) & 0x3F)));
    s.push_back(char(0x80 | (z & 0x3F)));
  } else {
    s.push_back(char(0xF0 | (z >> 18)));
    s.push_back(char(0x80 | ((z >> 12) & 0x3F)));
    s.push_back(char(0x80 | ((z >> 6) & 0x3F)));
    s.push_back(char(0x80 | (z & 0x3F)));
  }
  return s;
}

std::string Normalisiert(const std::string& text) {
  std::string aus;
  BereinigeName(text, aus);
  return aus;
}

// The characters that Windows-1252 keeps in 0x80 to 0x9F.
struct Gegenstueck {
  char32_t zeichen;
  unsigned char byte;
};
const Gegenstueck kObererBereich[] = {
    {0x20AC, 0x80},  // €
    {0x201A, 0x82},  // ‚
    {0x0192, 0x83},  // ƒ
    {0x201E, 0x84},  // „
    {0x2026, 0x85},  // …
    {0x2020, 0x86},  // †
    {0x2021, 0x87},  // ‡
    {0x02C6, 0x88},  // ˆ
    {0x2030, 0x89},  // ‰
    {0x0160, 0x8A},  // Š
    {0x2039, 0x8B},  // ‹
    {0x0152, 0x8C},  // Œ
    {0x017D, 0x8E},  // Ž
    {0x2018, 0x91},  // ‘
    {0x2019, 0x92},  // ’
    {0x201C, 0x93},  // “
    {0x201D, 0x94},  // ”
    {0x2022, 0x95},  // •
    {0x2013, 0x96},  // –
    {0x2014, 0x97},  // —
    {0x02DC, 0x98},  // ˜
    {0x2122, 0x99},  // ™
    {0x0161, 0x9A},  // š
    {0x203A, 0x9B},  // ›
    {0x0153, 0x9C},  // œ
    {0x017E, 0x9E},  // ž
    {0x0178, 0x9F},  // Ÿ
};

TEST(Utf8AlsCp1252, ZeichenDesBereichs80Bis9F) {
  for (const auto& g : kObererBereich) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << unsigned(g.zeichen));
    const std::string name = "x" + Utf8(g.zeichen) + "y";
    EXPECT_EQ(HostnameAlsText(name), "x" + std::string(1, char(g.byte)) + "y");
  }
}

TEST(Utf8AlsCp1252, Latin1BereichWirdZumGleichenByte) {
  for (char32_t z = 0xA0; z <= 0xFF; ++z) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << unsigned(z));
    EXPECT_EQ(HostnameAlsText(Utf8(z)), std::string(1, char(z)));
  }
}

TEST(Utf8AlsCp1252, AsciiBleibt) {
  const std::string ascii = "Index.HTML ~user/(1)+[2]%20";
  EXPECT_EQ(HostnameAlsText(ascii), ascii);
  EXPECT_EQ(Utf8AlsCp1252(ascii), ascii);
}

// Characters without a Windows-1252 counterpart become one byte each, a byte
// that the normalization drops, so they vanish from the name.
TEST(Utf8AlsCp1252, OhneGegenstueckEinEntfernbaresByte) {
  const char32_t kOhne[] = {
      0x0100,                            // Ā
      0x0301,                            // combining acute accent
      0x20AD,                            // ₭, beside the euro sign
      0x4E2D,                            // 中
      0xFFFD,                            // replacement character
      0x1F600,                           // an emoji, four bytes
      0x10FFFF, 0x0080, 0x0081, 0x009F,  // C1 controls
  };
  for (char32_t z : kOhne) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << unsigned(z));
    const std::string text = HostnameAlsText("x" + Utf8(z) + "y");
    ASSERT_EQ(text.size(), 3u) << testing::PrintToString(text);
    EXPECT_EQ(text[0], 'x');
    EXPECT_EQ(text[2], 'y');
    std::string aus;
    EXPECT_TRUE(BereinigeName(std::string(1, text[1]), aus));
    EXPECT_EQ(aus, "");
    EXPECT_EQ(Normalisiert(text), "xy");
  }
}

TEST(Utf8AlsCp1252, TremaNachAOUWirdUmlaut) {
  const std::string trema = Utf8(0x0308);
  struct {
    char basis;
    unsigned char umlaut;
  } const kFaelle[] = {{'a', 0xE4}, {'o', 0xF6}, {'u', 0xFC},
                       {'A', 0xC4}, {'O', 0xD6}, {'U', 0xDC}};
  for (const auto& f : kFaelle) {
    SCOPED_TRACE(f.basis);
    EXPECT_EQ(HostnameAlsText(std::string("x") + f.basis + trema + "y"),
              "x" + std::string(1, char(f.umlaut)) + "y");
  }
}

TEST(Utf8AlsCp1252, TremaSonstNurEntfernbar) {
  const std::string trema = Utf8(0x0308);
  struct {
    const char* name;
    std::string eingabe;
    std::string normalisiert;
  } const kFaelle[] = {
      // Composed first, "e" and the diaeresis are "ë", which the rule drops.
      {"e mit Trema", "e" + trema, ""},           {"zwei Tremata", "a" + trema + trema, "ae"},
      {"schon Umlaut", Utf8(0xE4) + trema, "ae"}, {"Trema am Anfang", trema + "u", "u"},
      {"Blank davor", "a " + trema, "a"},
  };
  for (const auto& f : kFaelle) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(Normalisiert(HostnameAlsText(f.eingabe)), f.normalisiert);
  }
}

// Bytes that are no well-formed UTF-8 are Windows-1252 as they stand.
TEST(HostnameAlsText, UngueltigesUtf8BleibtByteFuerByte) {
  struct {
    const char* name;
    std::string bytes;
  } const kFaelle[] = {
      {"Latin-1 Ue",
       "\xDC"
       "ber uns.HTM"},
      {"Latin-1 am Ende", "Gr\xFC\xDF"},
      {"ueberlang 2 Bytes", "a\xC0\xAF"},
      {"ueberlang 2 Bytes C1", "a\xC1\xBF"},
      {"ueberlang 3 Bytes", "a\xE0\x80\xAF"},
      {"ueberlang 4 Bytes", "a\xF0\x80\x80\xAF"},
      {"Surrogat hoch", "a\xED\xA0\x80"},
      {"Surrogat tief", "a\xED\xBF\xBF"},
      {"abgeschnitten 2", "a\xC3"},
      {"abgeschnitten 3", "a\xE2\x82"},
      {"abgeschnitten 4", "a\xF0\x9F\x98"},
      {"abgeschnitten mitten im Namen", "a\xC3 b"},
      {"Folgebyte allein", "a\x80"},
      {"ueber U+10FFFF", "a\xF4\x90\x80\x80"},
      {"F5", "a\xF5\x80\x80\x80"},
      {"FF", "a\xFF"},
      {"gueltig, dann ungueltig", "\xC3\x9C\xDC"},
  };
  for (const auto& f : kFaelle) {
    SCOPED_TRACE(f.name);
    EXPECT_FALSE(IstGueltigesUtf8(f.bytes));
    EXPECT_EQ(HostnameAlsText(f.bytes), f.bytes);
  }
}

TEST(IstGueltigesUtf8, Grenzen) {
  struct {
    const char* name;
    std::string bytes;
    bool gueltig;
  } const kFaelle[] = {
      {"leer", "", true},
      {"ASCII", "abc", true},
      {"U+0080", "\xC2\x80", true},
      {"U+07FF", "\xDF\xBF", true},
      {"U+0800", "\xE0\xA0\x80", true},
      {"U+D7FF", "\xED\x9F\xBF", true},
      {"U+E000", "\xEE\x80\x80", true},
      {"U+FFFF", "\xEF\xBF\xBF", true},
      {"U+10000", "\xF0\x90\x80\x80", true},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
      {"Nullbyte", std::string("a\0b", 3), true},
      {"Folgebyte fehlt",
       "\xC3"
       "a",
       false},
      {"U+D800", "\xED\xA0\x80", false},
      {"ueberlang", "\xC0\x80", false},
  };
  for (const auto& f : kFaelle) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(IstGueltigesUtf8(f.bytes), f.gueltig);
  }
}

// The three ways "Über uns.HTM" reaches the disk all give the name that a
// link typed on Windows gives.
TEST(HostnameAlsText, UeberUnsInJederSchreibweise) {
  struct {
    const char* name;
    std::string bytes;
  } const kFaelle[] = {
      {"UTF-8 NFC",
       "\xC3\x9C"
       "ber uns.HTM"},
      {"UTF-8 NFD",
       "U\xCC\x88"
       "ber uns.HTM"},
      {"Latin-1",
       "\xDC"
       "ber uns.HTM"},
  };
  for (const auto& f : kFaelle) {
    SCOPED_TRACE(f.name);
    std::string aus;
    EXPECT_TRUE(BereinigeName(HostnameAlsText(f.bytes), aus));
    EXPECT_EQ(aus, "ueberuns.htm");
  }
}

TEST(HostnameAlsText, WeitereUtf8Namen) {
  struct {
    std::string bytes;
    const char* normalisiert;
  } const kFaelle[] = {
      {"Gr\xC3\xBC\xC3\x9F"
       "e & Co.jpg",
       "gruesseco.jpg"},
      {"Stra\xC3\x9F"
       "e.HTM",
       "strasse.htm"},
      {"\xC3\x84\xC3\x96\xC3\x9C", "aeoeue"},
      {"A\xCC\x88O\xCC\x88U\xCC\x88", "aeoeue"},
      {"caf\xC3\xA9.htm", "caf.htm"},
      {"Preis \xE2\x82\xAC 5.html", "preis5.html"},
      {"\xE4\xB8\xAD\xE6\x96\x87.html", ".html"},
  };
  for (const auto& f : kFaelle) {
    SCOPED_TRACE(testing::PrintToString(f.bytes));
    EXPECT_EQ(Normalisiert(HostnameAlsText(f.bytes)), f.normalisiert);
  }
}

}  // namespace
}  // namespace linkfeger

namespace linkfeger {
namespace {

std::string Zerlegt(const std::string& utf8) {
  utf8proc_uint8_t* nfd = utf8proc_NFD(reinterpret_cast<const utf8proc_uint8_t*>(utf8.c_str()));
  std::string aus(reinterpret_cast<const char*>(nfd));
  std::free(nfd);
  return aus;
}

// Every letter of Latin-1 and Windows-1252 that has a decomposed form gives
// the same text whether it is stored composed (NFC) or decomposed (NFD, as
// a Mac stores names): its own Windows-1252 byte.
TEST(HostnameAlsText, ZusammengesetztUndZerlegtGebenDasselbe) {
  int zerlegbar = 0;
  for (int byte = 0xA0; byte <= 0xFF; ++byte) {
    for (bool oberer : {false, true}) {
      const char32_t zeichen =
          oberer ? Cp1252Zeichen(static_cast<char>(byte - 0x20)) : static_cast<char32_t>(byte);
      if (oberer && (byte - 0x20 < 0x80 || zeichen < 0x100)) continue;
      const std::string nfc = Utf8(zeichen);
      const std::string nfd = Zerlegt(nfc);
      if (nfd == nfc) continue;
      ++zerlegbar;
      SCOPED_TRACE(testing::Message() << "U+" << std::hex << unsigned(zeichen));
      const std::string erwartet =
          "x" + std::string(1, static_cast<char>(oberer ? byte - 0x20 : byte)) + "y";
      EXPECT_EQ(HostnameAlsText("x" + nfc + "y"), erwartet);
      EXPECT_EQ(HostnameAlsText("x" + nfd + "y"), erwartet);
      EXPECT_EQ(Utf8AlsCp1252(nfd), Utf8AlsCp1252(nfc));
    }
  }
  // The 53 accented letters from À to ÿ, and Š, š, Ž, ž, Ÿ.
  EXPECT_EQ(zerlegbar, 53 + 5);
}

TEST(HostnameAlsText, CafeInBeidenFormen) {
  const std::string nfc = "Caf\xC3\xA9.html";
  const std::string nfd = "Cafe\xCC\x81.html";
  EXPECT_EQ(Normalisiert(HostnameAlsText(nfc)), "caf.html");
  EXPECT_EQ(Normalisiert(HostnameAlsText(nfd)), "caf.html");
}

// Whatever the quick check passes as composed for certain, composing must
// leave as it is: every character alone, behind a Latin letter, before a
// combining mark, and behind a Hangul syllable and a leading consonant.
TEST(IstGewissNfc, NieWoKomponierenEtwasAendert) {
  const std::string davor[] = {"", "a", "\xE1\x84\x80" /* U+1100 */, "\xEA\xB0\x80" /* U+AC00 */};
  const std::string dahinter[] = {"", "\xCC\x81" /* U+0301 */};
  int gewiss = 0;
  for (char32_t z = 0x80; z <= 0x10FFFF; ++z) {
    if (z >= 0xD800 && z <= 0xDFFF) continue;
    const std::string zeichen = Utf8(z);
    for (const std::string& vorn : davor) {
      for (const std::string& hinten : dahinter) {
        const std::string text = vorn + zeichen + hinten;
        if (!IstGewissNfc(text)) continue;
        ++gewiss;
        ASSERT_EQ(NachNfc(text), text) << "U+" << std::hex << static_cast<unsigned>(z);
      }
    }
  }
  // The check is worth its name only where it passes most text.
  EXPECT_GT(gewiss, 1000000);
}

TEST(IstGewissNfc, Faelle) {
  const struct {
    const char* text;
    bool gewiss;
  } faelle[] = {
      {"index.html", true},
      {"\xC3\xBC"
       "ber uns.htm",
       true},  // "über", composed
      {"u\xCC\x88"
       "ber.htm",
       false},                              // u + U+0308
      {"\xE2\x84\xAB", false},              // U+212B ANGSTROM SIGN, NFC U+00C5
      {"\xE2\x82\xAC", true},               // U+20AC EURO SIGN
      {"\xE1\x84\x80\xE1\x85\xA1", false},  // Hangul L + V
      {"\xC3", false},                      // no valid UTF-8
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(IstGewissNfc(f.text), f.gewiss) << f.text;
  }
}

}  // namespace
}  // namespace linkfeger
