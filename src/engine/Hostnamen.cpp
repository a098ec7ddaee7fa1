#include "engine/Hostnamen.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <utf8proc.h>

#include "engine/Zeichensuche.h"

namespace linkfeger {
namespace {

// A byte the normalization drops, for characters that Windows-1252 lacks.
constexpr char kOhneGegenstueck = '\x7F';

struct Zuordnung {
  char32_t zeichen;
  unsigned char byte;
};

// The characters of Windows-1252's range 0x80 to 0x9F.
constexpr Zuordnung kObererBereich[] = {
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
};

// Decodes one UTF-8 sequence at `pos`. Returns its length, or 0 when the
// bytes there are no well-formed sequence.
std::size_t DekodiereZeichen(std::string_view s, std::size_t pos, char32_t& zeichen) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    zeichen = b0;
    return 1;
  }
  std::size_t laenge;
  char32_t minimum;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    laenge = 2;
    zeichen = b0 & 0x1F;
    minimum = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    laenge = 3;
    zeichen = b0 & 0x0F;
    minimum = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    laenge = 4;
    zeichen = b0 & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  if (pos + laenge > s.size()) return 0;
  for (std::size_t i = 1; i < laenge; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return 0;
    zeichen = (zeichen << 6) | (b & 0x3F);
  }
  if (zeichen < minimum || zeichen > 0x10FFFF || (zeichen >= 0xD800 && zeichen <= 0xDFFF)) {
    return 0;
  }
  return laenge;
}

// The UTF-8 of every Windows-1252 byte from 0x80 up.
struct Utf8Folge {
  unsigned char laenge;
  char bytes[3];
};

constexpr std::array<Utf8Folge, 256> kCp1252AlsUtf8 = [] {
  std::array<Utf8Folge, 256> t{};
  for (int b = 0x80; b < 0x100; ++b) {
    char32_t zeichen = static_cast<char32_t>(b);
    for (const auto& z : kObererBereich) {
      if (z.byte == b) zeichen = z.zeichen;
    }
    Utf8Folge& f = t[static_cast<std::size_t>(b)];
    if (zeichen < 0x800) {
      f.laenge = 2;
      f.bytes[0] = static_cast<char>(0xC0 | (zeichen >> 6));
      f.bytes[1] = static_cast<char>(0x80 | (zeichen & 0x3F));
    } else {
      f.laenge = 3;
      f.bytes[0] = static_cast<char>(0xE0 | (zeichen >> 12));
      f.bytes[1] = static_cast<char>(0x80 | ((zeichen >> 6) & 0x3F));
      f.bytes[2] = static_cast<char>(0x80 | (zeichen & 0x3F));
    }
  }
  return t;
}();

char MitTrema(char basis) {
  switch (basis) {
    case 'a':
      return '\xE4';
    case 'o':
      return '\xF6';
    case 'u':
      return '\xFC';
    case 'A':
      return '\xC4';
    case 'O':
      return '\xD6';
    case 'U':
      return '\xDC';
    default:
      return 0;
  }
}

}  // namespace

char AlsCp1252(char32_t zeichen) {
  if (zeichen < 0x80 || (zeichen >= 0xA0 && zeichen <= 0xFF)) {
    return static_cast<char>(zeichen);
  }
  for (const auto& z : kObererBereich) {
    if (z.zeichen == zeichen) return static_cast<char>(z.byte);
  }
  return kOhneGegenstueck;
}

void HaengeUtf8An(std::string& aus, char32_t zeichen) {
  if (zeichen < 0x80) {
    aus.push_back(static_cast<char>(zeichen));
  } else if (zeichen < 0x800) {
    aus.push_back(static_cast<char>(0xC0 | (zeichen >> 6)));
    aus.push_back(static_cast<char>(0x80 | (zeichen & 0x3F)));
  } else if (zeichen < 0x10000) {
    aus.push_back(static_cast<char>(0xE0 | (zeichen >> 12)));
    aus.push_back(static_cast<char>(0x80 | ((zeichen >> 6) & 0x3F)));
    aus.push_back(static_cast<char>(0x80 | (zeichen & 0x3F)));
  } else {
    aus.push_back(static_cast<char>(0xF0 | (zeichen >> 18)));
    aus.push_back(static_cast<char>(0x80 | ((zeichen >> 12) & 0x3F)));
    aus.push_back(static_cast<char>(0x80 | ((zeichen >> 6) & 0x3F)));
    aus.push_back(static_cast<char>(0x80 | (zeichen & 0x3F)));
  }
}

bool IstGewissNfc(std::string_view utf8) {
  const char* const anfang = utf8.data();
  const char* const ende = anfang + utf8.size();
  for (std::size_t pos = 0; pos < utf8.size();) {
    pos = static_cast<std::size_t>(FindeMehrbyteZeichen(anfang + pos, ende) - anfang);
    if (pos == utf8.size()) break;
    char32_t zeichen;
    const std::size_t laenge = DekodiereZeichen(utf8, pos, zeichen);
    if (laenge == 0) return false;
    pos += laenge;
    // Below U+0300 every character is its own NFC and none combines with
    // the one before it: the Latin letters of a Windows site never get past
    // this.
    if (zeichen < 0x300) continue;
    // The Hangul vowels and trailing consonants compose by rule, not by the
    // table that comb_index points into; utf8proc takes U+11A7 for one too.
    if ((zeichen >= 0x1161 && zeichen <= 0x1175) || (zeichen >= 0x11A7 && zeichen <= 0x11C2)) {
      return false;
    }
    const utf8proc_property_t* e = utf8proc_get_property(static_cast<utf8proc_int32_t>(zeichen));
    // A mark that may be reordered, a character that may be the second of a
    // pair (the table flags those from 0x8000 on), and any canonical
    // decomposition (the one that does not compose back among them) may
    // change; so may whatever comes after them.
    if (e->combining_class != 0) return false;
    if (e->comb_index != UINT16_MAX && e->comb_index >= 0x8000) return false;
    if (e->decomp_type == 0 && e->decomp_seqindex != UINT16_MAX) return false;
  }
  return true;
}

