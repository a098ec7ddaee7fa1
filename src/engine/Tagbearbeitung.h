// Rewriting the link inside one HTML tag.
#pragma once

#include <cstdint>
#include <string>

namespace linkfeger {

/// `tag` is one tag from its "<" through its ">". When the tag names a local
/// link (href, src or name of an img, a, frame, link or v: tag) whose
/// normalized form differs, the tag is replaced by its lower-cased text with
/// the normalized link, `Geaendert` is set and `AnzahlLinks` raised by one.
/// Otherwise all three stay exactly as they were.
void PasseTagAn(std::string& tag, bool& Geaendert, std::int32_t& AnzahlLinks);

/// The quick test on the byte right after "<": false means no tag starting
/// with it can ever be rewritten.
inline bool KannLinkTagSein(char zweitesZeichen) {
  switch (zweitesZeichen) {
    case 'A':
    case 'F':
    case 'I':
    case 'L':
    case 'V':
    case 'a':
    case 'f':
    case 'i':
    case 'l':
    case 'v':
      return true;
    default:
      return false;
  }
}

}  // namespace linkfeger
