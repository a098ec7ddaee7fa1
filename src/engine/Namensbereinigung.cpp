#include "engine/Namensbereinigung.h"

#include <array>
#include <cstdint>

namespace linkfeger {
namespace {

enum class Klasse : std::uint8_t { Kopiert, Entfernt, Ersetzt, Prozent };

struct Tabelle {
  std::array<char, 256> klein{};
  std::array<Klasse, 256> klasse{};
  std::array<const char*, 256> ersatz{};
  std::array<bool, 256> hexziffer{};
};

constexpr Tabelle BaueTabelle() {
  Tabelle t{};
  for (int b = 0; b < 256; ++b) {
    int k = b;
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7)) {
      k = b + 0x20;
    } else if (b == 0x8A || b == 0x8C || b == 0x8E) {
      k = b + 0x10;
    } else if (b == 0x9F) {
      k = 0xFF;
    }
    t.klein[b] = static_cast<char>(k);
    t.klasse[b] = Klasse::Entfernt;
    t.ersatz[b] = nullptr;
  }
  for (unsigned char c : std::string_view("!#()+-./:_~")) t.klasse[c] = Klasse::Kopiert;
  for (int c = '0'; c <= '9'; ++c) t.klasse[c] = Klasse::Kopiert;
  for (int c = 'a'; c <= 'z'; ++c) t.klasse[c] = Klasse::Kopiert;
  t.klasse['%'] = Klasse::Prozent;
  const std::pair<int, const char*> ersetzungen[] = {
      {0xE4, "ae"}, {0xF6, "oe"}, {0xFC, "ue"}, {0xDF, "ss"}, {0x5C, "/"}};
  for (const auto& [byte, text] : ersetzungen) {
    t.klasse[byte] = Klasse::Ersetzt;
    t.ersatz[byte] = text;
  }
  for (int c = '0'; c <= '9'; ++c) t.hexziffer[c] = true;
  for (int c = 'a'; c <= 'f'; ++c) t.hexziffer[c] = true;
  return t;
}

constexpr Tabelle kTabelle = BaueTabelle();

inline unsigned char U(char c) { return static_cast<unsigned char>(c); }

}  // namespace

char KleinCp1252(char zeichen) { return kTabelle.klein[U(zeichen)]; }

bool BereinigeName(std::string_view text, std::string& normalisiert) {
  // The scan looks at the lowered byte only, so lowering happens on the fly
  // instead of in a copy; "changed" collects both the lowering and every
  // byte that is not copied.
  normalisiert.clear();
  normalisiert.reserve(text.size());
  bool geaendert = false;
  const std::size_t laenge = text.size();
  for (std::size_t i = 0; i < laenge; ++i) {
    const unsigned char original = U(text[i]);
    const unsigned char c = U(kTabelle.klein[original]);
    switch (kTabelle.klasse[c]) {
      case Klasse::Kopiert:
        // Copied characters are never touched by lowering, but a capital
        // lowered into one of them is.
        if (c != original) geaendert = true;
        normalisiert.push_back(static_cast<char>(c));
        break;
      case Klasse::Ersetzt:
        normalisiert.append(kTabelle.ersatz[c]);
        geaendert = true;
        break;
      case Klasse::Prozent:
        geaendert = true;
        if (i + 2 < laenge && kTabelle.hexziffer[U(kTabelle.klein[U(text[i + 1])])] &&
            kTabelle.hexziffer[U(kTabelle.klein[U(text[i + 2])])]) {
          i += 2;
        }
        break;
      case Klasse::Entfernt:
        geaendert = true;
        break;
    }
  }
  return geaendert;
}

}  // namespace linkfeger
