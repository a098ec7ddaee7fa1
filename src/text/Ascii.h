// ASCII letters and their case, for the names, tags and endings that are
// compared without regard to ASCII letter case.
#pragma once

#include <cstddef>
#include <string_view>

namespace linkfeger {

constexpr bool IstAsciiBuchstabe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/// `c` with A–Z as a–z; every other byte as it is.
constexpr char KleinAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

/// Whether `name` ends with `endung`, without regard to ASCII letter case.
constexpr bool EndetAufOhneSchreibweise(std::string_view name, std::string_view endung) {
  if (name.size() < endung.size()) return false;
  const std::string_view ende = name.substr(name.size() - endung.size());
  for (std::size_t i = 0; i < ende.size(); ++i) {
    if (KleinAscii(ende[i]) != KleinAscii(endung[i])) return false;
  }
  return true;
}

}  // namespace linkfeger
