// How paths, names and system errors are shown on a terminal and stored in
// JSON.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "text/Systemfehler.h"

namespace linkfeger {

/// A host path or name as UTF-8 text for a terminal and for messages:
/// valid UTF-8 stays, anything else is read as Windows-1252. What a terminal
/// would not show as it is, is escaped, so that no name can move the cursor,
/// fake a line or look like another name:
/// - control characters (C0, DEL, C1) as \xNN (two hex digits);
/// - format characters (Unicode category Cf, such as U+202E right-to-left
///   override, U+200B, U+FEFF) and U+2028, U+2029 as \u{N} (the code point
///   in lower-case hex, no leading zeros);
/// - a backslash as \\, so a name holding the four characters "\x0a" shows as
///   "\\x0a" and never like an escaped newline.
std::string Anzeigepfad(std::string_view bytes);

/// The bytes as lower-case hex digits, two per byte.
std::string AlsHex(std::string_view bytes);

/// A path for JSON, byte for byte: a string when it is valid UTF-8,
/// otherwise {"hex": "<bytes in hex>", "text": <the bytes as Windows-1252,
/// control characters as \xNN; unchanged by the other escapes of
/// Anzeigepfad, since JSON is unambiguous by itself>}.
nlohmann::json PfadAlsJson(std::string_view bytes);

/// The bytes of a path stored by PfadAlsJson. False when `wert` is neither
/// form.
bool PfadAusJson(const nlohmann::json& wert, std::string& bytes);

}  // namespace linkfeger
