// BereinigeName and KleinCp1252: the edge cases, every byte value alone, and
// the properties that the walk and the tag rewriting rely on.
#include "engine/Namensbereinigung.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace linkfeger {
namespace {

struct Fall {
  const char* name;  // names the row when it fails
  std::string eingabe;
  std::string ausgabe;
  bool ergebnis;
};

// Bytes are Windows-1252: \xDC is Ü, \xDF is ß, \xE9 is é, \xA7 is §, \x80 is
// €.
const Fall kFaelle[] = {
    {"leer", "", "", false},
    {"schon normal", "index.html", "index.html", false},
    {"Grossbuchstaben", "Index.HTML", "index.html", true},
    {"Umlaut und Blank",
     "\xDC"
     "ber uns.htm",
     "ueberuns.htm", true},
    {"Eszett",
     "Stra\xDF"
     "e.HTM",
     "strasse.htm", true},
    {"drei Umlaute gross", "\xC4\xD6\xDC", "aeoeue", true},
    {"Umlaute klein", "\xE4\xF6\xFC", "aeoeue", true},
    {"Kaufmanns-Und",
     "Gr\xFC\xDF"
     "e & Co.jpg",
     "gruesseco.jpg", true},
    {"Blank", "Mein Bild.gif", "meinbild.gif", true},
    {"Escape %20", "Mein%20Bild.gif", "meinbild.gif", true},
    {"Escape nicht dekodiert", "x%E4y", "xy", true},
    {"Prozent am Ende", "100%.htm", "100.htm", true},
    {"eine Ziffer nach %", "a%4", "a4", true},
    {"keine Hexziffer nach %", "%g1", "g1", true},
    {"doppeltes %", "%%41", "", true},
    {"Escape nach halbem Escape", "%4%41", "4", true},
    {"Backslashes", "..\\Bilder\\Foto 1.JPG", "../bilder/foto1.jpg", true},
    {"Fragment", "seite.html#Kapitel 2", "seite.html#kapitel2", true},
    {"Satzzeichen fallen", "a,b;c=d?e&f", "abcdef", true},
    {"kopierte Satzzeichen", "~user/(1)+[2]", "~user/(1)+2", true},
    {"Akzent faellt", "caf\xE9.htm", "caf.htm", true},
    {"nur entfernte Zeichen", "\xA7$\x80", "", true},
    {"alle kopierten Zeichen", "!#()+-./0123456789:_abcdefghijklmnopqrstuvwxyz~",
     "!#()+-./0123456789:_abcdefghijklmnopqrstuvwxyz~", false},
    {"Hexziffern gross im Escape", "a%C3%9Cb", "ab", true},
    {"% als letztes Zeichen", "a%", "a", true},
    {"% mit einer Hexziffer am Ende", "a%f", "af", true},
    {"Nullbyte", std::string("a\0b", 3), "ab", true},
    {"Zeilenumbruch", "a\r\nb", "ab", true},
    {"Grossbuchstaben, die nur fallen", "\xC0\x8A\x9F", "", true},
};

TEST(BereinigeName, Grenzfaelle) {
  for (const Fall& f : kFaelle) {
    SCOPED_TRACE(f.name);
    std::string aus = "Rest von vorher";
    const bool ergebnis = BereinigeName(f.eingabe, aus);
    EXPECT_EQ(aus, f.ausgabe);
    EXPECT_EQ(ergebnis, f.ergebnis);
  }
}

// What a byte does when it stands alone, written out from the class table of
// the rule so that the table itself is checked, not the code's own table.
enum class Klasse { Kopiert, Kleinbuchstabe, Entfernt, Ersetzt };

struct Erwartung {
  Klasse klasse;
  std::string ausgabe;
};

Erwartung ErwartungFuer(int b) {
  const auto kopiert = [b] { return Erwartung{Klasse::Kopiert, std::string(1, char(b))}; };
  const auto entfernt = Erwartung{Klasse::Entfernt, ""};
  switch (b) {
    case 0x21:
    case 0x23:
    case 0x28:
    case 0x29:
    case 0x2B:
    case 0x5F:
    case 0x7E:
      return kopiert();
    case 0x5C:
      return {Klasse::Ersetzt, "/"};
    case 0xC4:
    case 0xE4:
      return {Klasse::Ersetzt, "ae"};
    case 0xD6:
    case 0xF6:
      return {Klasse::Ersetzt, "oe"};
    case 0xDC:
    case 0xFC:
      return {Klasse::Ersetzt, "ue"};
    case 0xDF:
      return {Klasse::Ersetzt, "ss"};
    default:
      break;
  }
  if (b >= 0x2D && b <= 0x3A) return kopiert();
  if (b >= 0x61 && b <= 0x7A) return kopiert();
  if (b >= 0x41 && b <= 0x5A) return {Klasse::Kleinbuchstabe, std::string(1, char(b + 0x20))};
  // The rest: control characters, the blank, the other punctuation, "%" alone
  // and every upper-half byte but the umlauts and ß.
  return entfernt;
}

TEST(BereinigeName, JedesByteAllein) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(testing::Message() << "Byte 0x" << std::hex << b);
    const Erwartung e = ErwartungFuer(b);
    std::string aus;
    const bool ergebnis = BereinigeName(std::string(1, char(b)), aus);
    EXPECT_EQ(aus, e.ausgabe);
    EXPECT_EQ(ergebnis, e.klasse != Klasse::Kopiert);
  }
}

