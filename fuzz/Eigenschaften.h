// What the fuzz targets check, written independently of the engine so that
// a fault in the engine cannot hide itself in the check.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace linkfeger::fuzz {

/// Ends the run with a crash that libFuzzer records, together with the input,
/// when a property does not hold.
inline void Pruefe(bool gilt, const char* eigenschaft) {
  if (gilt) return;
  std::fprintf(stderr, "Eigenschaft verletzt: %s\n", eigenschaft);
  std::abort();
}

/// The characters the normalization copies; nothing else may reach its
/// output.
inline bool IstKopiertesZeichen(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#()+-./:_~").find(c) != std::string_view::npos;
}

/// Windows-1252 lower-casing of one byte.
inline char KleinWindows1252(char zeichen) {
  const auto b = static_cast<unsigned char>(zeichen);
  if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7)) {
    return static_cast<char>(b + 0x20);
  }
  if (b == 0x8A || b == 0x8C || b == 0x8E) return static_cast<char>(b + 0x10);
  if (b == 0x9F) return static_cast<char>(0xFF);
  return zeichen;
}

/// Well-formed UTF-8: shortest forms only, no surrogates, at most U+10FFFF.
inline bool IstUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t laenge;
    unsigned long wert;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      laenge = 2;
      wert = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      laenge = 3;
      wert = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      laenge = 4;
      wert = b & 0x07;
    } else {
      return false;
    }
    if (i + laenge > s.size()) return false;
    for (std::size_t k = 1; k < laenge; ++k) {
      const auto f = static_cast<unsigned char>(s[i + k]);
      if ((f & 0xC0) != 0x80) return false;
      wert = (wert << 6) | (f & 0x3F);
    }
    if ((laenge == 3 && wert < 0x800) || (laenge == 4 && wert < 0x10000) ||
        (wert >= 0xD800 && wert <= 0xDFFF) || wert > 0x10FFFF) {
      return false;
    }
    i += laenge;
  }
  return true;
}

}  // namespace linkfeger::fuzz
