// The one rule that turns a name or a link into the form the site uses.
#pragma once

#include <string>
#include <string_view>

namespace linkfeger {

/// Normalizes `text`, a string of Windows-1252 bytes: lower case; only
/// a-z, 0-9 and ! # ( ) + - . / : _ ~ are kept; ä ö ü ß are spelled out, a
/// backslash becomes "/", "%" escapes and every other byte are dropped.
/// `normalisiert` is overwritten with the result. Returns true exactly when
/// the result differs from `text`.
bool BereinigeName(std::string_view text, std::string& normalisiert);

/// Lowers a Windows-1252 byte as the code page does.
char KleinCp1252(char zeichen);

}  // namespace linkfeger
