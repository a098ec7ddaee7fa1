// Searching short stretches of bytes, for the scans of HTML files and tags.
// Internal to the engine.
#pragma once

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace linkfeger {

/// The first `zeichen` in [von, bis), or `bis`. Most stretches between "<"
/// and ">" and most links are a few dozen bytes, too short for memchr to pay
/// for its set-up.
inline const char* FindeZeichen(const char* von, const char* bis, char zeichen) {
#if defined(__SSE2__)
  const __m128i gesucht = _mm_set1_epi8(zeichen);
  // Two blocks a step while there are: text between tags runs for dozens of
  // bytes.
  while (bis - von >= 32) {
    const __m128i erster = _mm_loadu_si128(reinterpret_cast<const __m128i*>(von));
    const __m128i zweiter = _mm_loadu_si128(reinterpret_cast<const __m128i*>(von + 16));
    const auto maske =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(erster, gesucht))) |
        (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(zweiter, gesucht))) << 16);
    if (maske != 0) return von + __builtin_ctz(maske);
    von += 32;
  }
  while (bis - von >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(von));
    const int maske = _mm_movemask_epi8(_mm_cmpeq_epi8(block, gesucht));
    if (maske != 0) return von + __builtin_ctz(static_cast<unsigned>(maske));
    von += 16;
  }
  while (von < bis && *von != zeichen) ++von;
  return von;
#else
  const auto* fund = static_cast<const char*>(std::memchr(von, zeichen, bis - von));
  return fund == nullptr ? bis : fund;
#endif
}

/// The first byte in [von, bis) that is `a` or `b`, or `bis`.
inline const char* FindeEinesVon(const char* von, const char* bis, char a, char b) {
#if defined(__SSE2__)
  const __m128i gesuchtA = _mm_set1_epi8(a);
  const __m128i gesuchtB = _mm_set1_epi8(b);
  while (bis - von >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(von));
    const int maske = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(block, gesuchtA), _mm_cmpeq_epi8(block, gesuchtB)));
    if (maske != 0) return von + __builtin_ctz(static_cast<unsigned>(maske));
    von += 16;
  }
#endif
  while (von < bis && *von != a && *von != b) ++von;
  return von;
}

/// The first byte in [von, bis) that separates attributes in a tag (a
/// blank or a control character, 0x20 and below), or `bis`.
inline const char* FindeTagLeerraum(const char* von, const char* bis) {
#if defined(__SSE2__)
  const __m128i leer = _mm_set1_epi8(0x20);
  while (bis - von >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(von));
    // Unsigned: the byte is at most 0x20 exactly when the minimum keeps it.
    const int maske = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, leer), block));
    if (maske != 0) return von + __builtin_ctz(static_cast<unsigned>(maske));
    von += 16;
  }
#endif
  while (von<bis&& static_cast<unsigned char>(*von)> 0x20) ++von;
  return von;
}

/// The first byte in [von, bis) above 127, or `bis`.
inline const char* FindeMehrbyteZeichen(const char* von, const char* bis) {
#if defined(__SSE2__)
  while (bis - von >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(von));
    const int maske = _mm_movemask_epi8(block);
    if (maske != 0) return von + __builtin_ctz(static_cast<unsigned>(maske));
    von += 16;
  }
#endif
  while (von < bis && static_cast<unsigned char>(*von) < 0x80) ++von;
  return von;
}

}  // namespace linkfeger
