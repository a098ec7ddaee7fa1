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
/// UTF-8 is brought to NFC and decoded: a character with a Windows-1252
/// counterpart becomes that byte, and every other character becomes a byte
/// that the normalization drops. So a name gives one result whether its
/// letters are stored composed or decomposed. Anything else is taken as
/// Windows-1252 bytes as they stand.
std::string HostnameAlsText(std::string_view name);

/// Decodes valid UTF-8 as HostnameAlsText does, without the fallback.
std::string Utf8AlsCp1252(std::string_view utf8);

/// True when `utf8` is in Unicode normalization form C for certain, told
/// from its characters alone without composing it: always for text below
/// U+0300. False where composing might change it, and for text that is no
/// valid UTF-8.
bool IstGewissNfc(std::string_view utf8);

/// `utf8` (valid UTF-8) in Unicode normalization form C.
std::string NachNfc(std::string_view utf8);

/// The character that the Windows-1252 byte `byte` stands for (the five
/// unassigned bytes stand for the control characters of the same value).
char32_t Cp1252Zeichen(char byte);

/// The Windows-1252 byte of `zeichen` as Utf8AlsCp1252 gives it: a byte
/// that the normalization drops for a character that the code page lacks.
char AlsCp1252(char32_t zeichen);

/// Appends `zeichen` to `aus` in UTF-8.
void HaengeUtf8An(std::string& aus, char32_t zeichen);

/// Windows-1252 text as UTF-8, for showing it. The five bytes that the code
/// page leaves unassigned become the control characters of the same value,
/// as Windows decodes them.
std::string Cp1252AlsUtf8(std::string_view text);

/// Appends Cp1252AlsUtf8(text) to `aus`.
void HaengeCp1252AlsUtf8An(std::string& aus, std::string_view text);

}  // namespace linkfeger
