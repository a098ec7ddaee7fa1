#include "engine/Namensbereinigung.h"

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace linkfeger {
namespace {

enum class Klasse : std::uint8_t { Kopiert, Entfernt, Ersetzt, Prozent };

struct Tabelle {
  std::array<char, 256> klein{};
  std::array<Klasse, 256> klasse{};
  std::array<const char*, 256> ersatz{};
  std::array<bool, 256> hexziffer{};
  /// The lowered byte where it is copied, 0 where it is not.
  std::array<char, 256> kopiert{};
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
  for (int b = 0; b < 256; ++b) {
    const char k = t.klein[b];
    t.kopiert[b] = t.klasse[static_cast<unsigned char>(k)] == Klasse::Kopiert ? k : '\0';
  }
  return t;
}

constexpr Tabelle kTabelle = BaueTabelle();

inline unsigned char U(char c) { return static_cast<unsigned char>(c); }

// Sixteen bytes at a time: stores all sixteen lowered at `aus` and returns
// how many of them, from the first on, are copied as they are: A-Z
// (lowered), a-z, "_" and "-" to ":". `geaendert` is raised when those held
// a capital. The bytes stored beyond that count are to be overwritten.
inline unsigned KopiereLauf(const unsigned char* ein, char* aus, bool& geaendert) {
#if defined(__SSE2__)
  // Bytes from 0x80 up compare as negative and fall outside every range.
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ein));
  const __m128i gross = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8('A' - 1)),
                                      _mm_cmplt_epi8(block, _mm_set1_epi8('Z' + 1)));
  const __m128i klein = _mm_add_epi8(block, _mm_and_si128(gross, _mm_set1_epi8(0x20)));
  const __m128i buchstabe = _mm_and_si128(_mm_cmpgt_epi8(klein, _mm_set1_epi8('a' - 1)),
                                          _mm_cmplt_epi8(klein, _mm_set1_epi8('z' + 1)));
  const __m128i zeichen = _mm_and_si128(_mm_cmpgt_epi8(klein, _mm_set1_epi8('-' - 1)),
                                        _mm_cmplt_epi8(klein, _mm_set1_epi8(':' + 1)));
  const __m128i unterstrich = _mm_cmpeq_epi8(klein, _mm_set1_epi8('_'));
  const __m128i kopiert = _mm_or_si128(_mm_or_si128(buchstabe, zeichen), unterstrich);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(aus), klein);
  const auto nichtKopiert = static_cast<unsigned>(~_mm_movemask_epi8(kopiert)) | 0x10000u;
  const auto anzahl = static_cast<unsigned>(__builtin_ctz(nichtKopiert));
  if ((static_cast<unsigned>(_mm_movemask_epi8(gross)) & ((1u << anzahl) - 1)) != 0) {
    geaendert = true;
  }
  return anzahl;
#else
  (void)ein;
  (void)aus;
  (void)geaendert;
  return 0;
#endif
}

}  // namespace

char KleinCp1252(char zeichen) { return kTabelle.klein[U(zeichen)]; }

bool BereinigeName(std::string_view text, std::string& normalisiert) {
  // The scan looks at the lowered byte only, so lowering happens on the fly
  // instead of in a copy; "changed" collects both the lowering and every
  // byte that is not copied. Each byte yields at most two, so the output is
  // written through a pointer into room made beforehand; sixteen bytes
  // stored at the output from an input position with sixteen left stay in
  // that room.
  const std::size_t laenge = text.size();
  normalisiert.resize(2 * laenge);
  char* const anfang = normalisiert.data();
  char* aus = anfang;
  const auto* ein = reinterpret_cast<const unsigned char*>(text.data());
  bool geaendert = false;
  std::size_t i = 0;
  while (i < laenge) {
    if (i + 16 <= laenge) {
      const unsigned lauf = KopiereLauf(ein + i, aus, geaendert);
      i += lauf;
      aus += lauf;
      if (lauf == 16) continue;
    }
    // One byte by the table: one the run stopped at, or one of the last
    // fifteen.
    const unsigned char original = ein[i];
    if (const char k = kTabelle.kopiert[original]; k != '\0') {
      // Copied characters are never touched by lowering, but a capital
      // lowered into one of them is.
      geaendert |= U(k) != original;
      *aus++ = k;
      ++i;
      continue;
    }
    const unsigned char c = U(kTabelle.klein[original]);
    geaendert = true;
    switch (kTabelle.klasse[c]) {
      case Klasse::Ersetzt:
        for (const char* e = kTabelle.ersatz[c]; *e != '\0'; ++e) *aus++ = *e;
        break;
      case Klasse::Prozent:
        if (i + 2 < laenge && kTabelle.hexziffer[U(kTabelle.klein[ein[i + 1]])] &&
            kTabelle.hexziffer[U(kTabelle.klein[ein[i + 2]])]) {
          i += 2;
        }
        break;
      case Klasse::Kopiert:
      case Klasse::Entfernt:
        break;
    }
    ++i;
  }
  normalisiert.resize(static_cast<std::size_t>(aus - anfang));
  return geaendert;
}

}  // namespace linkfeger
