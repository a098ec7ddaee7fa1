// The decodings a browser applies to a reference before it asks for it:
// character references, "%XX" escapes, CSS escapes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/Hostnamen.h"
#include "engine/Verweissuche.h"
#include "engine/Zeichensuche.h"

namespace linkfeger {
namespace {

struct Zeichenreferenz {
  std::string_view name;
  char32_t zeichen;
  bool ohneSemikolon;  ///< browsers also take it without its ";"
};

// The named references of the Latin-1 letters and marks, of the characters
// that Windows-1252 adds, and of the few that pages of such sites use
// besides. Sorted by name, for a binary search.
constexpr Zeichenreferenz kZeichenreferenzen[] = {
    {"AElig", 0x00C6, true},   {"AMP", 0x0026, true},     {"Aacute", 0x00C1, true},
    {"Acirc", 0x00C2, true},   {"Agrave", 0x00C0, true},  {"Aring", 0x00C5, true},
    {"Atilde", 0x00C3, true},  {"Auml", 0x00C4, true},    {"COPY", 0x00A9, true},
    {"Ccedil", 0x00C7, true},  {"Dagger", 0x2021, false}, {"ETH", 0x00D0, true},
    {"Eacute", 0x00C9, true},  {"Ecirc", 0x00CA, true},   {"Egrave", 0x00C8, true},
    {"Euml", 0x00CB, true},    {"GT", 0x003E, true},      {"Iacute", 0x00CD, true},
    {"Icirc", 0x00CE, true},   {"Igrave", 0x00CC, true},  {"Iuml", 0x00CF, true},
    {"LT", 0x003C, true},      {"Ntilde", 0x00D1, true},  {"OElig", 0x0152, false},
    {"Oacute", 0x00D3, true},  {"Ocirc", 0x00D4, true},   {"Ograve", 0x00D2, true},
    {"Oslash", 0x00D8, true},  {"Otilde", 0x00D5, true},  {"Ouml", 0x00D6, true},
    {"QUOT", 0x0022, true},    {"REG", 0x00AE, true},     {"Scaron", 0x0160, false},
    {"THORN", 0x00DE, true},   {"Uacute", 0x00DA, true},  {"Ucirc", 0x00DB, true},
    {"Ugrave", 0x00D9, true},  {"Uuml", 0x00DC, true},    {"Yacute", 0x00DD, true},
    {"Yuml", 0x0178, false},   {"aacute", 0x00E1, true},  {"acirc", 0x00E2, true},
    {"acute", 0x00B4, true},   {"aelig", 0x00E6, true},   {"agrave", 0x00E0, true},
    {"amp", 0x0026, true},     {"apos", 0x0027, false},   {"aring", 0x00E5, true},
    {"atilde", 0x00E3, true},  {"auml", 0x00E4, true},    {"bdquo", 0x201E, false},
    {"brvbar", 0x00A6, true},  {"bull", 0x2022, false},   {"ccedil", 0x00E7, true},
    {"cedil", 0x00B8, true},   {"cent", 0x00A2, true},    {"circ", 0x02C6, false},
    {"copy", 0x00A9, true},    {"curren", 0x00A4, true},  {"dagger", 0x2020, false},
    {"deg", 0x00B0, true},     {"divide", 0x00F7, true},  {"eacute", 0x00E9, true},
    {"ecirc", 0x00EA, true},   {"egrave", 0x00E8, true},  {"emsp", 0x2003, false},
    {"ensp", 0x2002, false},   {"eth", 0x00F0, true},     {"euml", 0x00EB, true},
    {"euro", 0x20AC, false},   {"fnof", 0x0192, false},   {"frac12", 0x00BD, true},
    {"frac14", 0x00BC, true},  {"frac34", 0x00BE, true},  {"gt", 0x003E, true},
    {"hellip", 0x2026, false}, {"iacute", 0x00ED, true},  {"icirc", 0x00EE, true},
    {"iexcl", 0x00A1, true},   {"igrave", 0x00EC, true},  {"iquest", 0x00BF, true},
    {"iuml", 0x00EF, true},    {"laquo", 0x00AB, true},   {"ldquo", 0x201C, false},
    {"lrm", 0x200E, false},    {"lsaquo", 0x2039, false}, {"lsquo", 0x2018, false},
    {"lt", 0x003C, true},      {"macr", 0x00AF, true},    {"mdash", 0x2014, false},
    {"micro", 0x00B5, true},   {"middot", 0x00B7, true},  {"nbsp", 0x00A0, true},
    {"ndash", 0x2013, false},  {"not", 0x00AC, true},     {"ntilde", 0x00F1, true},
    {"oacute", 0x00F3, true},  {"ocirc", 0x00F4, true},   {"oelig", 0x0153, false},
    {"ograve", 0x00F2, true},  {"ordf", 0x00AA, true},    {"ordm", 0x00BA, true},
    {"oslash", 0x00F8, true},  {"otilde", 0x00F5, true},  {"ouml", 0x00F6, true},
    {"para", 0x00B6, true},    {"permil", 0x2030, false}, {"plusmn", 0x00B1, true},
    {"pound", 0x00A3, true},   {"quot", 0x0022, true},    {"raquo", 0x00BB, true},
    {"rdquo", 0x201D, false},  {"reg", 0x00AE, true},     {"rlm", 0x200F, false},
    {"rsaquo", 0x203A, false}, {"rsquo", 0x2019, false},  {"sbquo", 0x201A, false},
    {"scaron", 0x0161, false}, {"sect", 0x00A7, true},    {"shy", 0x00AD, true},
    {"sup1", 0x00B9, true},    {"sup2", 0x00B2, true},    {"sup3", 0x00B3, true},
    {"szlig", 0x00DF, true},   {"thinsp", 0x2009, false}, {"thorn", 0x00FE, true},
    {"tilde", 0x02DC, false},  {"times", 0x00D7, true},   {"trade", 0x2122, false},
    {"uacute", 0x00FA, true},  {"ucirc", 0x00FB, true},   {"ugrave", 0x00F9, true},
    {"uml", 0x00A8, true},     {"uuml", 0x00FC, true},    {"yacute", 0x00FD, true},
    {"yen", 0x00A5, true},     {"yuml", 0x00FF, true},    {"zwj", 0x200D, false},
    {"zwnj", 0x200C, false},
};

constexpr char32_t kErsatzzeichen = 0xFFFD;

// Numeric references to 0x80-0x9F mean the Windows-1252 characters there,
// as browsers read them.
char32_t NumerischesZeichen(std::uint32_t wert) {
  if (wert == 0 || wert > 0x10FFFF || (wert >= 0xD800 && wert <= 0xDFFF)) return kErsatzzeichen;
  if (wert >= 0x80 && wert <= 0x9F) return Cp1252Zeichen(static_cast<char>(wert));
  return wert;
}

bool IstAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

int Hexwert(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The reference at `text[pos]` == '&': its character and its length, or
// length 0 when the "&" stands for itself.
std::size_t LiesZeichenreferenz(std::string_view text, std::size_t pos, char32_t& zeichen) {
  std::size_t i = pos + 1;
  if (i < text.size() && text[i] == '#') {
    ++i;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const std::size_t ziffernAnfang = i;
    std::uint32_t wert = 0;
    for (; i < text.size(); ++i) {
      const int z =
          hex ? Hexwert(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
      if (z < 0) break;
      if (wert <= 0x10FFFF) wert = wert * (hex ? 16 : 10) + static_cast<std::uint32_t>(z);
    }
    if (i == ziffernAnfang) return 0;
    if (i < text.size() && text[i] == ';') ++i;
    zeichen = NumerischesZeichen(wert);
    return i - pos;
  }
  std::size_t j = i;
  while (j < text.size() && IstAlnum(text[j]) && j - i < 8) ++j;
  // The longest name that matches: with its ";" any, without it only the
  // ones browsers take so, and in an attribute value not when a letter,
  // digit or "=" follows.
  for (std::size_t ende = j; ende > i; --ende) {
    const std::string_view name = text.substr(i, ende - i);
    const auto* fund =
        std::lower_bound(std::begin(kZeichenreferenzen), std::end(kZeichenreferenzen), name,
                         [](const Zeichenreferenz& z, std::string_view n) { return z.name < n; });
    if (fund == std::end(kZeichenreferenzen) || fund->name != name) continue;
    if (ende < text.size() && text[ende] == ';') {
      zeichen = fund->zeichen;
      return ende + 1 - pos;
    }
    if (!fund->ohneSemikolon) continue;
    if (ende < text.size() && (IstAlnum(text[ende]) || text[ende] == '=')) return 0;
    zeichen = fund->zeichen;
    return ende - pos;
  }
  return 0;
}

void HaengeBytesAlsUtf8An(std::string& aus, std::string_view bytes) {
  if (!HatMehrbyteZeichen(bytes)) {
    aus.append(bytes);
  } else if (IstGueltigesUtf8(bytes)) {
    aus.append(bytes);
  } else {
    HaengeCp1252AlsUtf8An(aus, bytes);
  }
}

// Escapes that would change what the path means once decoded: separators,
// the start of a query or fragment, "%" itself, control characters.
bool IstEscapeErlaubt(int byte) {
  return byte >= 0x20 && byte != '/' && byte != '\\' && byte != '?' && byte != '#' && byte != '%';
}

}  // namespace

std::string DekodiereZeichenreferenzen(std::string_view text, bool istUtf8) {
  std::string aus;
  aus.reserve(text.size());
  std::size_t von = 0;
  auto haengeRohAn = [&](std::size_t bis) {
    const std::string_view stueck = text.substr(von, bis - von);
    if (istUtf8) {
      aus.append(stueck);
    } else {
      HaengeCp1252AlsUtf8An(aus, stueck);
    }
  };
  for (std::size_t pos = text.find('&'); pos != std::string_view::npos;
       pos = text.find('&', pos + 1)) {
    char32_t zeichen = 0;
    const std::size_t laenge = LiesZeichenreferenz(text, pos, zeichen);
    if (laenge == 0) continue;
    haengeRohAn(pos);
    HaengeUtf8An(aus, zeichen);
    von = pos + laenge;
    pos = von - 1;
  }
  haengeRohAn(text.size());
  return aus;
}

bool DekodiereCp1252Verweis(std::string_view roh, bool html, bool prozent, std::string& aus) {
  // Every character here is its own NFC and composes with none, so each
  // comes out as the byte that Utf8AlsCp1252 gives it back as: a byte as it
  // is, but for the five that Windows-1252 leaves unassigned. Character
  // references and escapes are read in one pass: one of the first that
  // gives "%" or a hex digit could begin or end an escape of the second,
  // and is left to the general way.
  auto alsByte = [](char c) {
    switch (static_cast<unsigned char>(c)) {
      case 0x81:
      case 0x8D:
      case 0x8F:
      case 0x90:
      case 0x9D:
        return AlsCp1252(Cp1252Zeichen(c));
      default:
        return c;
    }
  };
  // No piece yields more bytes than it takes.
  aus.resize(roh.size());
  char* const anfang = aus.data();
  char* nach = anfang;
  auto istEscape = [&](std::size_t i) {
    return i + 2 < roh.size() && roh[i] == '%' && Hexwert(roh[i + 1]) >= 0 &&
           Hexwert(roh[i + 2]) >= 0;
  };
  for (std::size_t i = 0; i < roh.size();) {
    const char c = roh[i];
    if (c == '&' && html) {
      char32_t zeichen = 0;
      if (const std::size_t laenge = LiesZeichenreferenz(roh, i, zeichen); laenge != 0) {
        if (zeichen >= 0x300) return false;
        const char byte = AlsCp1252(zeichen);
        if (prozent && (byte == '%' || Hexwert(byte) >= 0)) return false;
        *nach++ = byte;
        i += laenge;
        continue;
      }
    } else if (prozent && istEscape(i)) {
      // A run of escapes, as DekodiereProzent reads it.
      char lauf[32];
      std::size_t anzahl = 0;
      while (istEscape(i)) {
        const int byte = Hexwert(roh[i + 1]) * 16 + Hexwert(roh[i + 2]);
        if (!IstEscapeErlaubt(byte)) break;
        if (anzahl == sizeof(lauf)) return false;
        lauf[anzahl++] = static_cast<char>(byte);
        i += 3;
      }
      const std::string_view bytes(lauf, anzahl);
      if (HatMehrbyteZeichen(bytes) && IstGueltigesUtf8(bytes)) return false;
      // ASCII, or the Windows-1252 characters of the bytes.
      for (const char b : bytes) *nach++ = alsByte(b);
      if (anzahl == 0) {
        // An escape that stays as written.
        for (int k = 0; k < 3; ++k) *nach++ = roh[i++];
      }
      continue;
    }
    // Up to the next "&" or "%", with the bytes from 0x80 up looked at.
    const char* const von = roh.data() + i;
    const char* const bis = FindeEinesVon(von + 1, roh.data() + roh.size(), '&', '%');
    const auto laenge = static_cast<std::size_t>(bis - von);
    std::memcpy(nach, von, laenge);
    const char* const kopiert = nach + laenge;
    for (const char* p = FindeMehrbyteZeichen(nach, kopiert); p != kopiert;
         p = FindeMehrbyteZeichen(p + 1, kopiert)) {
      nach[p - nach] = alsByte(*p);
    }
    nach += laenge;
    i += laenge;
  }
  aus.resize(static_cast<std::size_t>(nach - anfang));
  return true;
}

std::string DekodiereProzent(std::string_view utf8) {
  auto istEscape = [&](std::size_t i) {
    return i + 2 < utf8.size() && utf8[i] == '%' && Hexwert(utf8[i + 1]) >= 0 &&
           Hexwert(utf8[i + 2]) >= 0;
  };
  std::string aus;
  aus.reserve(utf8.size());
  std::string lauf;
  std::size_t i = 0;
  while (i < utf8.size()) {
    if (!istEscape(i)) {
      // Up to the next "%", which may open an escape.
      const char* const bis = FindeZeichen(utf8.data() + i + 1, utf8.data() + utf8.size(), '%');
      const auto naechstes = static_cast<std::size_t>(bis - utf8.data());
      aus.append(utf8, i, naechstes - i);
      i = naechstes;
      continue;
    }
    // A run of consecutive escapes is one byte sequence.
    lauf.clear();
    while (istEscape(i)) {
      const int byte = Hexwert(utf8[i + 1]) * 16 + Hexwert(utf8[i + 2]);
      if (!IstEscapeErlaubt(byte)) break;
      lauf.push_back(static_cast<char>(byte));
      i += 3;
    }
    HaengeBytesAlsUtf8An(aus, lauf);
    if (lauf.empty()) {
      // An escape that stays as written.
      aus.append(utf8.substr(i, 3));
      i += 3;
    }
  }
  return aus;
}

}  // namespace linkfeger
