// Between the host's names (UTF-8 on Linux) and Windows-1252 text.
#pragma once

#include <string>
#include <string_view>

namespace linkfeger {

/// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
/// nothing above U+10FFFF).
bool IstGueltigesUtf8(std::string_view bytes);

/// True when `bytes` holds at least one byte above 127.
bool HatMehrbyteZeichen(std::string_view bytes);

/// Turns a host name into Windows-1252 text for the normalization. Valid
/// UTF-8 is decoded: a character with a Windows-1252 counterpart becomes that
/// byte, "a", "o", "u" (either case) followed by U+0308 becomes the umlaut,
/// and every other character becomes a byte that the normalization drops.
/// Anything else is taken as Windows-1252 bytes as they stand.
std::string HostnameAlsText(std::string_view name);

/// Decodes valid UTF-8 as HostnameAlsText does, without the fallback.
std::string Utf8AlsCp1252(std::string_view utf8);

/// Windows-1252 text as UTF-8, for showing it. The five bytes that the code
/// page leaves unassigned become the control characters of the same value,
/// as Windows decodes them.
std::string Cp1252AlsUtf8(std::string_view text);

}  // namespace linkfeger