// The code page's lower-casing, written out byte by byte.
TEST(KleinCp1252, JedesByte) {
  for (int b = 0; b < 256; ++b) {
    int erwartet = b;
    if ((b >= 0x41 && b <= 0x5A) || (b >= 0xC0 && b <= 0xD6) || (b >= 0xD8 && b <= 0xDE)) {
      erwartet = b + 0x20;
    } else if (b == 0x8A || b == 0x8C || b == 0x8E) {
      erwartet = b + 0x10;
    } else if (b == 0x9F) {
      erwartet = 0xFF;
    }
    EXPECT_EQ(static_cast<unsigned char>(KleinCp1252(char(b))), erwartet)
        << "Byte 0x" << std::hex << b;
  }
}

bool NurKopierteZeichen(const std::string& s) {
  for (unsigned char c : s) {
    if (ErwartungFuer(c).klasse != Klasse::Kopiert) return false;
  }
  return true;
}

// Random names drawn mostly from the bytes that interact: "%", hex digits in
// both cases, umlauts, the backslash, and then any byte at all.
std::string ZufallsName(std::mt19937& zufall) {
  static const std::string kHaeufig = "%%%aAfF09gG.\\ \xC4\xE4\xDC\xDF#?";
  std::uniform_int_distribution<int> laenge(0, 24);
  std::uniform_int_distribution<int> art(0, 2);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::size_t> haeufig(0, kHaeufig.size() - 1);
  std::string s;
  for (int n = laenge(zufall); n > 0; --n) {
    s.push_back(art(zufall) == 0 ? char(byte(zufall)) : kHaeufig[haeufig(zufall)]);
  }
  return s;
}

TEST(BereinigeName, EigenschaftenUeberZufallsnamen) {
  std::mt19937 zufall(20240607);
  for (int i = 0; i < 5000; ++i) {
    const std::string name = ZufallsName(zufall);
    SCOPED_TRACE(testing::PrintToString(name));
    std::string aus;
    const bool ergebnis = BereinigeName(name, aus);
    ASSERT_EQ(ergebnis, aus != name);
    ASSERT_LE(aus.size(), 2 * name.size());
    ASSERT_TRUE(NurKopierteZeichen(aus)) << testing::PrintToString(aus);

    std::string zweimal;
    ASSERT_FALSE(BereinigeName(aus, zweimal));
    ASSERT_EQ(zweimal, aus);
  }
}

TEST(BereinigeName, HoechstensDoppelteLaenge) {
  // Every byte spelled out: the longest output there is.
  const std::string name = "\xC4\xD6\xDC\xE4\xF6\xFC\xDF";
  std::string aus;
  EXPECT_TRUE(BereinigeName(name, aus));
  EXPECT_EQ(aus, "aeoeueaeoeuess");
  EXPECT_EQ(aus.size(), 2 * name.size());
}

}  // namespace
}  // namespace linkfeger