std::string NachNfc(std::string_view utf8) {
  utf8proc_uint8_t* ergebnis = nullptr;
  const utf8proc_ssize_t laenge =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                   static_cast<utf8proc_ssize_t>(utf8.size()), &ergebnis,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (laenge < 0) {
    // Not valid UTF-8 after all: nothing to compose.
    std::free(ergebnis);
    return std::string(utf8);
  }
  std::string aus(reinterpret_cast<const char*>(ergebnis), static_cast<std::size_t>(laenge));
  std::free(ergebnis);
  return aus;
}

char32_t Cp1252Zeichen(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  if (b >= 0x80 && b < 0xA0) {
    for (const auto& z : kObererBereich) {
      if (z.byte == b) return z.zeichen;
    }
  }
  return b;
}

bool IstGueltigesUtf8(std::string_view bytes) {
  const char* const anfang = bytes.data();
  const char* const ende = anfang + bytes.size();
  for (std::size_t pos = 0; pos < bytes.size();) {
    // Tags and names are mostly ASCII; only the rest needs decoding.
    pos = static_cast<std::size_t>(FindeMehrbyteZeichen(anfang + pos, ende) - anfang);
    if (pos == bytes.size()) break;
    char32_t zeichen;
    const std::size_t laenge = DekodiereZeichen(bytes, pos, zeichen);
    if (laenge == 0) return false;
    pos += laenge;
  }
  return true;
}

bool HatMehrbyteZeichen(std::string_view bytes) {
  return FindeMehrbyteZeichen(bytes.data(), bytes.data() + bytes.size()) !=
         bytes.data() + bytes.size();
}

std::string Utf8AlsCp1252(std::string_view eingabe) {
  // Composed first, so that every letter with a Windows-1252 counterpart
  // finds it whether it came composed or decomposed; where composing cannot
  // change a thing, it is left out.
  if (!HatMehrbyteZeichen(eingabe)) return std::string(eingabe);
  std::string komponiert;
  std::string_view utf8 = eingabe;
  if (IstGueltigesUtf8(eingabe) && !IstGewissNfc(eingabe)) {
    komponiert = NachNfc(eingabe);
    utf8 = komponiert;
  }
  std::string text;
  text.reserve(utf8.size());
  // Only a base letter that came in as itself may take the diaeresis, so
  // "ä" + U+0308 does not turn into anything but "ä" and a dropped byte.
  bool basisOffen = false;
  for (std::size_t pos = 0; pos < utf8.size();) {
    if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
      // ASCII stands for itself, in runs.
      const char* const anfang = utf8.data();
      const auto bis = static_cast<std::size_t>(
          FindeMehrbyteZeichen(anfang + pos, anfang + utf8.size()) - anfang);
      text.append(utf8, pos, bis - pos);
      pos = bis;
      basisOffen = true;
      continue;
    }
    char32_t zeichen;
    std::size_t laenge = DekodiereZeichen(utf8, pos, zeichen);
    if (laenge == 0) {
      zeichen = kOhneGegenstueck;
      laenge = 1;
    }
    pos += laenge;
    if (zeichen == 0x0308 && basisOffen && MitTrema(text.back()) != 0) {
      text.back() = MitTrema(text.back());
      basisOffen = false;
      continue;
    }
    text.push_back(AlsCp1252(zeichen));
    basisOffen = zeichen < 0x80;
  }
  return text;
}

std::string HostnameAlsText(std::string_view name) {
  if (!HatMehrbyteZeichen(name) || !IstGueltigesUtf8(name)) {
    return std::string(name);
  }
  return Utf8AlsCp1252(name);
}

void HaengeCp1252AlsUtf8An(std::string& aus, std::string_view text) {
  // Each byte gives at most three: room is made once, and the ASCII between
  // the others is copied in runs.
  const std::size_t schon = aus.size();
  aus.resize(schon + 3 * text.size());
  char* nach = aus.data() + schon;
  const char* von = text.data();
  const char* const ende = von + text.size();
  while (von < ende) {
    const char* const mehrbyte = FindeMehrbyteZeichen(von, ende);
    std::memcpy(nach, von, static_cast<std::size_t>(mehrbyte - von));
    nach += mehrbyte - von;
    if (mehrbyte == ende) break;
    const Utf8Folge& folge = kCp1252AlsUtf8[static_cast<unsigned char>(*mehrbyte)];
    for (unsigned i = 0; i < folge.laenge; ++i) *nach++ = folge.bytes[i];
    von = mehrbyte + 1;
  }
  aus.resize(static_cast<std::size_t>(nach - aus.data()));
}

std::string Cp1252AlsUtf8(std::string_view text) {
  std::string aus;
  HaengeCp1252AlsUtf8An(aus, text);
  return aus;
}

}  // namespace linkfeger
