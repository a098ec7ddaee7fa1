/*
 * Turns raw path bytes into printable text and into JSON, and that JSON back into the same bytes.
 * Both display forms go through ZeigeLesbar, which first makes sure it has valid UTF-8 and then
 * walks it code point by code point. PfadAlsJson and PfadAusJson are a pair: the bytes come back
 * from the string or from the hex digits, and the text beside the hex is not read again.
 */
#include "lauf/Darstellung.h"

#include <cerrno>
#include <cstdio>

#include <utf8proc.h>

#include "engine/Hostnamen.h"

namespace linkfeger {
namespace {

void HaengeHexAn(std::string& aus, unsigned char byte) {
  static constexpr char kZiffern[] = "0123456789abcdef";
  aus.push_back(kZiffern[byte >> 4]);
  aus.push_back(kZiffern[byte & 0x0F]);
}

int HexWert(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// With `eindeutig`, also what could make one name look like another on a
// terminal: format characters and line or paragraph separators become
// \u{…}, and a backslash is doubled, so that no name can fake an escape.
std::string ZeigeLesbar(std::string_view bytes, bool eindeutig) {
  // The input is judged as a whole: one invalid byte makes all of it Windows-1252, so an intact
  // two-byte UTF-8 letter elsewhere in it shows as two characters.
  const std::string utf8 = IstGueltigesUtf8(bytes) ? std::string(bytes) : Cp1252AlsUtf8(bytes);
  std::string aus;
  aus.reserve(utf8.size());
  const auto* text = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
  std::size_t i = 0;
  while (i < utf8.size()) {
    utf8proc_int32_t zeichen = 0;
    const utf8proc_ssize_t laenge =
        utf8proc_iterate(text + i, static_cast<utf8proc_ssize_t>(utf8.size() - i), &zeichen);
    if (laenge <= 0) {
      // Not reached: the text is valid UTF-8 by now. Shown as a byte anyway.
      aus += "\\x";
      HaengeHexAn(aus, text[i]);
      ++i;
      continue;
    }
    // Tests the code point, not the byte: U+0085, stored as C2 85, becomes \x85, while a
    // continuation byte 85 inside a letter stays untouched.
    if (zeichen < 0x20 || (zeichen >= 0x7F && zeichen < 0xA0)) {
      aus += "\\x";
      HaengeHexAn(aus, static_cast<unsigned char>(zeichen));
    } else if (eindeutig && zeichen == '\\') {
      aus += "\\\\";
    } else if (eindeutig && (zeichen == 0x2028 || zeichen == 0x2029 ||
                             utf8proc_category(zeichen) == UTF8PROC_CATEGORY_CF)) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(zeichen));
      aus += hex;
    } else {
      aus.append(utf8, i, static_cast<std::size_t>(laenge));
    }
    i += static_cast<std::size_t>(laenge);
  }
  return aus;
}

}  // namespace

std::string Anzeigepfad(std::string_view bytes) { return ZeigeLesbar(bytes, true); }

std::string AlsHex(std::string_view bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char c : bytes) HaengeHexAn(hex, static_cast<unsigned char>(c));
  return hex;
}

nlohmann::json PfadAlsJson(std::string_view bytes) {
  if (IstGueltigesUtf8(bytes)) return std::string(bytes);
  return {{"hex", AlsHex(bytes)}, {"text", ZeigeLesbar(bytes, false)}};
}

bool PfadAusJson(const nlohmann::json& wert, std::string& bytes) {
  bytes.clear();
  if (wert.is_string()) {
    bytes = wert.get<std::string>();
    return true;
  }
  if (!wert.is_object() || !wert.contains("hex") || !wert["hex"].is_string()) return false;
  const std::string& hex = wert["hex"].get_ref<const std::string&>();
  if (hex.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hoch = HexWert(hex[i]);
    const int tief = HexWert(hex[i + 1]);
    // On false, bytes keeps the pairs decoded so far: "4ag0" leaves the one byte 0x4a (4 * 16 + 10
    // = 74).
    if (hoch < 0 || tief < 0) return false;
    bytes.push_back(static_cast<char>(hoch * 16 + tief));
  }
  return true;
}

}  // namespace linkfeger
