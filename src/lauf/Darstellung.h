// How paths, names and system errors are shown on a terminal and stored in
// JSON.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace linkfeger {

/// A host path or name as UTF-8 text for a terminal: valid UTF-8 stays,
/// anything else is read as Windows-1252. Control characters (C0, DEL, C1)
/// are shown as \xNN, so that no name can move the cursor or fake a line.
std::string Anzeigepfad(std::string_view bytes);

/// The German text for an errno value, such as "Name schon vergeben" for
/// EEXIST; "Systemfehler N" for values without one.
std::string Systemfehlertext(int fehler);

/// The bytes as lower-case hex digits, two per byte.
std::string AlsHex(std::string_view bytes);

/// A path for JSON, byte for byte: a string when it is valid UTF-8,
/// otherwise {"hex": "<bytes in hex>", "text": Anzeigepfad(bytes)}.
nlohmann::json PfadAlsJson(std::string_view bytes);

/// The bytes of a path stored by PfadAlsJson. False when `wert` is neither
/// form.
bool PfadAusJson(const nlohmann::json& wert, std::string& bytes);

}  // namespace linkfeger
