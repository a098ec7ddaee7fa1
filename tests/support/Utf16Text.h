// Text in UTF-16 as a file holds it, for tests of pages saved that way.
#pragma once

#include <string>
#include <string_view>

namespace linkfeger {

/// The code units of `text` as bytes, big endian with `be`, else little.
inline std::string Utf16Bytes(std::u16string_view text, bool be) {
  std::string aus;
  aus.reserve(2 * text.size());
  for (const char16_t e : text) {
    const char hoch = static_cast<char>(e >> 8), tief = static_cast<char>(e & 0xFF);
    aus += be ? std::string{hoch, tief} : std::string{tief, hoch};
  }
  return aus;
}

}  // namespace linkfeger
