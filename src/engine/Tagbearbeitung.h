// Rewriting the link inside one HTML tag.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Tagzerlegung.h"

namespace linkfeger {

/// `tag` is one tag from its "<" through its ">". When the tag names a local
/// link (the first double-quoted value after "href", else after "src", of
/// an img, a, frame, link or v: tag that mentions no absolute address) whose
/// path, character references decoded, normalizes to something else, that
/// path is replaced by its normalized form, the rest of the tag is rebuilt
/// as BaueTagNeu does, `Geaendert` is set and `AnzahlLinks` raised by one. A
/// query or fragment after the path stays as read. Otherwise all three stay
/// exactly as they were.
void PasseTagAn(std::string& tag, bool& Geaendert, std::int32_t& AnzahlLinks);

/// One stretch of a tag and the text that takes its place.
struct Textersetzung {
  Bereich bereich;
  std::string neu;
};

/// Writes into `aus` the tag `tag` (cut into `zerlegung`) with each stretch
/// of `ersetzungen` (in order, not overlapping) replaced, and outside them:
/// every attribute value byte for byte, every other byte lower-cased (ASCII
/// only when `utf8`, else as Windows-1252) and every control character
/// there a blank. So the tag name and the attribute names come out in lower
/// case and on one line, and alt and title texts, class, id, style and
/// handlers keep their bytes.
void BaueTagNeu(std::string_view tag, bool utf8, const Tagzerlegung& zerlegung,
                std::span<const Textersetzung> ersetzungen, std::string& aus);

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
